// Check sums, frame layouts, packed dates, the judgement of replies and the families' codecs, without a line.
#include "link/archive_frames.h"
#include "link/communicator.h"
#include "link/crc16.h"
#include "link/diagnostic_log.h"
#include "link/frame_codec.h"
#include "model/codes.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

// The string's characters as bytes, without a terminating zero.
TByteVector Bytes(const std::string& s)
{
    return TByteVector(s.begin(), s.end());
}

// The CRC computed bit by bit, the way the polynomial defines it.
uint16_t BitwiseCrc(const TByteVector& data)
{
    // Starts from 0xFFFF, shifts right and applies the reflected polynomial 0xA001, with no final
    // XOR, serving as an independent reference for the table-driven Crc16Modbus.
    uint16_t crc = 0xFFFF;
    for (uint8_t b : data) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

// Passes the reply as pointer and length, as a read from the line would.
TDecodeOutcome Decode(TArchiveRequest request, const TByteVector& reply)
{
    return DecodeArchiveReply(request, reply.data(), reply.size());
}

// Short names for the three kinds of archive request.
constexpr TArchiveRequest kHeader = TArchiveRequest::Header;
constexpr TArchiveRequest kPoint = TArchiveRequest::Point;
constexpr TArchiveRequest kSeries = TArchiveRequest::SeriesItem;

// Every field is distinct and nonzero, the sensor number is negative, and the floats are exact in
// binary, so offsets and the round trip can be checked with exact equality.
TArchiveHeader SampleHeader()
{
    TArchiveHeader h;
    h.SensorNumber = -123456;
    h.PackedDateTime = 0xDEADBEEF;
    h.OutputSignal = 4;
    h.OutputDetail1 = 1;
    h.OutputDetail2 = 2;
    h.OutputDetail3 = 3;
    h.OutputLow = -50.5f;
    h.OutputHigh = 200.25f;
    h.TransferFunction = 7;
    h.InputSignal = 5;
    h.InputDetail1 = 8;
    h.InputDetail2 = 9;
    h.InputLow = 0.125f;
    h.InputHigh = 1e6f;
    h.PointCount = 10;
    return h;
}

} // namespace

TEST(Crc16, CheckValueBlankHeaderAndTablesAgreeWithThePolynomial)
{
    const TByteVector check = Bytes("123456789");
    // 0x4B37 is the published CRC-16/MODBUS check value for the text 123456789.
    EXPECT_EQ(Crc16Modbus(check.data(), check.size()), 0x4B37);

    // Thirty-three zero bytes, the length of a header frame before its CRC.
    const TByteVector blank(33, 0);
    EXPECT_EQ(Crc16Modbus(blank.data(), blank.size()), BitwiseCrc(blank));
    // Because the start value is not zero, even a trailing zero byte changes the sum.
    EXPECT_NE(Crc16Modbus(blank.data(), 33), Crc16Modbus(blank.data(), 32));   // every byte counts

    TByteVector all;
    for (int i = 0; i < 256; ++i)
        all.push_back(uint8_t(i));
    EXPECT_EQ(Crc16Modbus(all.data(), all.size()), BitwiseCrc(all));
    // With no data the initial value comes back unchanged.
    EXPECT_EQ(Crc16Modbus(nullptr, 0), 0xFFFF);
}

