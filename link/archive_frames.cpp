/*
 * Encodes and decodes the calibrator's archive frames and judges replies to "REMOTE". The encoders
 * append little-endian fields in the order the Read*Fields functions expect, and Finish appends
 * the CRC and an optional CR LF. DecodeArchiveReply picks the frame length that belongs to the
 * request. It treats a 7-byte reply as a text reply and otherwise accepts only the whole frame or,
 * for points and series items, the frame without its CR LF. It then checks the CRC, decodes the
 * fields and collects the log string ids in order. TPackedDateTime converts between calendar
 * fields and the 32-bit date word the frames carry.
 */
#include "link/archive_frames.h"

#include "link/crc16.h"

#include <cstdio>
#include <cstring>

namespace {

// Little-endian field access, independent of the host's byte order.
uint32_t ReadU32(const uint8_t* p)
{
    // Byte 0 is the least significant: the bytes 01 02 00 00 give 0x0201 = 513.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t ReadU16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
float ReadF32(const uint8_t* p)
{
    const uint32_t bits = ReadU32(p);
    float value;
    // The 32 bits are copied into the float unchanged; no numeric conversion takes place.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void PutU32(TByteVector& out, uint32_t v)
{
    // Least significant byte first: 0x12345678 appends 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void PutF32(TByteVector& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(out, bits);
}

// Appends the CRC of everything so far and the line end.
TByteVector Finish(TByteVector frame, bool lineEnd)
{
    // The CRC covers every byte appended so far, which is the data only, and is stored low byte
    // first, so 0xA1B2 appends B2 A1. The CR LF follows it and lies outside the CRC.
    const uint16_t crc = Crc16Modbus(frame.data(), frame.size());
    frame.push_back(uint8_t(crc & 0xFF));
    frame.push_back(uint8_t(crc >> 8));
    if (lineEnd) {
        frame.push_back('\r');
        frame.push_back('\n');
    }
    return frame;
}

bool CrcMatches(const uint8_t* data, size_t dataBytes)
{
    // The caller must have dataBytes + 2 bytes readable, because the stored CRC is read right
    // after the data.
    return Crc16Modbus(data, dataBytes) == ReadU16(data + dataBytes);
}

TParseResult JudgeEmpty(const uint8_t* data)
{
    // Compares five bytes; DecodeArchiveReply calls this only when the reply is exactly 7 bytes
    // long.
    return std::memcmp(data, "EMPTY", 5) == 0 ? ParseEmpty : ParseTransferError;
}

constexpr int kLogParseStart = 1512;     // "Разбор архива. Тип команды "
constexpr int kLogHeader = 1513;         // "..., POVER_ARCH_BYTE_COUNT получен. ..."
constexpr int kLogCrcError = 1514;
constexpr int kLogRecognised = 1515;
constexpr int kLogEmpty = 1516;
constexpr int kLogPoint = 1517;
constexpr int kLogTransferError = 1518;

constexpr int kLogRemoteOk = 1508;
constexpr int kLogRemoteRefused = 1509;
constexpr int kLogRemoteNoLineEnd = 1510;
constexpr int kLogRemoteEmpty = 1511;

} // namespace

TPackedDateTime TPackedDateTime::Unpack(uint32_t v)
{
    TPackedDateTime t;
    // The fields are laid out upward from bit 0. The year is the top 6 bits + 2000, so only 2000
    // to 2063 can come out; 0x04000000 unpacks to the year 2001 with all other fields 0.
    t.Second = int(v & 63);
    t.Minute = int((v >> 6) & 63);
    t.Hour = int((v >> 12) & 31);
    t.Day = int((v >> 17) & 31);
    t.Month = int((v >> 22) & 15);
    t.Year = int(v >> 26) + 2000;
    return t;
}

uint32_t TPackedDateTime::Pack() const
{
    // Each field is masked to its width, so an out-of-range value wraps instead of spilling into
    // its neighbour: minute 64 packs as 0, and year 2064 packs as 0 and unpacks as 2000.
    return uint32_t(Second & 63) | uint32_t(Minute & 63) << 6 | uint32_t(Hour & 31) << 12
        | uint32_t(Day & 31) << 17 | uint32_t(Month & 15) << 22 | uint32_t((Year - 2000) & 63) << 26;
}

bool TPackedDateTime::IsValid() const
{
    static constexpr int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Month is checked first because it indexes the table below.
    if (Month < 1 || Month > 12 || Day < 1 || Hour > 23 || Minute > 59 || Second > 59)
        return false;
    // Gregorian rule: 2000 is a leap year and 2100 is not, so 29.02.2000 passes while 29.02.2100
    // fails.
    const bool leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
    const int days = kDaysInMonth[Month - 1] + (Month == 2 && leap ? 1 : 0);
    return Day <= days;
}

std::string TPackedDateTime::DateText() const
{
    char text[16];
    // Sixteen bytes hold "dd.mm.yyyy" and its terminator; snprintf truncates any wider result
    // instead of overrunning.
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", Day, Month, Year);
    return text;
}

TByteVector EncodeHeader(const TArchiveHeader& h, bool lineEnd)
{
    TByteVector f;
    // Reserves the full 37 bytes: 33 data, 2 CRC and 2 CR LF. The field order below (eight 4-byte
    // groups and the point count) matches the offsets ReadHeaderFields reads.
    f.reserve(POVER_ARCH_BYTE_COUNT);
    PutU32(f, uint32_t(h.SensorNumber));
    PutU32(f, h.PackedDateTime);
    f.insert(f.end(), {h.OutputSignal, h.OutputDetail1, h.OutputDetail2, h.OutputDetail3});
    PutF32(f, h.OutputLow);
    PutF32(f, h.OutputHigh);
    f.insert(f.end(), {h.TransferFunction, h.InputSignal, h.InputDetail1, h.InputDetail2});
    PutF32(f, h.InputLow);
    PutF32(f, h.InputHigh);
    f.push_back(h.PointCount);
    return Finish(std::move(f), lineEnd);
}

TByteVector EncodePoint(const TCheckItemData& p, bool lineEnd)
{
    TByteVector f;
    // Eight data bytes: the generated value, then the measured value, as ReadPointFields reads
    // them.
    PutF32(f, p.Generated);
    PutF32(f, p.Measured);
    return Finish(std::move(f), lineEnd);
}

TByteVector EncodeSeriesItem(const TSeriesMeasItem& s, bool lineEnd)
{
    TByteVector f;
    // Sixteen data bytes: number, date word, value, then four single bytes, at the offsets
    // ReadSeriesItemFields uses.
    PutU32(f, uint32_t(s.SensorNumber));
    PutU32(f, s.PackedDateTime);
    PutF32(f, s.Value);
    f.insert(f.end(), {s.Signal, s.Detail1, s.Detail2, s.Detail3});
    return Finish(std::move(f), lineEnd);
}

TByteVector EmptyReply()
{
    // Seven bytes without a CRC, the same length kEmptyReplyByteCount names.
    return {'E', 'M', 'P', 'T', 'Y', '\r', '\n'};
}

TArchiveHeader ReadHeaderFields(const uint8_t* d)
{
    TArchiveHeader h;
    // Offsets follow the field comments of TArchiveHeader; `d` must hold at least 33 bytes.
    h.SensorNumber = int32_t(ReadU32(d));
    h.PackedDateTime = ReadU32(d + 4);
    h.OutputSignal = d[8];
    h.OutputDetail1 = d[9];
    h.OutputDetail2 = d[10];
    h.OutputDetail3 = d[11];
    h.OutputLow = ReadF32(d + 12);
    h.OutputHigh = ReadF32(d + 16);
    h.TransferFunction = d[20];
    h.InputSignal = d[21];
    h.InputDetail1 = d[22];
    h.InputDetail2 = d[23];
    h.InputLow = ReadF32(d + 24);
    h.InputHigh = ReadF32(d + 28);
    h.PointCount = d[32];
    return h;
}

TCheckItemData ReadPointFields(const uint8_t* d)
{
    return {ReadF32(d), ReadF32(d + 4)};
}

TSeriesMeasItem ReadSeriesItemFields(const uint8_t* d)
{
    TSeriesMeasItem s;
    s.SensorNumber = int32_t(ReadU32(d));
    s.PackedDateTime = ReadU32(d + 4);
    s.Value = ReadF32(d + 8);
    s.Signal = d[12];
    s.Detail1 = d[13];
    s.Detail2 = d[14];
    s.Detail3 = d[15];
    return s;
}

uint8_t CommandTypeOf(TArchiveRequest request)
{
    // Header and point replies share CommandArchive; only series items use CommandSeries.
    return request == TArchiveRequest::SeriesItem ? CommandSeries : CommandArchive;
}

size_t FrameBytesOf(TArchiveRequest request)
{
    switch (request) {
    case TArchiveRequest::Header: return POVER_ARCH_BYTE_COUNT;
    case TArchiveRequest::Point: return POVER_ARCH_POINT_BYTE_COUNT;
    case TArchiveRequest::SeriesItem: return kSeriesItemByteCount;
    }
    // Reached only by a value outside the three enumerators.
    return 0;
}

bool IsTextReply(const uint8_t* data, size_t size)
{
    static const char* const kWords[] = {"EMPTY", "BUSY", "ERROR"};
    // The whole reply must be one word and CR LF: "BUSY\r\n" (6 bytes) matches, while "BUSY!\r\n"
    // does not.
    if (size < 2 || data[size - 2] != '\r' || data[size - 1] != '\n')
        return false;
    for (const char* word : kWords) {
        const size_t length = std::strlen(word);
        if (size == length + 2 && std::memcmp(data, word, length) == 0)
            return true;
    }
    return false;
}

TDecodeOutcome DecodeArchiveReply(TArchiveRequest request, const uint8_t* data, size_t size)
{
    TDecodeOutcome out;
    out.LogIds.push_back(kLogParseStart);
    const size_t frameBytes = FrameBytesOf(request);
    const bool lineEnd = size >= 2 && data[size - 2] == '\r' && data[size - 1] == '\n';
    // No frame is 7 bytes long (37, 12, 20), so this case never captures frame data. "EMPTY\r\n"
    // yields ParseEmpty, and any other 7-byte reply, such as "ERROR\r\n", yields a transfer error.
    // Series requests skip the log line.
    if (size == kEmptyReplyByteCount) {
        if (request != TArchiveRequest::SeriesItem)
            out.LogIds.push_back(kLogEmpty);
        out.Result = JudgeEmpty(data);
        return out;
    }
    // The frame of this request, whole, or without the CR LF the read timeouts cut off
    // (a header is only taken whole).
    const bool whole = size == frameBytes && lineEnd;
    // A point of 10 bytes (8 data + CRC) passes as cut, while a 35-byte header does not.
    // frameBytes is at least 12 here, so the subtraction cannot wrap.
    const bool cut = size == frameBytes - 2 && request != TArchiveRequest::Header;
    switch (request) {
    case TArchiveRequest::Header:
        if (!whole)
            break;
        out.LogIds.push_back(kLogHeader);
        // CRC over data bytes 0 to 32, compared with bytes 33 and 34.
        if (CrcMatches(data, kHeaderDataBytes)) {
            out.Header = ReadHeaderFields(data);
            out.LogIds.push_back(kLogRecognised);
            out.Result = ParseAccepted;
        } else {
            out.LogIds.push_back(kLogCrcError);
            out.Result = ParseCrcError;
        }
        return out;
    case TArchiveRequest::Point:
        // Breaking out of the switch leads to the transfer-error result below.
        if (!whole && !cut)
            break;
        out.LogIds.push_back(kLogPoint);
        if (CrcMatches(data, kPointDataBytes)) {
            out.Point = ReadPointFields(data);
            out.Result = ParseAccepted;
        } else {
            out.Result = ParseCrcError;
        }
        return out;
    case TArchiveRequest::SeriesItem:
        if (!whole && !cut)
            break;
        // Series items add no log line beyond the parse-start line.
        if (CrcMatches(data, kSeriesItemDataBytes)) {
            out.SeriesItem = ReadSeriesItemFields(data);
            out.Result = ParseAccepted;
        } else {
            out.Result = ParseCrcError;
        }
        return out;
    }
    // Every other length ends here; a 37-byte header sent in reply to a point request, for
    // example, becomes a transfer error.
    if (request != TArchiveRequest::SeriesItem)
        out.LogIds.push_back(kLogTransferError);
    out.Result = ParseTransferError;
    return out;
}

TRemoteJudgement JudgeRemoteReply(const uint8_t* data, size_t size)
{
    TRemoteJudgement j;
    // An empty buffer is negative, with no reply text.
    if (size == 0) {
        j.LogId = kLogRemoteEmpty;
        return j;
    }
    bool lineEnd = false;
    // Looks for a CR LF anywhere in the buffer and stops at the first one.
    for (size_t i = 0; i + 1 < size && !lineEnd; ++i)
        lineEnd = data[i] == '\r' && data[i + 1] == '\n';
    if (!lineEnd) {
        j.LogId = kLogRemoteNoLineEnd;
        return j;
    }
    // The text is every byte but the last two: "OK\r\n" gives "OK".
    j.ReplyText.assign(data, data + size - 2);
    static constexpr uint8_t kBusy[] = {'B', 'U', 'S', 'Y'};
    // Only an exact "BUSY" refuses; "BUSY1" counts as positive.
    const bool busy = j.ReplyText.size() == 4 && std::memcmp(j.ReplyText.data(), kBusy, 4) == 0;
    // "OK" is the answer expected; anything else that ends in CR LF also shows that the
    // calibrator is there, only "BUSY" refuses.
    j.Positive = !busy;
    j.LogId = busy ? kLogRemoteRefused : kLogRemoteOk;
    // Only the refusal quotes the reply text in its log line.
    j.QuoteReply = busy;
    return j;
}
