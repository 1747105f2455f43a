// Conversion of archive records and series into the process object.
#include "archive/archive_conversion.h"
#include "link/communicator.h"
#include "link/diagnostic_log.h"
#include "model/calibrator.h"
#include "model/codes.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// Builds a packed device date from calendar fields through TPackedDateTime::Pack, so tests can
// write dates as plain numbers; the time defaults to midnight.
uint32_t Packed(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    TPackedDateTime t;
    t.Year = year; t.Month = month; t.Day = day; t.Hour = hour; t.Minute = minute; t.Second = second;
    return t.Pack();
}

// The sensor 1402, the date 5.3.2014 10:20:30 and the ranges set here are fixed, and only the
// signal codes and first details vary per test; expected channel values are derived from them,
// e.g. input 0.1..0.2 in a kilo-ohm range becomes 100..200 ohms.
TArchiveHeader RecordHeader(uint8_t outSignal, uint8_t outDetail1, uint8_t inSignal, uint8_t inDetail1)
{
    TArchiveHeader h;
    h.SensorNumber = 1402;
    h.PackedDateTime = Packed(2014, 3, 5, 10, 20, 30);
    h.OutputSignal = outSignal;
    h.OutputDetail1 = outDetail1;
    h.OutputDetail2 = 2;
    h.OutputDetail3 = 1;
    h.OutputLow = 0.0f;
    h.OutputHigh = 100.0f;
    h.TransferFunction = 1;
    h.InputSignal = inSignal;
    h.InputDetail1 = inDetail1;
    h.InputDetail2 = 3;
    h.InputLow = 0.1f;
    h.InputHigh = 0.2f;
    return h;
}

} // namespace

// The cases show that voltage details 0 and 1 divide by 1000 (100 mV gives 0.1 V), detail 2 leaves
// the value, resistance detail 1 multiplies by 1000, and current, RTD and thermocouple values pass
// through whatever the detail.
TEST(ArchiveConversion, ScalingBySignalAndRange)
{
    struct Case { TSignalKind signal; uint8_t detail1; double value, expected; };
    const Case cases[] = {
        {TSignalKind::Voltage, 0, 100.0, 0.1},        // millivolt ranges to volts
        {TSignalKind::Voltage, 1, 100.0, 0.1},
        {TSignalKind::Voltage, 2, 100.0, 100.0},
        {TSignalKind::Resistance, 1, 0.2, 200.0},     // kilo-ohms to ohms
        {TSignalKind::Resistance, 0, 0.2, 0.2},
        {TSignalKind::Current, 0, 12.5, 12.5},
        {TSignalKind::Current, 1, 12.5, 12.5},
        {TSignalKind::Rtd, 1, 50.0, 50.0},
        {TSignalKind::Tc, 0, 50.0, 50.0},
    };
    // The failure message names signal and detail, so a failing row of the table can be found.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ArchiveConversion::Scale(c.signal, c.detail1, c.value), c.expected)
            << int(c.signal) << '/' << int(c.detail1);
}