TEST(PackedDateTime, FieldsTextAndValidity)
{
    // 5.3.2014 10:20:30
    const uint32_t packed = 30u | 20u << 6 | 10u << 12 | 5u << 17 | 3u << 22 | 14u << 26;
    const TPackedDateTime t = TPackedDateTime::Unpack(packed);
    EXPECT_EQ(t.Day, 5);
    EXPECT_EQ(t.Month, 3);
    EXPECT_EQ(t.Year, 2014);
    EXPECT_EQ(t.Hour, 10);
    EXPECT_EQ(t.Minute, 20);
    EXPECT_EQ(t.Second, 30);
    // The date text is dd.mm.yyyy with zero padding.
    EXPECT_EQ(t.DateText(), "05.03.2014");
    EXPECT_EQ(t.Pack(), packed);
    // Six year bits give at most 63, so all ones reads as 2063.
    EXPECT_EQ(TPackedDateTime::Unpack(0xFFFFFFFFu).Year, 2063);

    struct Case { int day, month, year, hour, minute, second; bool valid; };
    const Case cases[] = {
        {5, 3, 2014, 10, 20, 30, true},
        {0, 3, 2014, 0, 0, 0, false},       // day 0
        {1, 0, 2014, 0, 0, 0, false},       // month 0
        {1, 13, 2014, 0, 0, 0, false},
        {31, 4, 2014, 0, 0, 0, false},      // April has 30 days
        {30, 4, 2014, 0, 0, 0, true},
        {29, 2, 2016, 0, 0, 0, true},       // leap year
        {29, 2, 2015, 0, 0, 0, false},
        {29, 2, 2000, 0, 0, 0, true},       // divisible by 400
        {1, 1, 2014, 24, 0, 0, false},
        {1, 1, 2014, 23, 60, 0, false},
        {1, 1, 2014, 23, 59, 60, false},
        {31, 12, 2063, 23, 59, 59, true},
    };
    for (const Case& c : cases) {
        TPackedDateTime d;
        d.Day = c.day; d.Month = c.month; d.Year = c.year; d.Hour = c.hour; d.Minute = c.minute; d.Second = c.second;
        // Validity is judged after a pack and unpack; hour 24 and minute 60 survive packing, so
        // IsValid itself must reject them.
        EXPECT_EQ(TPackedDateTime::Unpack(d.Pack()).IsValid(), c.valid) << d.DateText() << ' ' << c.hour << ':' << c.minute << ':' << c.second;
    }
}

TEST(ArchiveFrames, EncodedFramesHaveTheirLayout)
{
    const TArchiveHeader h = SampleHeader();
    const TByteVector frame = EncodeHeader(h);
    // The offsets checked below run up to 36: 33 data bytes, two CRC bytes and CR LF.
    ASSERT_EQ(frame.size(), POVER_ARCH_BYTE_COUNT);
    // Fields at their offsets, little-endian.
    EXPECT_EQ(frame[0], 0xC0);   // -123456 = 0xFFFE1DC0
    EXPECT_EQ(frame[3], 0xFF);
    EXPECT_EQ(frame[4], 0xEF);
    EXPECT_EQ(frame[7], 0xDE);
    EXPECT_EQ(frame[8], 4);
    EXPECT_EQ(frame[11], 3);
    EXPECT_EQ(frame[20], 7);
    EXPECT_EQ(frame[21], 5);
    EXPECT_EQ(frame[23], 9);
    EXPECT_EQ(frame[32], 10);
    float low;
    std::memcpy(&low, &frame[12], 4);
    EXPECT_EQ(low, -50.5f);
    // The CRC covers the first 33 bytes and is stored low byte first.
    const uint16_t crc = Crc16Modbus(frame.data(), 33);
    EXPECT_EQ(frame[33], crc & 0xFF);
    EXPECT_EQ(frame[34], crc >> 8);
    EXPECT_EQ(frame[35], '\r');
    EXPECT_EQ(frame[36], '\n');

    EXPECT_EQ(EncodePoint({1.0f, 2.0f}).size(), POVER_ARCH_POINT_BYTE_COUNT);
    // Without CR LF a point frame is two bytes shorter.
    EXPECT_EQ(EncodePoint({1.0f, 2.0f}, false).size(), POVER_ARCH_POINT_BYTE_COUNT - 2);
    EXPECT_EQ(EncodeSeriesItem({}).size(), kSeriesItemByteCount);
    // The reply for a missing entry is the literal text EMPTY with CR LF.
    EXPECT_EQ(EmptyReply(), Bytes("EMPTY\r\n"));
}

