#pragma once
// What one command of the calibrator link comes back as: how its read ended and the decoded
// frame. Shared by the link and its receive worker.

#include "link/archive_frames.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

// Called with "Связь с прибором установлена" or "Ошибка связи с прибором" after "REMOTE".
using TConnectionEvent = std::function<void(const QString&)>;

// How the read of one reply ended.
enum class TReplyEnd : uint8_t {
    Complete,           // the reply of the expected shape
    NoData,             // three empty reads
    Overflow,           // 100 bytes without CR LF
    WrongFrame,         // the expected number of bytes, but not ending in CR LF
};

// The outcome of one command, as the reply handler receives it.
struct TLinkReply {
    uint8_t CommandType = CommandNone;      // 8 "REMOTE", 11 "ARCHR", 12 "SERIESR"
    TArchiveRequest Request = TArchiveRequest::Header;   // archive commands only
    int Number = 0;                         // record or series place
    int Item = 0;                           // point or series item
    QString Command;                        // the command line, without its line end
    TReplyEnd End = TReplyEnd::NoData;
    QByteArray Bytes;                       // what was received for it
    bool Connected = false;                 // "REMOTE": the calibrator answered and is not busy
    // What the line did around this reply. A reply carries no request number, so these are
    // what tells a reply that may belong to another request from one that cannot.
    bool BytesBefore = false;               // bytes came after the previous reply, before this request
    bool BytesAfter = false;                // more bytes followed at once after this reply
    bool Slow = false;                      // the reply came only after a read timeout
    bool LineGone = false;                  // the line went away (the device was unplugged)
    TParseResult Result = ParseTransferError;   // archive commands
    TArchiveHeader Header;                  // the decoded frame, valid with result 0
    TCheckItemData Point;
    TSeriesMeasItem SeriesItem;
};
using TReplyHandler = std::function<void(const TLinkReply&)>;