TEST(ArchiveConversion, RtdCodeMapAndUnknownCodes)
{
    // Indexed by archive code: code 1 maps to RTD type 5, code 4 to 7, and the record tests below
    // rely on 4 giving 7.
    const uint8_t expected[] = {0, 5, 1, 2, 7, 3, 8};
    // All seven codes 0..6 are known, so each must set the flag to true.
    for (uint8_t code = 0; code < 7; ++code) {
        bool known = false;
        EXPECT_EQ(ArchiveConversion::RtdTypeOf(code, &known), expected[code]);
        EXPECT_TRUE(known);
    }
    // The flag starts true so the test sees RtdTypeOf clear it; codes from 7 up to the top of the
    // byte all fall back to 0.
    for (int code : {7, 8, 200, 255}) {
        bool known = true;
        EXPECT_EQ(ArchiveConversion::RtdTypeOf(uint8_t(code), &known), 0);
        EXPECT_FALSE(known);
    }

    // A record with an unknown code converts with type 0 and tells the operator.
    TCalibrator process;
    // Output detail 9 is unknown while input detail 4 is known, so exactly one warning is
    // expected, and it comes from the output side.
    TArchiveHeader h = RecordHeader(Codes::Sig1Rtd, 9, Codes::Sig1Rtd, 4);
    // Warnings come back as a list of texts for the operator; an empty list means nothing needed
    // reporting.
    const QStringList warnings = ArchiveConversion::FromRecord(process, h, {{0.0f, 0.1f}});
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0], QStringLiteral("Тип ТС с кодом 9 в архиве прибора программе неизвестен, выбран тип "
                                          "\"Pt 1,3910\". Проверьте тип ТС."));
    // The unknown code leaves the measure channel with type 0, the type the warning names.
    EXPECT_EQ(process.Channels.at(0).RtdType, 0);
    EXPECT_EQ(process.GenChannel.RtdType, 7);           // the input side's code 4 is known
}

// The shown reading follows the output signal; the measured quantity of a unified-signal
// output (its units, type and decimals) is what the calibrator generated at the input.
TEST(ArchiveConversion, DisplayByOutputSignalAndMeasuredQuantityByInput)
{
    // Each row gives the output signal and detail, the input signal and detail, and the expected
    // measure type, view, decimals and unit text of the channel.
    struct Case { uint8_t signal, detail1, input, inputDetail1, measureType, view, precision; const char* units; };
    const Case cases[] = {
        {Codes::Sig1Current, 0, Codes::Sig1Rtd, 2, 0, 1, 2, "°C"},
        {Codes::Sig1Current, 0, Codes::Sig1Tc, 3, 0, 1, 2, "°C"},
        {Codes::Sig1Voltage, 0, Codes::Sig1Current, 0, 1, 1, 3, "мА"},
        {Codes::Sig1Voltage, 2, Codes::Sig1Voltage, 1, 1, 1, 6, "В"},
        {Codes::Sig1Voltage, 2, Codes::Sig1Voltage, 2, 1, 1, 3, "В"},
        {Codes::Sig1Current, 0, Codes::Sig1Resistance, 1, 1, 1, 3, "Ом"},
        {Codes::Sig1Resistance, 0, Codes::Sig1Resistance, 0, 1, 1, 2, "Ом"},
        {Codes::Sig1Rtd, 2, Codes::Sig1Current, 0, 0, 0, 2, "°C"},
        {Codes::Sig1Tc, 3, Codes::Sig1Current, 0, 0, 0, 2, "°C"},
        {Codes::Sig1None, 0, Codes::Sig1Current, 0, 0, 0, 1, ""},     // reset values
        {6, 0, Codes::Sig1Current, 0, 0, 0, 1, "°C"},                // string 126, as for every code
    };
    // A fresh process per row keeps one conversion from leaking into the next.
    for (const Case& c : cases) {
        TCalibrator process;
        // No points are passed: the display fields are set from the header alone.
        ArchiveConversion::FromRecord(process, RecordHeader(c.signal, c.detail1, c.input, c.inputDetail1), {});
        ASSERT_EQ(process.Channels.size(), 1u);
        const TMeasureChannel& ch = process.Channels[0];
        EXPECT_EQ(ch.MeasureType, c.measureType) << int(c.signal) << '/' << int(c.input);
        EXPECT_EQ(ch.View, c.view) << int(c.signal) << '/' << int(c.input);
        EXPECT_EQ(ch.Precision, c.precision) << int(c.signal) << '/' << int(c.input);
        EXPECT_EQ(ch.Units, QString::fromUtf8(c.units)) << int(c.signal) << '/' << int(c.input);
    }
}