TEST(ArchiveFrames, RecordRepliesDecode)
{
    const TArchiveHeader h = SampleHeader();

    // A header: every field back, result 0, and the log lines of a recognised header.
    TDecodeOutcome out = Decode(kHeader, EncodeHeader(h));
    // LogIds lists diagnostic message ids in order; an accepted header ends with 1515, a bad CRC
    // with 1514.
    EXPECT_EQ(out.Result, ParseAccepted);
    EXPECT_EQ(out.LogIds, (std::vector<int>{1512, 1513, 1515}));
    EXPECT_EQ(out.Header.SensorNumber, h.SensorNumber);
    EXPECT_EQ(out.Header.PackedDateTime, h.PackedDateTime);
    EXPECT_EQ(out.Header.OutputHigh, h.OutputHigh);
    EXPECT_EQ(out.Header.InputHigh, h.InputHigh);
    EXPECT_EQ(out.Header.InputDetail2, h.InputDetail2);
    EXPECT_EQ(out.Header.PointCount, h.PointCount);

    // A header with a bad check sum gives 3 and none of its fields.
    TArchiveHeader other = h;
    other.SensorNumber = 77;
    TByteVector bad = EncodeHeader(other);
    // Flipping one bit of the stored CRC must fail the check.
    bad[33] ^= 1;
    out = Decode(kHeader, bad);
    EXPECT_EQ(out.Result, ParseCrcError);
    EXPECT_EQ(out.LogIds, (std::vector<int>{1512, 1513, 1514}));
    // On a CRC error the header stays default, so no field of the bad frame leaks out.
    EXPECT_EQ(out.Header.SensorNumber, 0);

    // Points: with and without CR LF accepted; a bad CRC gives 3 and no values.
    out = Decode(kPoint, EncodePoint({1.5f, 2.5f}));
    EXPECT_EQ(out.Result, ParseAccepted);
    EXPECT_EQ(out.Point.Generated, 1.5f);
    out = Decode(kPoint, EncodePoint({3.5f, 4.5f}, false));
    EXPECT_EQ(out.Result, ParseAccepted);
    EXPECT_EQ(out.Point.Measured, 4.5f);
    TByteVector badPoint = EncodePoint({9.0f, 9.0f});
    // Flips the top bit of byte 8, the first byte after the two 4-byte floats.
    badPoint[8] ^= 0x80;
    out = Decode(kPoint, badPoint);
    EXPECT_EQ(out.Result, ParseCrcError);
    EXPECT_EQ(out.LogIds, (std::vector<int>{1512, 1517}));
    EXPECT_EQ(out.Point.Generated, 0.0f);

    // Data that hold CR LF decode like any other (sensor 2573 is 0D 0A 00 00).
    other.SensorNumber = 2573;
    out = Decode(kHeader, EncodeHeader(other));
    EXPECT_EQ(out.Result, ParseAccepted);
    EXPECT_EQ(out.Header.SensorNumber, 2573);
}

