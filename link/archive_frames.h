#pragma once
// The calibrator's archive frames: the verification record header, the verification
// point, the series item and the "EMPTY" reply, with their packed date and time.
// One place for the layouts: the link decodes with them and the calibrator simulator
// encodes with them. No Qt here, so the decoder can be fuzzed on its own.
//
// All multi-byte fields are little-endian; a frame is its data bytes, the CRC-16/MODBUS
// of the data (low byte first) and CR LF.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using TByteVector = std::vector<uint8_t>;

// Frame lengths including CRC and CR LF.
constexpr size_t POVER_ARCH_BYTE_COUNT = 37;          // record header: 33 data bytes
constexpr size_t POVER_ARCH_POINT_BYTE_COUNT = 12;    // point: 8 data bytes
constexpr size_t kSeriesItemByteCount = 20;           // series item: 16 data bytes
constexpr size_t kEmptyReplyByteCount = 7;            // "EMPTY" CR LF
constexpr size_t kHeaderDataBytes = 33;
constexpr size_t kPointDataBytes = 8;
constexpr size_t kSeriesItemDataBytes = 16;

// Command types of the replies awaited.
enum TCommandType : uint8_t { CommandNone = 0, CommandRemote = 8, CommandArchive = 11, CommandSeries = 12 };

// Result of decoding an archive reply.
enum TParseResult : uint8_t { ParseAccepted = 0, ParseEmpty = 1, ParseTransferError = 2, ParseCrcError = 3 };

// Date and time packed into 32 bits: second 6 bits, minute 6, hour 5, day 5, month 4,
// years since 2000 in the top 6.
struct TPackedDateTime {
    int Day = 0;
    int Month = 0;
    int Year = 2000;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;

    static TPackedDateTime Unpack(uint32_t packed);
    // Fields outside their bit widths are cut to them.
    uint32_t Pack() const;
    // Whether the fields name a real calendar date and time of day.
    bool IsValid() const;
    // dd.mm.yyyy with leading zeros, for example 05.03.2014, as every date the operator reads.
    std::string DateText() const;
};

// Header of a verification record (33 data bytes).
struct TArchiveHeader {
    int32_t SensorNumber = 0;       // 0
    uint32_t PackedDateTime = 0;    // 4
    uint8_t OutputSignal = 0;       // 8: what the calibrator measured on the unit under test
    uint8_t OutputDetail1 = 0;      // 9
    uint8_t OutputDetail2 = 0;      // 10
    uint8_t OutputDetail3 = 0;      // 11
    float OutputLow = 0.0f;         // 12
    float OutputHigh = 0.0f;        // 16
    uint8_t TransferFunction = 0;   // 20
    uint8_t InputSignal = 0;        // 21: what the calibrator generated
    uint8_t InputDetail1 = 0;       // 22
    uint8_t InputDetail2 = 0;       // 23
    float InputLow = 0.0f;          // 24
    float InputHigh = 0.0f;         // 28
    uint8_t PointCount = 0;         // 32
};

// One verification point (8 data bytes).
struct TCheckItemData {
    float Generated = 0.0f;         // input value the calibrator generated
    float Measured = 0.0f;          // output value it measured
};
using TCheckItemDataVector = std::vector<TCheckItemData>;

// One item of a series (16 data bytes).
struct TSeriesMeasItem {
    int32_t SensorNumber = 0;
    uint32_t PackedDateTime = 0;
    float Value = 0.0f;
    uint8_t Signal = 0;
    uint8_t Detail1 = 0;            // as header byte 9
    uint8_t Detail2 = 0;            // as header byte 10
    uint8_t Detail3 = 0;            // as header byte 11
};
using TSeriesMeasItemVector = std::vector<TSeriesMeasItem>;

// Complete frames with CRC and, unless asked otherwise, CR LF.
TByteVector EncodeHeader(const TArchiveHeader& header, bool lineEnd = true);
TByteVector EncodePoint(const TCheckItemData& point, bool lineEnd = true);
TByteVector EncodeSeriesItem(const TSeriesMeasItem& item, bool lineEnd = true);
TByteVector EmptyReply();

// The data fields of a frame's data bytes (no CRC check); `data` holds at least the data size.
TArchiveHeader ReadHeaderFields(const uint8_t* data);
TCheckItemData ReadPointFields(const uint8_t* data);
TSeriesMeasItem ReadSeriesItemFields(const uint8_t* data);

// What an archive request asks for; each has its own reply frame.
enum class TArchiveRequest : uint8_t { Header, Point, SeriesItem };

// The command type of a request's reply (11 "ARCHR", 12 "SERIESR").
uint8_t CommandTypeOf(TArchiveRequest request);
// The length of the frame that answers a request, with its CRC and CR LF.
size_t FrameBytesOf(TArchiveRequest request);

struct TDecodeOutcome {
    TParseResult Result = ParseTransferError;
    // String ids of the detailed log lines, in order; each line is followed by the command type.
    std::vector<int> LogIds;
    // The decoded frame; only the one the request asks for, and only with result 0.
    TArchiveHeader Header;
    TCheckItemData Point;
    TSeriesMeasItem SeriesItem;
};

// Decodes the whole reply to an archive request. Only the frame of that request's length
// counts: a header in reply to a point request, say, is a transfer error, and a full-length
// frame must end in CR LF. A point or series item whose CR LF did not arrive (the read ended
// by its timeouts) is still judged by its CRC. Reads only `size` bytes from `data` (which may
// be null when size is 0) and never fails.
TDecodeOutcome DecodeArchiveReply(TArchiveRequest request, const uint8_t* data, size_t size);

// Whether bytes that ended in CR LF before the frame's length are a whole text reply
// ("EMPTY", "BUSY", "ERROR") rather than frame data that happen to contain CR LF.
bool IsTextReply(const uint8_t* data, size_t size);

// Judgement of a line reply to "REMOTE": "BUSY", an empty buffer or a buffer without CR LF
// are negative; "OK" and any other text ending in CR LF are positive.
struct TRemoteJudgement {
    bool Positive = false;
    int LogId = 0;                  // the detailed log line
    bool QuoteReply = false;        // the log line ends in a comma and the reply text
    TByteVector ReplyText;          // bytes before the final CR LF
};
TRemoteJudgement JudgeRemoteReply(const uint8_t* data, size_t size);