// Follows one verification record through to the channel, its measures, the points and the
// generation channel, checking each derived value.
TEST(ArchiveConversion, VerificationRecordBuildsChannelPointsAndGenerationChannel)
{
    TCalibrator process;
    // Prefilled channels and points show that FromRecord replaces them: afterwards there is one
    // channel and five points.
    process.Channels.resize(3);                 // whatever was there goes
    process.Points.resize(7);
    // Starting from the virtual etalon makes the switch to the generation etalon visible.
    process.CommonEtalon = Codes::EtalonVirtual;
    // Output: voltage in a millivolt range, 0..100 mV; input: resistance in kilo-ohms.
    const TArchiveHeader h = RecordHeader(Codes::Sig1Voltage, 1, Codes::Sig1Resistance, 1);
    // Each pair is {Generated, Measured}: Generated is in the input's kilo-ohms (0.1 becomes a 100
    // ohm target), Measured in the output's millivolts (10 becomes a 0.01 V sample).
    const TCheckItemDataVector points = {{0.1f, 10.0f}, {0.15f, 50.0f}, {0.2f, 90.0f}, {0.25f, 95.0f}, {0.3f, 99.0f}};
    // An empty warning list here also confirms the header date is valid and its codes are known.
    EXPECT_TRUE(ArchiveConversion::FromRecord(process, h, points).isEmpty());

    // The process date is the header's packed date as a day count.
    EXPECT_DOUBLE_EQ(process.PartyDateTime, ToDayCount(QDateTime(QDate(2014, 3, 5), QTime(10, 20, 30))));
    ASSERT_EQ(process.Channels.size(), 1u);
    const TMeasureChannel& ch = process.Channels[0];
    EXPECT_EQ(ch.Keep, 1);
    EXPECT_EQ(ch.Stage, 6);
    EXPECT_EQ(ch.ChannelNumber, 1);
    EXPECT_EQ(ch.Serial, QStringLiteral("1402"));
    EXPECT_EQ(ch.TransferFunction, 1);
    EXPECT_EQ(ch.SignalCode, Codes::Sig1Voltage);
    // The voltage range is the output's first detail.
    EXPECT_EQ(ch.VoltRange, 1);
    EXPECT_DOUBLE_EQ(ch.MaxError, -1.0);
    EXPECT_DOUBLE_EQ(ch.LowSignal, 0.0);
    // OutputHigh 100 in a millivolt range scales to 0.1 V; OutputLow 0 stays 0.
    EXPECT_NEAR(ch.HighSignal, 0.1, 1e-9);
    // InputLow 0.1 and InputHigh 0.2 in the kilo-ohm range give 100 and 200 ohms; the tolerance
    // covers float to double conversion.
    EXPECT_NEAR(ch.LowMeasure, 100.0, 1e-4);
    EXPECT_NEAR(ch.HighMeasure, 200.0, 1e-4);
    // Both class fields get 255 for a record, unlike a series item's thermocouple class of 0.
    EXPECT_EQ(ch.TcClass, 255);
    EXPECT_EQ(ch.RtdClass, 255);
    EXPECT_EQ(ch.ChanDateTime, 0.0);
    // the measured quantity is the generated resistance (kilo-ohm range, in ohms)
    EXPECT_EQ(ch.MeasureType, 1);
    EXPECT_EQ(ch.Units, QStringLiteral("Ом"));
    // every point holds the one reading the record carries
    EXPECT_EQ(process.General.SampleCount, 1);
    ASSERT_EQ(ch.Measures.size(), 5u);
    for (size_t k = 0; k < 5; ++k) {
        const TMIRTMeasure& m = ch.Measures[k];
        ASSERT_EQ(m.Samples.size(), 1u);
        // Point 0: 10 mV times 0.001 gives a sample of 0.01 V.
        EXPECT_NEAR(m.Samples[0].Value, points[k].Measured * 0.001, 1e-7);
        EXPECT_EQ(m.Samples[0].Empty, 0);
        // The cold junction flag is set with a zero cold junction and zero deviation.
        EXPECT_EQ(m.ColdJunctionFlag, 1);
        EXPECT_EQ(m.ColdJunction, 0.0f);
        EXPECT_EQ(m.MaxDeviation, 0.0f);
    }

    ASSERT_EQ(process.Points.size(), 5u);
    for (size_t k = 0; k < 5; ++k) {
        const TTemperPointSettings& p = process.Points[k];
        // Points are numbered from 1 in the order the record lists them.
        EXPECT_EQ(p.PointNumber, int(k + 1));
        EXPECT_EQ(p.PartyId, 0);
        EXPECT_EQ(p.Stage, 6);
        EXPECT_EQ(p.Id, 1);
        // Point 1: 0.15 kilo-ohms times 1000 gives a target of 150 ohms.
        EXPECT_NEAR(p.TargetValue, points[k].Generated * 1000.0, 1e-3);
        EXPECT_EQ(p.ReferenceValue, 0.0f);
        // The target tolerance and travel are fixed values, not taken from the record.
        EXPECT_FLOAT_EQ(p.MaxTargetError, 0.1f);
        EXPECT_FLOAT_EQ(p.MaxTravel, 10.0f);
        EXPECT_EQ(p.EtalonType, 0);
        // Every point refers to etalon channel 2 with etalon type 0.
        EXPECT_EQ(p.EtalonChannel, 2);
        // no budget input is made up: never entered, they are 0
        EXPECT_DOUBLE_EQ(p.EtrSense, 0.0);
        EXPECT_DOUBLE_EQ(p.SluchEffRtd, 0.0);
        EXPECT_DOUBLE_EQ(p.SluchEffThermo, 0.0);
    }
    // Exact spot checks of the first and third targets: 0.1 gives 100 and 0.2 gives 200.
    EXPECT_FLOAT_EQ(process.Points[0].TargetValue, 100.0f);
    EXPECT_FLOAT_EQ(process.Points[2].TargetValue, 200.0f);

    // The virtual etalon set above is replaced by the generation etalon on channel 0.
    EXPECT_EQ(process.CommonEtalon, Codes::EtalonGeneration);
    EXPECT_EQ(process.CommonEtalonChannel, 0);
    EXPECT_EQ(process.GenChannel.GenChanId, 0);
    // The generation channel takes the input side: resistance signal and the input's first detail
    // as its range.
    EXPECT_EQ(process.GenChannel.ChannelType, 1);
    EXPECT_EQ(process.GenChannel.Signal, Codes::Sig1Resistance);
    EXPECT_EQ(process.GenChannel.ResistRange, 1);
    EXPECT_EQ(process.GenChannel.Serial, QStringLiteral("Канал генерации прибор"));
    // Record conversion sets ArchiveSource to 1, as series conversion does below.
    EXPECT_EQ(process.ArchiveSource, 1);
}