TEST(ArchiveFrames, OnlyTheFrameOfTheRequestIsAccepted)
{
    struct Case { const char* what; TByteVector reply; TParseResult header, point, series; };
    // A header cut to 25 bytes.
    TByteVector cut = EncodeHeader(SampleHeader());
    cut.resize(25);
    TByteVector pointWithoutLineEnd = EncodePoint({1.0f, 2.0f});
    // Overwrites the CR so the frame has the right length but the wrong ending.
    pointWithoutLineEnd[10] = 'x';          // twelve bytes, but not ending in CR LF
    const Case cases[] = {
        {"nothing arrived", {}, ParseTransferError, ParseTransferError, ParseTransferError},
        {"EMPTY", Bytes("EMPTY\r\n"), ParseEmpty, ParseEmpty, ParseEmpty},
        {"first letter changed", Bytes("XMPTY\r\n"), ParseTransferError, ParseTransferError, ParseTransferError},
        {"fifth letter changed", Bytes("EMPTX\r\n"), ParseTransferError, ParseTransferError, ParseTransferError},
        {"lower case", Bytes("empty\r\n"), ParseTransferError, ParseTransferError, ParseTransferError},
        {"OK", Bytes("OK\r\n"), ParseTransferError, ParseTransferError, ParseTransferError},
        {"BUSY", Bytes("BUSY\r\n"), ParseTransferError, ParseTransferError, ParseTransferError},
        {"header cut short", cut, ParseTransferError, ParseTransferError, ParseTransferError},
        {"header without CR LF", EncodeHeader(SampleHeader(), false), ParseTransferError, ParseTransferError,
         ParseTransferError},
        {"header", EncodeHeader(SampleHeader()), ParseAccepted, ParseTransferError, ParseTransferError},
        {"series item", EncodeSeriesItem({}), ParseTransferError, ParseTransferError, ParseAccepted},
        {"series item without CR LF", EncodeSeriesItem({}, false), ParseTransferError, ParseTransferError,
         ParseAccepted},
        {"point", EncodePoint({}), ParseTransferError, ParseAccepted, ParseTransferError},
        {"point of twelve bytes without CR LF", pointWithoutLineEnd, ParseTransferError, ParseTransferError,
         ParseTransferError},
        {"overflow", TByteVector(100, 'X'), ParseTransferError, ParseTransferError, ParseTransferError},
    };
    // For each reply, the same bytes are judged against each of the three requests, and only the
    // frame of the matching request is accepted; EMPTY is the one text all three accept.
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(kHeader, c.reply).Result, c.header) << c.what;
        EXPECT_EQ(Decode(kPoint, c.reply).Result, c.point) << c.what;
        EXPECT_EQ(Decode(kSeries, c.reply).Result, c.series) << c.what;
    }
    // A reply with nothing in it is logged as 1518; an EMPTY point is logged as 1516, while an
    // EMPTY series item adds nothing after 1512.
    EXPECT_EQ(Decode(kHeader, {}).LogIds, (std::vector<int>{1512, 1518}));
    EXPECT_EQ(Decode(kPoint, Bytes("EMPTY\r\n")).LogIds, (std::vector<int>{1512, 1516}));
    EXPECT_EQ(Decode(kSeries, Bytes("EMPTY\r\n")).LogIds, (std::vector<int>{1512}));

    // Which text replies end a read before a frame's length.
    for (const char* text : {"EMPTY\r\n", "BUSY\r\n", "ERROR\r\n"}) {
        const TByteVector reply = Bytes(text);
        EXPECT_TRUE(IsTextReply(reply.data(), reply.size())) << text;
    }
    // A bare line end, missing or extra letters, OK, or no CR LF do not count.
    for (const char* text : {"\r\n", "EMPTY", "EMP\r\n", "OK\r\n", "EMPTYY\r\n"}) {
        const TByteVector reply = Bytes(text);
        EXPECT_FALSE(IsTextReply(reply.data(), reply.size())) << text;
    }
}

TEST(ArchiveFrames, SeriesItemDecodesAndBadCrcGivesNoFields)
{
    TSeriesMeasItem item;
    item.SensorNumber = 42;
    item.PackedDateTime = 0x12345678;
    item.Value = -7.25f;
    item.Signal = 5;
    item.Detail1 = 3;
    item.Detail2 = 1;
    item.Detail3 = 2;
    TDecodeOutcome out = Decode(kSeries, EncodeSeriesItem(item));
    ASSERT_EQ(out.Result, ParseAccepted);
    EXPECT_EQ(out.SeriesItem.SensorNumber, 42);
    EXPECT_EQ(out.SeriesItem.PackedDateTime, 0x12345678u);
    EXPECT_EQ(out.SeriesItem.Value, -7.25f);
    EXPECT_EQ(out.SeriesItem.Detail3, 2);

    TByteVector bad = EncodeSeriesItem(item);
    // Flipping a bit of the sensor number breaks the CRC, and every field then stays zero.
    bad[0] ^= 1;
    out = Decode(kSeries, bad);
    EXPECT_EQ(out.Result, ParseCrcError);
    EXPECT_EQ(out.SeriesItem.SensorNumber, 0);
}

