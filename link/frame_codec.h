#pragma once
// A calibrator family's side of the link: the command lines it understands and how its
// replies are judged and decoded. The family's device profile names its codec
// (TDeviceProfile::LinkCodec); the link sends and reads bytes and leaves everything the
// family decides to the codec. A new family with a link is a profile row, a codec here
// and a test of its frames.

#include "link/archive_frames.h"
#include "model/device_profile.h"

#include <QString>
#include <cstddef>
#include <cstdint>

struct TFrameCodec {
    TLinkCodec Id = TLinkCodec::None;
    // Command lines, without their line end.
    QString (*RemoteCommand)() = nullptr;
    QString (*RecordHeaderCommand)(int record) = nullptr;
    QString (*RecordPointCommand)(int record, int point) = nullptr;
    QString (*SeriesItemCommand)(int series, int item) = nullptr;
    // The reply frames: their length, the text replies among them, and the decoding of a
    // whole reply.
    size_t (*FrameBytesOf)(TArchiveRequest request) = nullptr;
    bool (*IsTextReply)(const uint8_t* data, size_t size) = nullptr;
    TDecodeOutcome (*DecodeArchiveReply)(TArchiveRequest request, const uint8_t* data, size_t size) = nullptr;
    TRemoteJudgement (*JudgeRemoteReply)(const uint8_t* data, size_t size) = nullptr;
};

// The codec `id` names; nullptr for None.
const TFrameCodec* FrameCodecOf(TLinkCodec id);
// The codec of the family of `deviceType`; nullptr for a family without a link.
const TFrameCodec* FrameCodecOfDevice(int deviceType);
// The codec of the first family the program talks to over a link (the table's order).
const TFrameCodec& FirstLinkCodec();