// With the same signal code on both sides and distinct details (output 4, 2, 1; input 4, 3), each
// row shows which detail lands in which member of the measure channel and of the generation
// channel.
TEST(ArchiveConversion, SignalMembersOfEachSide)
{
    struct Case {
        uint8_t signal;
        // The two checks receive the converted measure channel and generation channel of the row.
        std::function<void(const TMeasureChannel&)> channel;
        std::function<void(const TChannelGenerate&)> generation;
    };
    // Details: output 1 = 4, 2 = 2, 3 = 1; input 1 = 4, 2 = 3.
    const Case cases[] = {
        {Codes::Sig1Current,
         [](const TMeasureChannel& c) { EXPECT_EQ(c.VoltRange, 0); },
         [](const TChannelGenerate& g) { EXPECT_EQ(g.CurrentType, 3); EXPECT_EQ(g.VoltRange, 2); }},
        {Codes::Sig1Voltage,
         [](const TMeasureChannel& c) { EXPECT_EQ(c.VoltRange, 4); },
         [](const TChannelGenerate& g) { EXPECT_EQ(g.VoltRange, 4); EXPECT_EQ(g.CurrentType, 3); }},
        {Codes::Sig1Resistance,
         [](const TMeasureChannel& c) { EXPECT_EQ(c.ResistRange, 4); EXPECT_EQ(c.WireScheme, 1); },
         [](const TChannelGenerate& g) { EXPECT_EQ(g.ResistRange, 4); }},
        {Codes::Sig1Rtd,
         [](const TMeasureChannel& c) {
             // Type 7 is archive code 4 through the RTD map; the nominal code and wire scheme are
             // output details 2 and 3.
             EXPECT_EQ(c.RtdType, 7);
             EXPECT_EQ(c.NominalCode, 2);
             EXPECT_EQ(c.WireScheme, 1);
         },
         [](const TChannelGenerate& g) { EXPECT_EQ(g.RtdType, 7); EXPECT_EQ(g.RtdNominal, 3); }},
        {Codes::Sig1Tc,
         [](const TMeasureChannel& c) { EXPECT_EQ(c.TcTypeCode, 4); EXPECT_EQ(c.TcjChannel, 0); },
         [](const TChannelGenerate& g) { EXPECT_EQ(g.TcType, 4); EXPECT_EQ(g.TcjChannel, 3); }},
    };
    for (const Case& c : cases) {
        // Tags failures raised inside the row's lambdas with the signal code.
        SCOPED_TRACE(int(c.signal));
        TCalibrator process;
        // Details are set again explicitly so the row does not depend on what RecordHeader happens
        // to fill in.
        TArchiveHeader h = RecordHeader(c.signal, 4, c.signal, 4);
        h.OutputDetail2 = 2;
        h.OutputDetail3 = 1;
        h.InputDetail2 = 3;
        ArchiveConversion::FromRecord(process, h, {});
        c.channel(process.Channels.at(0));
        c.generation(process.GenChannel);
        // The generation channel's signal is the input side's code.
        EXPECT_EQ(process.GenChannel.Signal, c.signal);
    }
}