TEST(RemoteReply, Judgement)
{
    // Each row gives a reply, whether it counts as positive, the log id, and whether the reply is
    // quoted.
    struct Case { const char* reply; bool positive; int logId; bool quote; };
    const Case cases[] = {
        {"OK\r\n", true, 1508, false},
        {"\r\n", true, 1508, false},            // an empty line still shows the calibrator is there
        {"READY\r\n", true, 1508, false},       // any other text too
        {"busy\r\n", true, 1508, false},        // compared case-sensitively
        {"BUSY\r\n", false, 1509, true},
        {"", false, 1511, false},               // silent
        {"OK", false, 1510, false},             // no line end
        {"OK\r", false, 1510, false},           // a lone CR at the end
        {"OK\n\r", false, 1510, false},
    };
    for (const Case& c : cases) {
        const TByteVector reply = Bytes(c.reply);
        // A reply is positive when it ends in CR LF and is not exactly BUSY; BUSY is negative and
        // quoted, an empty reply logs 1511, and a reply without a proper CR LF logs 1510.
        const TRemoteJudgement j = JudgeRemoteReply(reply.data(), reply.size());
        EXPECT_EQ(j.Positive, c.positive) << c.reply;
        EXPECT_EQ(j.LogId, c.logId) << c.reply;
        EXPECT_EQ(j.QuoteReply, c.quote) << c.reply;
    }
    const TByteVector busy = Bytes("BUSY\r\n");
    // The quoted text is the reply without its line end.
    EXPECT_EQ(JudgeRemoteReply(busy.data(), busy.size()).ReplyText, Bytes("BUSY"));
}

// A family the program talks to names the codec its link speaks; the session's link and
// the command lines it sends are that codec's.
TEST(FrameCodec, EveryFamilyWithALinkNamesItsCodec)
{
    // Every device type whose profile has a link must have a codec, and its id must match the
    // profile's.
    for (const uint8_t type : DeviceTypesWith(&TDeviceProfile::HasLink)) {
        const TFrameCodec* codec = FrameCodecOfDevice(type);
        ASSERT_NE(codec, nullptr) << int(type);
        EXPECT_EQ(codec->Id, DeviceProfileOf(type).LinkCodec);
    }
    // No device, Tornek and type 7 have no codec.
    for (const int type : {int(Codes::NoDevice), int(Codes::DeviceTornek), 7})
        EXPECT_EQ(FrameCodecOfDevice(type), nullptr) << type;

    // The command texts and frame length that the first link codec sends and expects.
    const TFrameCodec& codec = FirstLinkCodec();
    EXPECT_EQ(codec.RemoteCommand(), QStringLiteral("REMOTE"));
    EXPECT_EQ(codec.RecordHeaderCommand(4), QStringLiteral("ARCHR 4 I"));
    EXPECT_EQ(codec.RecordPointCommand(4, 2), QStringLiteral("ARCHR 4 P 2"));
    EXPECT_EQ(codec.SeriesItemCommand(1, 9), QStringLiteral("SERIESR 1 9"));
    EXPECT_EQ(codec.FrameBytesOf(TArchiveRequest::Header), POVER_ARCH_BYTE_COUNT);

    TDiagnosticLog log;
    // The link keeps the codec and log it was made with, compared by address, so both must outlive
    // the link.
    const std::unique_ptr<TCalibratorLink> link = MakeCalibratorLink(log, codec);
    EXPECT_EQ(&link->Codec(), &codec);
    EXPECT_EQ(&link->Log(), &log);
}
