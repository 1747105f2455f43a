// Number formats, signal scaling, readings of a channel and the reference texts.
#include "metrology/metrology_error.h"
#include "metrology/number_format.h"
#include "metrology/reference_texts.h"
#include "metrology/signal_scaling.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>

namespace {

// The operators work in the Russian locale: a comma separates the decimals.
class RussianLocale : public ::testing::Test
{
protected:
    // Keeps the default locale the test started with, then switches every later
    // default-constructed QLocale to Russian, so the formatting functions write a comma for the
    // decimals; TearDown puts the saved locale back, and gtest runs it after the test body even
    // when an assertion failed, so the tests that follow are not left with commas.
    void SetUp() override
    {
        Saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }
    void TearDown() override { QLocale::setDefault(Saved); }

private:
    QLocale Saved;
};

using NumberFormat = RussianLocale;

// Each case checks both patterns. They differ only where six decimals are asked for: the display
// pattern drops trailing zeros but keeps at least four (1.5 gives "1,5000"), the plain pattern
// keeps all six ("1,500000"). Nine decimals are cut to seven, and −1 behaves like 0 (7.6 gives
// "8").
TEST_F(NumberFormat, DisplayAndPlainPatterns)
{
    struct TCase {
        int Decimals;
        double Value;
        const char* Display;
        const char* Plain;
    };
    const TCase cases[] = {
        {0, 2.5, "3", "3"},                 // halves round away from zero
        {0, -2.5, "-3", "-3"},
        {1, 0.05, "0,1", "0,1"},
        {2, 12345.678, "12345,68", "12345,68"},   // never grouped
        {3, 100.0, "100,000", "100,000"},
        {3, -0.0004, "0,000", "0,000"},     // rounds to zero: no minus sign
        {3, -0.0006, "-0,001", "-0,001"},
        {5, 0.123456, "0,12346", "0,12346"},
        {6, 1.5, "1,5000", "1,500000"},     // display: four to six decimals
        {6, 1.23456, "1,23456", "1,234560"},
        {6, 1.2345678, "1,234568", "1,234568"},
        {6, -0.00001, "-0,00001", "-0,000010"},
        {7, 0.1234567, "0,1234567", "0,1234567"},
        {9, 1.0, "1,0000000", "1,0000000"}, // clamped to the seven decimals of the tables
        {-1, 7.6, "8", "8"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(FormatValue(c.Decimals, c.Value), QString::fromUtf8(c.Display)) << c.Decimals << " " << c.Value;
        EXPECT_EQ(FormatPlain(c.Decimals, c.Value), QString::fromUtf8(c.Plain)) << c.Decimals << " " << c.Value;
    }
    // The unit follows after one space. With an empty unit the space is still written, as the
    // third check shows.
    EXPECT_EQ(FormatValueUnit(3, QStringLiteral("°C"), 1.5), QStringLiteral("1,500 °C"));
    EXPECT_EQ(FormatPlainUnit(6, QStringLiteral("Ом"), 1.5), QStringLiteral("1,500000 Ом"));
    EXPECT_EQ(FormatValueUnit(4, QString(), 1.39), QStringLiteral("1,3900 "));
    // As these three checks show, trailing zeros are dropped down to the first count and never
    // below it: 0.1 with (3, 6) keeps "0,100", 2.0 with (1, 4) keeps "2,0".
    EXPECT_EQ(FormatDecimals(3, 6, 0.1), QStringLiteral("0,100"));
    EXPECT_EQ(FormatDecimals(1, 4, 2.0), QStringLiteral("2,0"));
    EXPECT_EQ(FormatDecimals(0, 2, 10.0), QStringLiteral("10"));
}

// A value with its uncertainty: two significant digits of u decide the value's decimals;
// fixed notation, grouped by three (narrow no-break space) beyond four digits on a side.
TEST_F(NumberFormat, ValueWithItsUncertainty)
{
    struct TCase {
        double Value;
        double Uncertainty;
        const char* ValueText;      // '_' stands for the narrow no-break space
        const char* UncertaintyText;
    };
    // Worked case: u = 0.0995 rounds to 0.10 at two significant digits, so its last digit sits in
    // the second decimal and the value becomes 100,05. Likewise 123 rounds to 120 in the tens, so
    // 1234.5 becomes 1230; it has only four integer digits, so it is not grouped, while 12345,68
    // is.
    const TCase cases[] = {
        {3.908834e-3, 1.26e-6, "0,003_908_8", "0,000_001_3"},
        {-5.7752e-7, 2.04e-9, "-0,000_000_577_5", "0,000_000_002_0"},
        {-4.183e-12, 1.5e-13, "-0,000_000_000_004_18", "0,000_000_000_000_15"},
        {100.05021, 0.000123, "100,050_21", "0,000_12"},
        {100.05021, 0.0995, "100,05", "0,10"},           // u rounds up to 0,10: two decimals
        {1234.5, 123, "1230", "120"},                     // u above ten rounds the value to tens
        {12345.678, 0.21, "12_345,68", "0,21"},
        {-0.00004, 0.0012, "0,0000", "0,0012"},           // rounds to zero: no minus sign
        // No usable uncertainty: the value with six significant digits.
        {3.908834e-3, 0, "0,003_908_83", ""},
        {3.908834e-3, std::nan(""), "0,003_908_83", ""},
        {100.05021, -1, "100,050", ""},
        {999999.7, 0, "1_000_000", ""},
        {0.0, 0, "0", ""},
    };
    for (const TCase& c : cases) {
        const TStatedValueText t = FormatWithUncertainty(c.Value, c.Uncertainty);
        // Turns the '_' placeholder of the table into U+202F, the narrow no-break space that the
        // formatter writes between groups.
        const auto expected = [](const char* text) { return QString::fromUtf8(text).replace(QLatin1Char('_'), QChar(0x202F)); };
        EXPECT_EQ(t.Value, expected(c.ValueText)) << c.Value << " ± " << c.Uncertainty;
        EXPECT_EQ(t.Uncertainty, expected(c.UncertaintyText)) << c.Value << " ± " << c.Uncertainty;
    }
    // The third argument sets the significant digits used when there is no uncertainty: seven give
    // 100,0502, where the default of six gives 100,050.
    EXPECT_EQ(FormatWithUncertainty(100.05021, 0, 7).Value, QStringLiteral("100,0502"));
    // A NaN value gives no text, whatever the uncertainty.
    EXPECT_TRUE(FormatWithUncertainty(std::nan(""), 0.1).Value.isEmpty());
}

// Uses no fixture, so it saves and restores the locale itself. EXPECT_EQ does not abort the test,
// so the restore is reached even when the check fails. In US English the point separates the
// decimals and 1234.5 still has no grouping.
TEST(NumberFormatLocale, SeparatorFollowsTheLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(FormatValue(6, 1234.5), QStringLiteral("1234.5000"));
    QLocale::setDefault(saved);
}

// Forward root is the square root and its inverse is the square. Forward square is x² and its
// inverse is the square root. Negative input to a square root gives 0 rather than NaN: the root of
// −0.25 and the inverse square of −0.5. Kind 3 gives zero in both directions.
TEST(Transfer, CharacteristicsAndTheirInverses)
{
    struct TCase {
        uint8_t Kind;
        double X;
        double Forward;
        double Inverse;
    };
    const TCase cases[] = {
        {TransferLinear, 0.25, 0.25, 0.25}, {TransferLinear, -0.5, -0.5, -0.5},
        {TransferRoot, 0.25, 0.5, 0.0625}, {TransferRoot, -0.25, 0.0, 0.0},
        {TransferSquare, 0.5, 0.25, std::sqrt(0.5)}, {TransferSquare, -0.5, 0.25, 0.0},
        {3, 0.5, 0.0, 0.0},
    };
    for (const TCase& c : cases) {
        EXPECT_DOUBLE_EQ(TransferForward(c.X, c.Kind), c.Forward) << int(c.Kind) << " " << c.X;
        EXPECT_DOUBLE_EQ(TransferInverse(c.X, c.Kind), c.Inverse) << int(c.Kind) << " " << c.X;
    }
}

// Builds a 4–20 signal channel that maps onto 0–100 of the measured quantity. Only the transfer
// kind varies. View 0 asks for a converted reading; the Reading tests below set 1 to get the raw
// signal.
TMeasureChannel CurrentChannel(uint8_t transfer = TransferLinear)
{
    TMeasureChannel channel;
    channel.SignalCode = Codes::Sig1Current;
    channel.LowSignal = 4;
    channel.HighSignal = 20;
    channel.LowMeasure = 0;
    channel.HighMeasure = 100;
    channel.TransferFunction = transfer;
    channel.View = 0;
    channel.MeasureType = 0;
    return channel;
}

TEST(Transfer, FourToTwentyMilliamps)
{
    const TMeasureChannel linear = CurrentChannel();
    // (12 − 4) / 16 = 0.5 of the range gives 50.
    EXPECT_DOUBLE_EQ(SignalToMeasure(linear, 12), 50);
    // A linear channel extrapolates: (3 − 4) / 16 = −0.0625 gives −6.25.
    EXPECT_DOUBLE_EQ(SignalToMeasure(linear, 3), -6.25);
    // ExpectedSignal takes a fraction of the measured range: 4 + 0.5 · 16 = 12.
    EXPECT_DOUBLE_EQ(ExpectedSignal(linear, 0.5), 12);

    const TMeasureChannel root = CurrentChannel(TransferRoot);
    // A root channel squares the signal fraction: 12 mA is 0.5 of the span, and 0.5² = 0.25 of the
    // range gives 25. In the other direction, √0.25 = 0.5 gives 12 mA.
    EXPECT_DOUBLE_EQ(SignalToMeasure(root, 12), 25);
    EXPECT_DOUBLE_EQ(ExpectedSignal(root, 0.25), 12);
    // Below the signal range a root channel reads the low end of its range, never a mirror.
    EXPECT_DOUBLE_EQ(SignalToMeasure(root, 3), 0);
    // A negative fraction takes the root of a negative number, which the transfer turns into 0, so
    // the signal is the bottom of the range, 4.
    EXPECT_DOUBLE_EQ(ExpectedSignal(root, -0.1), 4);

    // Inside the range the two directions undo each other for every kind.
    for (uint8_t kind : {TransferLinear, TransferRoot, TransferSquare}) {
        const TMeasureChannel channel = CurrentChannel(kind);
        for (double x : {0.0, 0.1, 0.5, 0.9, 1.0})
            EXPECT_NEAR(SignalToMeasure(channel, ExpectedSignal(channel, x)), 100 * x, 1e-9) << int(kind) << " " << x;
    }
}

TEST(Transfer, EqualSignalLimitsAreAnError)
{
    TMeasureChannel channel = CurrentChannel();
    // A zero signal span would divide by zero while scaling. The test expects an error of that
    // kind rather than an infinity or NaN.
    channel.HighSignal = channel.LowSignal;
    try {
        SignalToMeasure(channel, 4);
        // Without this line a call that returned normally would let the test pass silently. An
        // exception of another type escapes, and gtest reports it as a failure.
        ADD_FAILURE() << "equal limits gave a value";
    } catch (const TMetrologyError& e) {
        EXPECT_EQ(e.Kind(), TMetrologyError::TKind::DivisionByZero);
    }
}

// Wraps each value as a sample whose second field is zero.
TMIRTMeasure Samples(std::initializer_list<float> values)
{
    TMIRTMeasure measure;
    for (float v : values)
        measure.Samples.push_back({v, 0});
    return measure;
}

TEST(SampleMean, MeanInSinglePrecision)
{
    // (99.5 + 100.5 + 100) / 3 = 100.
    EXPECT_FLOAT_EQ(SampleMean(Samples({99.5f, 100.5f, 100.0f})), 100.0f);
    // The sum is held in single precision: 2^24 + 1 + 1 stays 2^24.
    EXPECT_EQ(SampleMean(Samples({16777216.0f, 1.0f, 1.0f})), float(16777216.0 / 3.0));
    // The Empty mark is not consulted.
    TMIRTMeasure marked = Samples({1.0f, 3.0f});
    // The mean still counts the marked sample: (1 + 3) / 2 = 2.
    marked.Samples[1].Empty = 1;
    EXPECT_EQ(SampleMean(marked), 2.0f);
}

TEST(SampleMean, NoReadingsIsAnError)
{
    try {
        // An empty set is reported as an EmptySet error instead of giving 0 / 0.
        SampleMean(TMIRTMeasure{});
        ADD_FAILURE() << "an empty set gave a mean";
    } catch (const TMetrologyError& e) {
        EXPECT_EQ(e.Kind(), TMetrologyError::TKind::EmptySet);
    }
}

TEST(SignalVocabulary, NamesUnitsAndDecimals)
{
    struct TCase {
        uint8_t Signal;
        const char* Name;
        const char* Unit;
        int Decimals;
    };
    const TCase cases[] = {
        {0, "нет", "", 0}, {1, "ток", "мА", 4}, {2, "напряжение", "В", 6}, {3, "сопротивление", "Ом", 3},
        {4, "ТС", "°C", 2}, {5, "ТП", "°C", 2}, {6, "ЭТП", "°C", 3}, {7, "ЭТС", "°C", 3}, {8, "", "", 0},
        {20, "", "", 0},
    };
    for (const TCase& c : cases) {
        // Only the signal code is set, so these names depend on the device and that code alone.
        TMeasureChannel channel;
        channel.SignalCode = c.Signal;
        EXPECT_EQ(SignalTypeName(Codes::DeviceFerida, channel), QString::fromUtf8(c.Name)) << int(c.Signal);
        EXPECT_EQ(SignalUnitName(Codes::DeviceFerida, channel), QString::fromUtf8(c.Unit)) << int(c.Signal);
        // Decimals come in two steps: the device and code give a signal kind, and the kind gives
        // the count.
        EXPECT_EQ(SignalDecimals(SignalKindOf(Codes::DeviceFerida, c.Signal)), c.Decimals) << int(c.Signal);
    }
    // Codes 0 to 5 give these nominal resistances; 6 and 7 give 0.
    const double ohms[] = {50, 53, 100, 200, 500, 1000, 0, 0};
    for (uint8_t code = 0; code < 8; ++code)
        EXPECT_EQ(NominalOhmsOf(Codes::DeviceFerida, code), ohms[code]) << int(code);
}

using Reading = RussianLocale;

// Value, text, decimals and unit of a reading describe one quantity.
TEST_F(Reading, ShownReadingOfAChannel)
{
    struct TCase {
        const char* Label;
        TMeasureChannel Channel;
        double Value;
        int ReferenceDecimals;
        double Shown;
        const char* Text;
        const char* TextUnit;
        int Decimals;
        const char* Unit;
    };
    TMeasureChannel temperature = CurrentChannel();
    TMeasureChannel pressure = CurrentChannel();
    // A non-temperature quantity with six decimals. The padded unit " кПа " comes back trimmed as
    // "кПа".
    pressure.MeasureType = 1;
    pressure.Precision = 6;
    pressure.Units = QStringLiteral(" кПа ");
    TMeasureChannel rawCurrent = CurrentChannel();
    rawCurrent.View = 1;
    TMeasureChannel narrowVoltage = CurrentChannel();
    narrowVoltage.SignalCode = Codes::Sig1Voltage;
    narrowVoltage.View = 1;
    narrowVoltage.LowSignal = 0;
    // With limits 0 to 0.1 the raw voltage stays within 0.2 V and gets six decimals. The wide and
    // negative copies below get five.
    narrowVoltage.HighSignal = 0.1;
    TMeasureChannel wideVoltage = narrowVoltage;
    wideVoltage.HighSignal = 10;
    TMeasureChannel negativeVoltage = narrowVoltage;
    negativeVoltage.LowSignal = -0.3;
    TMeasureChannel fine = pressure;
    // Twelve decimals are cut to the seven of the tables.
    fine.Precision = 12;
    // The thermometer channel has no measured range set, and its reading passes through unchanged.
    TMeasureChannel rtd;
    rtd.SignalCode = Codes::Sig1Rtd;
    rtd.View = 0;
    rtd.LowSignal = 4;
    rtd.HighSignal = 20;
    TMeasureChannel none;
    none.SignalCode = Codes::Sig1None;

    // Worked case: pressure at 12.5 mA is (12.5 − 4) / 16 · 100 = 53.125. The text uses the plain
    // pattern with the channel's six decimals, and the text with unit uses the display pattern,
    // "53,1250". In these cases the reference decimals decide the unit text of raw and unconverted
    // readings, such as "12,00 мА" and "21,5 °C", but not of converted ones.
    const TCase cases[] = {
        {"converted temperature", temperature, 12, 2, 50, "50,000", "50,000 °C", 3, "°C"},
        // Plain pattern for the text, display pattern with the unit.
        {"converted other quantity", pressure, 12.5, 2, 53.125, "53,125000", "53,1250 кПа", 6, "кПа"},
        {"raw current", rawCurrent, 12, 2, 12, "12,0000", "12,00 мА", 4, "мА"},
        {"voltage up to 0.2 V", narrowVoltage, 0.05, 6, 0.05, "0,0500", "0,0500 В", 6, "В"},
        {"voltage beyond 0.2 V", wideVoltage, 5, 5, 5, "5,00000", "5,00000 В", 5, "В"},
        {"voltage from below −0.2 V", negativeVoltage, -0.25, 3, -0.25, "-0,25000", "-0,250 В", 5, "В"},
        {"more decimals than the tables", fine, 12, 2, 50, "50,0000000", "50,0000000 кПа", 7, "кПа"},
        {"thermometer", rtd, 21.5, 1, 21.5, "21,50", "21,5 °C", 2, "°C"},
        {"no signal", none, 1.5, 1, 1.5, "2", "1,5 ", 0, ""},
    };
    for (const TCase& c : cases) {
        // ConvertReading writes into its argument, so a copy is passed.
        double shown = c.Value;
        EXPECT_TRUE(ConvertReading(Codes::DeviceFerida, c.Channel, shown)) << c.Label;
        EXPECT_NEAR(shown, c.Shown, 1e-9) << c.Label;
        QString text;
        EXPECT_TRUE(ReadingText(Codes::DeviceFerida, c.Channel, c.Value, text)) << c.Label;
        EXPECT_EQ(text, QString::fromUtf8(c.Text)) << c.Label;
        QString textUnit;
        EXPECT_TRUE(ReadingTextUnit(Codes::DeviceFerida, c.Channel, c.ReferenceDecimals, c.Value, textUnit)) << c.Label;
        EXPECT_EQ(textUnit, QString::fromUtf8(c.TextUnit)) << c.Label;
        EXPECT_EQ(ReadingDecimals(Codes::DeviceFerida, c.Channel), c.Decimals) << c.Label;
        EXPECT_EQ(ReadingUnit(Codes::DeviceFerida, c.Channel), QString::fromUtf8(c.Unit)) << c.Label;
    }
}

TEST_F(Reading, OverloadBeyond2750)
{
    TMeasureChannel raw = CurrentChannel();
    raw.View = 1;
    // A wide range so that a converted reading reaches the limit exactly.
    TMeasureChannel converted = CurrentChannel();
    // Signal 0 to 1 scaled to 0 to 1000, so 2.75 reaches exactly 2750; 2.75001 gives 2750.01, and
    // −2.8 gives −2800.
    converted.LowSignal = 0;
    converted.HighSignal = 1;
    converted.HighMeasure = 1000;

    struct TCase {
        // A reference is enough here, because both channels outlive the array.
        const TMeasureChannel& Channel;
        double Value;
        bool Shown;
    };
    const TCase cases[] = {
        {raw, 2750, true}, {raw, -2750, true}, {raw, 2750.01, false}, {raw, -2750.01, false},
        {converted, 2.75, true}, {converted, 2.75001, false}, {converted, -2.8, false},
    };
    for (const TCase& c : cases) {
        double value = c.Value;
        // The marker shows that a refused reading leaves the output text unwritten.
        QString text = QStringLiteral("untouched");
        QString textUnit = QStringLiteral("untouched");
        EXPECT_EQ(ConvertReading(Codes::DeviceFerida, c.Channel, value), c.Shown) << c.Value;
        EXPECT_EQ(ReadingText(Codes::DeviceFerida, c.Channel, c.Value, text), c.Shown) << c.Value;
        EXPECT_EQ(ReadingTextUnit(Codes::DeviceFerida, c.Channel, 3, c.Value, textUnit), c.Shown) << c.Value;
        if (!c.Shown) {
            EXPECT_EQ(text, QStringLiteral("untouched"));
            EXPECT_EQ(textUnit, QStringLiteral("untouched"));
        }
    }
}

TEST_F(Reading, ConvertedReadingOfEqualLimitsIsAnError)
{
    TMeasureChannel channel = CurrentChannel();
    // The limits are now 4 and 4, a zero span. All three converting calls must throw rather than
    // return false.
    channel.HighSignal = 4;
    QString text;
    double value = 5;
    EXPECT_THROW(ConvertReading(Codes::DeviceFerida, channel, value), TMetrologyError);
    EXPECT_THROW(ReadingText(Codes::DeviceFerida, channel, 5, text), TMetrologyError);
    EXPECT_THROW(ReadingTextUnit(Codes::DeviceFerida, channel, 3, 5, text), TMetrologyError);
    // Raw readings do not convert and need no range.
    channel.View = 1;
    // Once the view is switched to raw, the same channel gives text again.
    EXPECT_TRUE(ReadingText(Codes::DeviceFerida, channel, 5, text));
}

TEST(ReferenceTexts, ColdJunctionAndInstruments)
{
    // Channel 0 is the virtual junction, and any other index is shown one higher: 2 as 3, 255 as
    // 256.
    EXPECT_EQ(TcjChannelText(0), QStringLiteral("виртуальный"));
    EXPECT_EQ(TcjChannelText(2), QStringLiteral("канал 3"));
    EXPECT_EQ(TcjChannelText(255), QStringLiteral("канал 256"));

    // Instruments are named by their database id, not by their place in the list.
    TCalibrator process;
    process.Etalons.resize(2);
    process.Etalons[0].EtrId = 3;
    // The second instrument is found by its id, 17 or 4, not by its index 1. Its padded serial and
    // its name ending in a tab come back trimmed.
    process.Etalons[1].EtcId = 17;
    process.Etalons[1].EtrId = 4;
    process.Etalons[1].Thermocouple.Serial = QStringLiteral("  ТП-17 ");
    process.Etalons[1].Thermistor.Name = QStringLiteral("ЭТС 4\t");
    EXPECT_EQ(EtcSerialText(process, 17), QStringLiteral("ТП-17"));
    EXPECT_EQ(EtrNameText(process, 4), QStringLiteral("ЭТС 4"));
    // No instrument carries id 1, so the result is empty.
    EXPECT_EQ(EtcSerialText(process, 1), QString());
    EXPECT_EQ(EtrNameText(process, 1), QString());
    EXPECT_EQ(EtcSerialText(process, 0), QString());   // id 0: never chosen
    EXPECT_EQ(EtrNameText(process, -1), QString());
}

TEST(ReferenceTexts, ProcessAndPointReferences)
{
    TCalibrator process;
    struct TCase {
        uint8_t Mode;
        const char* Common;
        const char* Point;
    };
    const TCase cases[] = {
        {Codes::EtalonMeasuring, "Канал измерения №4", "Канал измерения №3"},
        {Codes::EtalonGeneration, "Канал генерации", "Канал генерации"},
        {Codes::EtalonVirtual, "Виртуальный", "Виртуальный"},
        {Codes::EtalonPerPoint, "По точкам", ""},
        {9, "", ""},
    };
    // Channel indexes are shown one higher: the common channel 3 as №4 and the point's channel 2
    // as №3. In per-point mode only the common text is filled, and mode 9 gives no text at all.
    process.CommonEtalonChannel = 3;
    process.Points.resize(1);
    process.Points[0].EtalonChannel = 2;
    for (const TCase& c : cases) {
        process.CommonEtalon = c.Mode;
        process.Points[0].EtalonType = c.Mode;
        EXPECT_EQ(CommonEtalonText(process), QString::fromUtf8(c.Common)) << int(c.Mode);
        EXPECT_EQ(PointEtalonText(process, 0), QString::fromUtf8(c.Point)) << int(c.Mode);
    }
    // Point index 1 does not exist in a one-point list, so the text is empty rather than an error.
    EXPECT_EQ(PointEtalonText(process, 1), QString());
}

} // namespace