// Each series item becomes its own channel with one sample and no points, while the generation
// channel is left as it was.
TEST(ArchiveConversion, SeriesBuildsOneChannelPerItem)
{
    TCalibrator process;
    // Prefilled points show that a series conversion empties them.
    process.Points.resize(2);
    // A copy taken before the call, to show the series leaves the generation channel alone.
    const TChannelGenerate generationBefore = process.GenChannel;
    TSeriesMeasItemVector items(3);
    // Items give 4.5 mA of current, 50 in the millivolt voltage range (detail 1), and 250.5 from a
    // thermocouple with detail 3.
    items[0] = {501, Packed(2014, 3, 8, 8, 0, 0), 4.5f, Codes::Sig1Current, 0, 0, 0};
    items[1] = {502, Packed(2014, 3, 8, 8, 1, 0), 50.0f, Codes::Sig1Voltage, 1, 0, 0};
    items[2] = {503, Packed(2014, 3, 8, 8, 2, 0), 250.5f, Codes::Sig1Tc, 3, 0, 0};
    EXPECT_TRUE(ArchiveConversion::FromSeries(process, items).isEmpty());

    ASSERT_EQ(process.Channels.size(), 3u);
    EXPECT_TRUE(process.Points.empty());
    for (size_t k = 0; k < 3; ++k) {
        const TMeasureChannel& ch = process.Channels[k];
        // Channels are numbered from 1 in item order, each with its sensor number as serial.
        EXPECT_EQ(ch.ChannelNumber, int(k + 1));
        EXPECT_EQ(ch.Serial, QString::number(501 + int(k)));
        EXPECT_EQ(ch.Stage, 6);
        EXPECT_EQ(ch.SignalCode, items[k].Signal);
        // Series items carry no ranges, so all four range bounds stay 0.
        EXPECT_EQ(ch.LowSignal, 0.0);
        EXPECT_EQ(ch.HighSignal, 0.0);
        EXPECT_EQ(ch.LowMeasure, 0.0);
        EXPECT_EQ(ch.HighMeasure, 0.0);
        // Each channel keeps its own item's date; item k is at 8:0k.
        EXPECT_DOUBLE_EQ(ch.ChanDateTime, ToDayCount(QDateTime(QDate(2014, 3, 8), QTime(8, int(k), 0))));
        ASSERT_EQ(ch.Measures.size(), 1u);
        ASSERT_EQ(ch.Measures[0].Samples.size(), 1u);
    }
    EXPECT_FLOAT_EQ(process.Channels[0].Measures[0].Samples[0].Value, 4.5f);
    // 50 mV with detail 1 scales to 0.05 V and shows six decimals.
    EXPECT_NEAR(process.Channels[1].Measures[0].Samples[0].Value, 0.05, 1e-7);   // millivolts
    EXPECT_EQ(process.Channels[1].Precision, 6);
    EXPECT_EQ(process.Channels[2].TcTypeCode, 3);
    // The thermocouple type comes from the item's first detail, 3; its class is 0.
    EXPECT_EQ(process.Channels[2].TcClass, 0);
    EXPECT_EQ(process.Channels[0].Units, QStringLiteral("мА"));
    // The process date is that of the first item.
    EXPECT_DOUBLE_EQ(process.PartyDateTime, process.Channels[0].ChanDateTime);
    EXPECT_EQ(process.GenChannel.Signal, generationBefore.Signal);
    EXPECT_EQ(process.GenChannel.Serial, generationBefore.Serial);
    EXPECT_EQ(process.ArchiveSource, 1);

    // No items: no channels, and the process date stays.
    const TDateTime before = process.PartyDateTime;
    // With no items the channels are cleared but the process date is left unchanged.
    ArchiveConversion::FromSeries(process, {});
    EXPECT_TRUE(process.Channels.empty());
    EXPECT_EQ(process.PartyDateTime, before);
}

// An impossible packed date is replaced by the time the archive was read, and the warning quotes
// the date as it was stored.
TEST(ArchiveConversion, DatesThatDoNotExistTakeTheReadingTimeAndAreReported)
{
    // The shown text is what the warning quotes: day, month and year zero-padded, the hour
    // unpadded, and impossible fields as stored, such as month 00 or hour 25.
    struct Case { uint32_t packed; const char* shown; };
    const Case cases[] = {
        {Packed(2014, 0, 5), "05.00.2014 0:00:00"},
        {Packed(2014, 4, 31, 12, 5, 9), "31.04.2014 12:05:09"},
        {Packed(2015, 2, 29), "29.02.2015 0:00:00"},
        {Packed(2014, 3, 5, 25, 0, 0), "05.03.2014 25:00:00"},
    };
    for (const Case& c : cases) {
        // Starting at 1.0 lets the test see DateTimeOf reset the value to 0 when it fails.
        TDateTime value = 1.0;
        EXPECT_FALSE(ArchiveConversion::DateTimeOf(c.packed, value));
        EXPECT_EQ(value, 0.0);

        TCalibrator process;
        TArchiveHeader h = RecordHeader(Codes::Sig1Current, 0, Codes::Sig1Current, 0);
        h.PackedDateTime = c.packed;
        // Bracketing the call with the current day count proves the reading time was used.
        const TDateTime before = NowDayCount();
        const QStringList warnings = ArchiveConversion::FromRecord(process, h, {});
        ASSERT_EQ(warnings.size(), 1) << c.shown;
        EXPECT_EQ(warnings[0], QStringLiteral("Дата в архиве прибора (%1) не существует, взята дата чтения архива. "
                                              "Проверьте дату.").arg(QString::fromLatin1(c.shown)));
        EXPECT_GE(process.PartyDateTime, before);
        EXPECT_LE(process.PartyDateTime, NowDayCount());
    }
    // Several series items with the same bad date are reported once.
    TCalibrator process;
    // Three items share one impossible date, yet only one warning comes back.
    TSeriesMeasItemVector items(3, TSeriesMeasItem{1, Packed(2014, 4, 31), 1.0f, Codes::Sig1Current, 0, 0, 0});
    EXPECT_EQ(ArchiveConversion::FromSeries(process, items).size(), 1);
}

TEST(ArchiveConversion, FromReadFollowsTheArchiveKindAndNumbersThePointsInOrder)
{
    TCalibrator process;
    TArchiveRead read;
    read.Header = RecordHeader(Codes::Sig1Rtd, 4, Codes::Sig1Rtd, 4);
    // The header promises three points but only two are read, because point 2 answered EMPTY.
    read.Header.PointCount = 3;
    // The calibrator's point 2 answered "EMPTY": its point 3 becomes point 2, as readings
    // are matched to points by position.
    read.Points = {{0.0f, 0.1f}, {100.0f, 100.2f}};
    read.MissingPoints = {2};
    // Items are filled although Series is false, so record mode must ignore them.
    read.Items.assign(4, TSeriesMeasItem{7, Packed(2014, 1, 1), 1.0f, Codes::Sig1Current, 0, 0, 0});

    ArchiveConversion::FromRead(process, read);
    // ArchiveKind is 0 for a record and 1 for a series.
    EXPECT_EQ(process.General.ArchiveKind, 0);
    ASSERT_EQ(process.Channels.size(), 1u);
    ASSERT_EQ(process.Points.size(), 2u);
    EXPECT_EQ(process.Points[0].PointNumber, 1);
    EXPECT_EQ(process.Points[1].PointNumber, 2);
    // The second point holds the device's point 3: target 100 and reading 100.2, yet it is
    // numbered 2.
    EXPECT_FLOAT_EQ(process.Points[1].TargetValue, 100.0f);
    ASSERT_EQ(process.Channels[0].Measures.size(), 2u);
    EXPECT_FLOAT_EQ(process.Channels[0].Measures[1].Samples[0].Value, 100.2f);
    // RtdType 7 is archive code 4 through the RTD map.
    EXPECT_EQ(process.Channels[0].RtdType, 7);

    read.Series = true;
    // The same process is converted again as a series: channels come from the four items and the
    // points are cleared.
    ArchiveConversion::FromRead(process, read);
    EXPECT_EQ(process.General.ArchiveKind, 1);
    EXPECT_EQ(process.Channels.size(), 4u);
    EXPECT_TRUE(process.Points.empty());
}

TEST(ArchiveConversion, ARecordStartsANewProcessWithNothingOfThePreviousOne)
{
    TCalibrator process;
    // What a process continued before the import left in the object.
    process.DeviceType = 1;
    process.PartyId = 41;
    process.ManagerId = 3;
    process.General.EtrId = 12;
    process.General.Uncertainty[UThermostatInstability] = 0.02;
    process.Etalons.resize(1);
    process.GenChannel.GenChanId = 9;
    TArchiveRead read;
    read.Series = true;
    read.Items.assign(2, TSeriesMeasItem{7, Packed(2014, 1, 1), 1.0f, Codes::Sig1Current, 0, 0, 0});

    ArchiveConversion::FromRead(process, read);
    // Only the device type survives the import; every other field set above is back to zero or
    // empty.
    EXPECT_EQ(process.DeviceType, 1);
    EXPECT_EQ(process.General.ArchiveKind, 1);
    EXPECT_EQ(process.ArchiveSource, 1);
    EXPECT_EQ(process.Channels.size(), 2u);
    EXPECT_EQ(process.PartyId, 0);
    EXPECT_EQ(process.ManagerId, 0);
    EXPECT_EQ(process.General.EtrId, 0);
    EXPECT_EQ(process.General.Uncertainty[UThermostatInstability], 0.0);
    EXPECT_TRUE(process.Etalons.empty());
    EXPECT_EQ(process.GenChannel.GenChanId, 0);
}
