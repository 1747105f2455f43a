// The result records of the channels: parameters, set values, the evaluations of the
// three kinds of sensors and the conclusion, as the report templates read them.

#include "evaluation/channel_evaluation.h"
#include "evaluation/missing_inputs.h"
#include "evaluation/point_evaluation.h"
#include "evaluation/result_keys.h"
#include "evaluation/result_tree.h"
#include "charts/deviation_chart.h"
#include "tools/cli/process_transfer.h"
#include "support/process_builder.h"
#include "support/scripted_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

using namespace ResultKey;

namespace {

// Evaluates channel i into a fresh record the way the report preparation does.
struct TEvaluated {
    // The record is held on the heap and owned here, so a TEvaluated can only be moved, not
    // copied. The record's Channel map and its Points maps outlive the call to Evaluate for as
    // long as the TEvaluated does.
    std::unique_ptr<TChannelDataRec> Record = std::make_unique<TChannelDataRec>();
    // Holds the code EvaluateChannel returned. The tests compare it with ChannelPassed,
    // ChannelFailed, ChannelUndetermined or ChannelReadings.
    int Result = 0;
    // Channel() and Point(k) hand out references into the owned record, so they stay valid only
    // while this TEvaluated lives. Point converts k to size_t and indexes Points without a check
    // of its own.
    const TResultMap& Channel() const { return Record->Channel; }
    const TResultMap& Point(int k) const { return Record->Points[size_t(k)]; }
};
// Runs three steps in a fixed order. The parameters are written first, so they precede the
// evaluation's keys in the channel map. WriteConclusion takes the result code from
// EvaluateChannel, so it cannot run before it. The same channel index is passed to all three
// calls.
TEvaluated Evaluate(TCalibrator& process, int channelIndex)
{
    TEvaluated e;
    FillChannelParameters(process, channelIndex, e.Record->Channel);
    e.Result = EvaluateChannel(process, channelIndex, *e.Record);
    WriteConclusion(process, channelIndex, e.Result, e.Record->Channel);
    return e;
}

// Collects each key id from the inclusive ranges whose text key the map contains. For example,
// {{973, 975}, {982, 984}} probes six ids. A range whose first id is above its last probes
// nothing. Overlapping ranges give no duplicates, because the result is a set.
std::set<int> KeyIds(const TResultMap& map, std::initializer_list<std::pair<int, int>> ranges)
{
    std::set<int> ids;
    for (const auto& [first, last] : ranges)
        for (int id = first; id <= last; ++id)
            if (map.Contains(StringText(id)))
                ids.insert(id);
    return ids;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Channel parameters

class ChannelParameters : public EvaluationTest
{
};

// For each signal code, the exact set of key ids FillChannelParameters writes within 920..957 is
// compared. No key outside a case's set may appear, and none of its keys may be missing.
TEST_F(ChannelParameters, KeysPresentBySignal)
{
    // These five keys are shared by every signal except Sig1None. That signal gets only its number
    // and type.
    const std::set<int> common = {ChannelNumber, SignalType, SensorSerial, SignalUnit, SkipCount};
    std::set<int> unified = common;
    // The unified-signal cases add two blocks of ids, 924..929 and 939..950, to the common keys.
    // Resistance adds the wire scheme on top of them.
    for (int id = 924; id <= 929; ++id)
        unified.insert(id);
    for (int id = 939; id <= 950; ++id)
        unified.insert(id);
    std::set<int> resistance = unified;
    resistance.insert(WireScheme);
    std::set<int> rtd = common;
    // A thermometer channel gets the common keys, its type, class and nominal, plus ids 953..957.
    // It does not get the unified blocks.
    rtd.insert({WireScheme, RtdType, RtdClass, RtdNominal, 953, 954, 955, 956, 957});
    std::set<int> rtdWithMake = rtd;
    rtdWithMake.insert(RtdMake);

    struct Case {
        uint8_t Signal;
        uint8_t RtdType;
        std::set<int> Keys;
    };
    // The two Sig1Rtd rows differ only in RtdType. Type 6 adds RtdMake and type 1 does not, so the
    // make key depends on the thermometer type, not only on the signal.
    const Case cases[] = {
        {Codes::Sig1None, 0, {ChannelNumber, SignalType}},
        {Codes::Sig1Current, 0, unified},
        {Codes::Sig1Voltage, 0, unified},
        {Codes::Sig1Resistance, 0, resistance},
        {Codes::Sig1Rtd, 1, rtd},
        {Codes::Sig1Rtd, 6, rtdWithMake},
        {Codes::Sig1Tc, 0, {ChannelNumber, SignalType, SensorSerial, SignalUnit, TcType, TcClass, ColdJunctionChannel, SkipCount}},
        {Codes::Sig1RefTc, 0, {ChannelNumber, SignalType, SensorSerial, SignalUnit, ColdJunctionChannel, EtcSerial, SkipCount}},
        {Codes::Sig1RefRtd, 0, {ChannelNumber, SignalType, SensorSerial, SignalUnit, WireScheme, EtrName, SkipCount}},
    };
    // Each case builds a fresh process, so keys left by an earlier case cannot leak into a later
    // one.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "signal " << int(c.Signal) << " type " << int(c.RtdType));
        auto process = Process(Codes::Verification, Codes::UnifiedInput, Codes::EtalonVirtual);
        // AddChannel returns a reference to the new channel. RtdType is set through it before the
        // parameters are filled.
        AddChannel(*process, c.Signal, {}).RtdType = c.RtdType;
        TResultMap map;
        FillChannelParameters(*process, 0, map);
        // The map is checked only within 920..957, so keys outside that range are not constrained
        // by this test.
        EXPECT_EQ(KeyIds(map, {{920, 957}}), c.Keys);
    }
}

TEST_F(ChannelParameters, ValuesOfAResistanceThermometerChannel)
{
    auto process = Process(Codes::Verification, Codes::Rtd2009, Codes::EtalonVirtual);
    // The five uncertainty components land in five keys, in a crossed order. The fourth value,
    // 0.03, goes to HorizontalDifference and the fifth, 0.01, to VerticalDifference.
    process->General.Uncertainty = {0.02, 0.001, 0.002, 0.03, 0.01};
    // A first channel with no signal is added, so the thermometer is channel index 1.
    // ChannelNumber is then expected as 2, the number counted from one.
    AddChannel(*process, 0, {});
    TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Rtd, {});
    ch.Serial = QStringLiteral("4711");
    ch.RtdType = 6;
    ch.RtdMake = 1;
    ch.RtdClass = 2;
    ch.NominalCode = 3;
    ch.WireScheme = 1;
    ch.SkipCount = 2;
    TResultMap map;
    FillChannelParameters(*process, 1, map);

    // ChannelNumber must be the first entry of the map, because the report reads the entries in
    // order.
    EXPECT_EQ(map.Entries().front().first, StringText(ChannelNumber));
    EXPECT_EQ(At(map, ChannelNumber), TResultValue(int32_t(2)));
    EXPECT_EQ(Text(map, SignalType), QStringLiteral("ТС"));
    EXPECT_EQ(Text(map, SensorSerial), QStringLiteral("4711"));
    EXPECT_EQ(Text(map, SignalUnit), QStringLiteral("°C"));
    // Type 6 is named "Pt 1,3850" with no standard appended.
    EXPECT_EQ(Text(map, RtdType), QStringLiteral("Pt 1,3850"));    // without the standard
    EXPECT_EQ(Text(map, RtdMake), QStringLiteral("Пленочный"));
    EXPECT_EQ(Text(map, RtdClass), QStringLiteral("B"));
    EXPECT_EQ(Text(map, WireScheme), QStringLiteral("4-х проводная"));
    // NominalCode 3 is expected to give a nominal of 200.0, stored as a double.
    EXPECT_EQ(At(map, RtdNominal), TResultValue(200.0));
    EXPECT_EQ(At(map, ThermostatInstability), TResultValue(0.02));
    EXPECT_EQ(At(map, MeterErrorLimit), TResultValue(0.001));
    EXPECT_EQ(At(map, MeterResolution), TResultValue(0.002));
    EXPECT_EQ(At(map, VerticalDifference), TResultValue(0.01));
    EXPECT_EQ(At(map, HorizontalDifference), TResultValue(0.03));
    EXPECT_EQ(At(map, SkipCount), TResultValue(uint8_t(2)));
    // No per-point random-effect key belongs in the channel parameters.
    EXPECT_FALSE(map.Contains(QStringLiteral("Случайные эффекты измерения")));
}

TEST_F(ChannelParameters, ValuesOfUnifiedSignalAndReferenceChannels)
{
    // A current input with its own scale (4..20 mA to 0..1.6 MPa), plus a reference thermocouple,
    // a reference thermometer and a working thermocouple. The last three are channels 1..3.
    auto process = Process(Codes::Verification, Codes::UnifiedInput, Codes::EtalonVirtual);
    // the reference channels name their instruments by database id
    process->Etalons.resize(1);
    // EtcId and EtrId are the ids that the reference channels' EtalonNumber and EtalonRef must
    // match for the serial and the name to be found.
    process->Etalons[0].EtcId = 12;
    process->Etalons[0].EtrId = 30;
    process->Etalons[0].Thermocouple.Serial = QStringLiteral("  ЭТП-12 ");
    process->Etalons[0].Thermistor.Name = QStringLiteral(" 305 ");
    {
        TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Current, {});
        ch.LowSignal = 4.0;
        ch.HighSignal = 20.0;
        ch.LowMeasure = 0.0;
        ch.HighMeasure = 1.6;
        ch.MeasureType = 1;
        ch.Precision = 2;
        ch.Units = QStringLiteral("МПа");
        ch.TransferFunction = 1;
        ch.View = 1;
        ch.MaxError = 0.25;
    }
    TMeasureChannel& referenceTc = AddChannel(*process, Codes::Sig1RefTc, {});
    // TcjChannel 2 is expected to read "канал 3" on the reference thermocouple. On the working
    // thermocouple, 0 reads "виртуальный".
    referenceTc.TcjChannel = 2;
    referenceTc.EtalonNumber = 12;
    AddChannel(*process, Codes::Sig1RefRtd, {}).EtalonRef = 30;
    AddChannel(*process, Codes::Sig1Tc, {}).TcjChannel = 0;

    TResultMap current;
    FillChannelParameters(*process, 0, current);
    // Each value key comes in a family. The base key holds the number, +1 the formatted number, +2
    // the number with its unit, and where written, +3 the decimal count and +4 the unit.
    EXPECT_EQ(At(current, LowSignal), TResultValue(4.0));
    // Signal limits are formatted with four decimals, independent of the channel's Precision of 2.
    EXPECT_EQ(Text(current, LowSignal + 1), QStringLiteral("4.0000"));
    EXPECT_EQ(Text(current, HighSignal + 2), QStringLiteral("20.0000 мА"));
    EXPECT_EQ(Text(current, TransferFunction), QStringLiteral("корневая"));
    EXPECT_EQ(At(current, HighMeasure), TResultValue(1.6));
    // Measure limits use the channel's Precision, so 1.6 becomes "1.60", and +2 appends the
    // channel's own unit "МПа".
    EXPECT_EQ(Text(current, HighMeasure + 1), QStringLiteral("1.60"));
    EXPECT_EQ(Text(current, HighMeasure + 2), QStringLiteral("1.60 МПа"));
    EXPECT_EQ(Text(current, MeasureType), QStringLiteral("другой"));
    EXPECT_EQ(Text(current, MeasureUnits), QStringLiteral("МПа"));
    EXPECT_EQ(At(current, MaxError), TResultValue(0.25));
    EXPECT_EQ(Text(current, View), QStringLiteral("первичный"));

    // a temperature is shown with three decimals in °C
    process->Channels[0].MeasureType = 0;
    TResultMap temperature;
    FillChannelParameters(*process, 0, temperature);
    // For a temperature, three decimals and °C are expected even though Precision is still 2.
    EXPECT_EQ(Text(temperature, LowMeasure + 2), QStringLiteral("0.000 °C"));
    EXPECT_EQ(Text(temperature, MeasureUnits), QStringLiteral("°C"));

    TResultMap refTc, refRtd, tc;
    FillChannelParameters(*process, 1, refTc);
    FillChannelParameters(*process, 2, refRtd);
    FillChannelParameters(*process, 3, tc);
    EXPECT_EQ(Text(refTc, ColdJunctionChannel), QStringLiteral("канал 3"));
    // The certificate's serial is expected trimmed of its surrounding spaces. The same holds for
    // the thermometer's name below.
    EXPECT_EQ(Text(refTc, EtcSerial), QStringLiteral("ЭТП-12"));
    EXPECT_EQ(Text(refRtd, EtrName), QStringLiteral("305"));
    EXPECT_EQ(Text(tc, ColdJunctionChannel), QStringLiteral("виртуальный"));
    // The working thermocouple's TcTypeCode is left at its default and is named "R (ТПП13)".
    EXPECT_EQ(Text(tc, TcType), QStringLiteral("R (ТПП13)"));
}

// With DeviceTornek as the device type, the parameters, the process evaluation and the store are
// all expected to stay empty. Only the first device family produces records.
TEST_F(ChannelParameters, OnlyTheFirstDeviceFamilyHasResults)
{
    auto process = Process(Codes::Verification, Codes::UnifiedInput, Codes::EtalonVirtual);
    process->DeviceType = Codes::DeviceTornek;
    AddChannel(*process, Codes::Sig1Current, {});
    TResultMap map;
    FillChannelParameters(*process, 0, map);
    EXPECT_TRUE(map.IsEmpty());
    auto store = std::make_unique<TChannelDataStore>();
    // EvaluateProcess returns an empty Results vector here, and the store's first channel record
    // is left empty as well.
    EXPECT_TRUE(EvaluateProcess(*process, *store).Results.empty());
    EXPECT_TRUE((*store)[0].Channel.IsEmpty());
}

// ---------------------------------------------------------------------------------------
// Set values of a point

class PointValues : public EvaluationTest
{
};

// FillPointValues formats the set value of point 0 for channel 0. The decimals and the unit depend
// on the signal, the MeasureType and the process-wide ToleranceMode.
TEST_F(PointValues, SetValueTextsByChannelAndToleranceMode)
{
    struct Case {
        uint8_t Signal;
        uint8_t MeasureType;
        uint8_t ToleranceMode;
        int Decimals;
        const char* TextUnit;
        const char* Unit;       // nullptr: not written
    };
    // In these rows a temperature (MeasureType 0) gets three decimals and °C whatever the
    // Precision. MeasureType 1 uses Precision 2 and writes no unit. ToleranceMode 1 switches to
    // three decimals and "%". The reference thermometer signal gets three decimals and no unit.
    const Case cases[] = {
        {Codes::Sig1Rtd, 0, 0, 3, "50.000 °C", "°C"},
        {Codes::Sig1Tc, 0, 0, 3, "50.000 °C", "°C"},
        {Codes::Sig1Current, 0, 0, 3, "50.000 °C", "°C"},
        {Codes::Sig1Current, 1, 0, 2, "50.00", nullptr},
        {Codes::Sig1Rtd, 0, 1, 3, "50.000 %", "%"},
        {Codes::Sig1Current, 1, 1, 3, "50.000 %", "%"},
        {Codes::Sig1RefRtd, 0, 0, 3, "50.000", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "signal " << int(c.Signal) << " measure " << int(c.MeasureType)
                                        << " mode " << int(c.ToleranceMode));
        auto process = Process(Codes::Verification, Codes::UnifiedInput, Codes::EtalonGeneration);
        process->ToleranceMode = c.ToleranceMode;
        AddPoint(*process, 50.0f);
        TMeasureChannel& ch = AddChannel(*process, c.Signal, {});
        ch.MeasureType = c.MeasureType;
        ch.Precision = 2;
        TResultMap map;
        FillPointValues(*process, 0, 0, map);
        EXPECT_EQ(At(map, TargetValue), TResultValue(50.0f));
        // The decimal count is stored as int32_t at +3, separately from the text at +2. A template
        // can then format other values the same way.
        EXPECT_EQ(At(map, TargetValue + 3), TResultValue(int32_t(c.Decimals)));
        EXPECT_EQ(Text(map, TargetValue + 2), QString::fromUtf8(c.TextUnit));
        if (c.Unit)
            EXPECT_EQ(Text(map, TargetValue + 4), QString::fromUtf8(c.Unit));
        else
            EXPECT_FALSE(Has(map, TargetValue + 4));
    }
}

// The reference channel key is typed by mode. A channel reference stores a uint8_t index
// (CommonEtalonChannel 2 reads "№3", a per-point channel 1 reads "№2"). Generation and virtual
// store int32_t 0.
TEST_F(PointValues, ReferenceKeysAndTolerancesByReferenceMode)
{
    struct Case {
        uint8_t CommonEtalon;
        uint8_t EtalonType;
        TResultValue Number;
        const char* Text;
        bool Tolerances;
    };
    // Per-point rows use EtalonType 0 for a measuring channel, 1 for generation and 2 for virtual.
    // These mirror the three common modes above them.
    const Case cases[] = {
        {Codes::EtalonMeasuring, 0, TResultValue(uint8_t(2)), "Канал измерения №3", true},
        {Codes::EtalonGeneration, 0, TResultValue(int32_t(0)), "Канал генерации", true},
        {Codes::EtalonVirtual, 0, TResultValue(int32_t(0)), "Виртуальный", false},
        {Codes::EtalonPerPoint, 0, TResultValue(uint8_t(1)), "Канал измерения №2", true},
        {Codes::EtalonPerPoint, 1, TResultValue(int32_t(0)), "Канал генерации", true},
        {Codes::EtalonPerPoint, 2, TResultValue(int32_t(0)), "Виртуальный", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.CommonEtalon) << " type " << int(c.EtalonType));
        auto process = Process(Codes::Verification, Codes::Rtd1994, c.CommonEtalon);
        // CommonEtalonChannel and the point's EtalonChannel are set to different values, so each
        // row shows which one its mode reads.
        process->CommonEtalonChannel = 2;
        TTemperPointSettings& p = AddPoint(*process, 100.0f);
        p.EtalonType = c.EtalonType;
        p.EtalonChannel = 1;
        p.MaxTargetError = 0.25f;
        p.MaxTravel = 2.0f;
        AddChannel(*process, Codes::Sig1Rtd, {});
        TResultMap map;
        FillPointValues(*process, 0, 0, map);
        EXPECT_EQ(At(map, EtalonChannel), c.Number);
        EXPECT_EQ(Text(map, EtalonChannelText), QString::fromUtf8(c.Text));
        // Ids 1087..1092 hold the tolerance keys. A virtual reference writes none of them, and
        // every other row writes all six.
        const std::set<int> tolerance = KeyIds(map, {{1087, 1092}});
        if (c.Tolerances) {
            EXPECT_EQ(tolerance.size(), 6u);
            EXPECT_EQ(At(map, MaxTargetError), TResultValue(0.25f));
            // MaxTargetError 0.25 is shown with one decimal as "0.3".
            EXPECT_EQ(Text(map, MaxTargetError + 1), QStringLiteral("0.3"));
            EXPECT_EQ(Text(map, MaxTargetError + 2), QStringLiteral("0.3 °C"));
            EXPECT_EQ(At(map, MaxTravel), TResultValue(2.0f));
            EXPECT_EQ(Text(map, MaxTravel + 2), QStringLiteral("2.0 °C/мин"));
        } else {
            EXPECT_TRUE(tolerance.empty());
        }
    }
}

// ---------------------------------------------------------------------------------------
// Resistance thermometers

class RtdEvaluation : public EvaluationTest
{
protected:
    // A Pt 1.3850 (1994) class A thermometer of 100 Ω against a virtual reference.
    static std::unique_ptr<TCalibrator> TwoPoints(uint8_t kind, float second, float r0, float r100)
    {
        // Two points are added, at 0 °C and at `second`. Each point's second argument is given the
        // same value as its set value. R0 and R100 are one reading each. Class code 1 and nominal
        // code 2 give the class A, 100 Ω thermometer named above.
        auto process = Process(Codes::Verification, kind, Codes::EtalonVirtual);
        AddPoint(*process, 0.0f, 0.0f);
        AddPoint(*process, second, second);
        TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Rtd, {{r0}, {r100}});
        ch.RtdType = 1;
        ch.RtdClass = 1;
        ch.NominalCode = 2;
        return process;
    }
};

// Points at exactly 0 and 100 °C in kind Rtd1994 select the two-point method. R0 and W100 are
// judged on the channel map instead of per point.
TEST_F(RtdEvaluation, TwoPointMethodChecksR0AndW100)
{
    auto process = TwoPoints(Codes::Rtd1994, 100.0f, 100.03f, 138.55f);
    const TEvaluated e = Evaluate(*process, 0);
    EXPECT_EQ(e.Result, ChannelPassed);
    const TResultMap& ch = e.Channel();
    // Δ R0 = 100.030 − 100 = 0.030 Ω. That is within the class A limit of 0.060 Ω, so R0 passes.
    EXPECT_EQ(Text(ch, RtdR0 + 2), QStringLiteral("100.030 Ом"));
    EXPECT_EQ(Text(ch, RtdDeltaR0 + 1), QStringLiteral("0.030"));
    EXPECT_EQ(Text(ch, RtdR0Tolerance + 2), QStringLiteral("0.060 Ом"));   // 0.06 % of 100 Ω
    EXPECT_EQ(Text(ch, RtdDeltaR100 + 1), QStringLiteral("0.000"));
    EXPECT_EQ(Text(ch, RtdR100 + 1), QStringLiteral("138.550"));
    // W100 = R100 / R0 = 138.55 / 100.03 ≈ 1.385084. The text at +1 rounds this to five decimals.
    EXPECT_NEAR(At(ch, RtdW100).ToDouble(), 138.55 / 100.03, 1e-6);
    EXPECT_EQ(Text(ch, RtdW100 + 1), QStringLiteral("1.38508"));
    // W100 has no unit, so its +2 text ends in the separating space followed by an empty unit.
    EXPECT_EQ(Text(ch, RtdW100 + 2), QStringLiteral("1.38508 "));
    // 1.38508 is not below the minimum 1.3845, so W100 passes as well.
    EXPECT_EQ(Text(ch, RtdW100Min + 1), QStringLiteral("1.3845"));
    EXPECT_EQ(At(ch, Conclusion), TResultValue(true));
    EXPECT_EQ(Text(ch, ConclusionText), QStringLiteral("Годен"));
    // With the two-point method, the points carry their resistance but neither a deviation nor a
    // verdict of their own.
    for (int k : {0, 1}) {
        EXPECT_EQ(Text(e.Point(k), RtdResistance + 2), k == 0 ? QStringLiteral("100.030 Ом") : QStringLiteral("138.550 Ом"));
        EXPECT_FALSE(Has(e.Point(k), RtdDeltaT));
        EXPECT_FALSE(Has(e.Point(k), Conclusion));
    }
}

TEST_F(RtdEvaluation, TwoPointVerdicts)
{
    struct Case {
        float R0;
        float R100;
        uint8_t Class;
        int Result;
    };
    // The verdict needs both checks. A failing R0 or a failing W100 fails the channel. Class B
    // widens both limits. A class without a W100 minimum leaves the channel undetermined rather
    // than failed.
    const Case cases[] = {
        {100.07f, 138.60f, 1, ChannelFailed},       // ΔR0 0.07 Ω above 0.06 Ω
        {100.00f, 138.40f, 1, ChannelFailed},       // W100 1.3840 below 1.3845
        {100.05f, 138.50f, 2, ChannelPassed},       // class B: 0.12 %, W100 1.3843 ≥ 1.384
        {100.00f, 138.50f, 0, ChannelUndetermined}, // class AA has no W100 minimum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.R0 << " " << c.R100 << " class " << int(c.Class));
        auto process = TwoPoints(Codes::Rtd1994, 100.0f, c.R0, c.R100);
        process->Channels[0].RtdClass = c.Class;
        const TEvaluated e = Evaluate(*process, 0);
        EXPECT_EQ(e.Result, c.Result);
        // An undetermined channel still writes the W100 minimum key with an empty value and "?"
        // texts. It writes no conclusion at all.
        if (c.Result == ChannelUndetermined) {
            EXPECT_TRUE(At(e.Channel(), RtdW100Min).IsEmpty());
            EXPECT_TRUE(Has(e.Channel(), RtdW100Min));
            EXPECT_EQ(Text(e.Channel(), RtdW100Min + 1), QStringLiteral("?"));
            EXPECT_EQ(Text(e.Channel(), RtdW100Min + 2), QStringLiteral("?"));
            EXPECT_FALSE(Has(e.Channel(), Conclusion));
            EXPECT_FALSE(Has(e.Channel(), ConclusionText));
        }
    }
}

// Any set value other than exactly 100 °C drops the two-point method. Each point is then judged by
// its temperature deviation against the class tolerance.
TEST_F(RtdEvaluation, GeneralMethodUnlessExactlyZeroAndHundredInKind3)
{
    // 99.9 °C is no two-point check: each point is judged by its deviation
    auto process = TwoPoints(Codes::Rtd1994, 99.9f, 100.03f, 138.51f);
    const TEvaluated e = Evaluate(*process, 0);
    // No R0 key is written when the two-point method is not used.
    EXPECT_FALSE(Has(e.Channel(), RtdR0));
    for (int k : {0, 1}) {
        EXPECT_TRUE(Has(e.Point(k), RtdDeltaT));
        EXPECT_TRUE(Has(e.Point(k), Conclusion));
        // A point writes a boolean Conclusion but no ConclusionText. Texts are expected on the
        // channel map for thermometers.
        EXPECT_FALSE(Has(e.Point(k), ConclusionText));
    }
    // ΔT at 0 °C: 0.03 Ω / 0.39083 Ω/°C = 0.077 °C less the −0.015 °C the inverse
    // polynomial of this type gives at W = 1; class A allows 0.15 °C
    EXPECT_EQ(Text(e.Point(0), RtdDeltaT + 2), QStringLiteral("0.062 °C"));
    EXPECT_EQ(Text(e.Point(0), RtdTolerance + 1), QStringLiteral("0.150"));
    EXPECT_EQ(At(e.Point(0), Conclusion), TResultValue(true));
    EXPECT_EQ(Text(e.Point(0), RtdRefTemperature + 2), QStringLiteral("0.000 °C"));
    // The point's keys are gathered in their stored order. The protocol's columns read them left
    // to right, so the reference temperature must precede ΔT, ΔT must precede the tolerance, and
    // Conclusion must come last.
    const QStringList order = [&] {
        QStringList keys;
        for (const auto& [key, value] : e.Point(0).Entries())
            keys << key;
        return keys;
    }();
    EXPECT_LT(order.indexOf(StringText(RtdRefTemperature)), order.indexOf(StringText(RtdDeltaT)));
    EXPECT_LT(order.indexOf(StringText(RtdDeltaT)), order.indexOf(StringText(RtdTolerance)));
    EXPECT_EQ(order.last(), StringText(Conclusion));
}

// Kind Rtd2009 computes an uncertainty budget per point. The deviation is widened by U divided by
// the sensitivity in both directions before it is compared with the tolerance.
TEST_F(RtdEvaluation, Kind4WidensTheDeviationByTheExpandedUncertainty)
{
    // Pt 1.3850 (2009), 100 Ω, class A at 0 °C with only the thermostat's 0.02 °C:
    // U = 0.00903 Ω, U/S = 0.0231 °C
    auto process = Process(Codes::Verification, Codes::Rtd2009, Codes::EtalonVirtual);
    // Only the thermostat component is nonzero. Zeroing both random effects at each point keeps U
    // down to that single contribution.
    process->General.Uncertainty = {0.02, 0.0, 0.0, 0.0, 0.0};
    for (float t : {0.0f, 100.0f}) {
        TTemperPointSettings& p = AddPoint(*process, t, t);
        p.SluchEffRtd = 0.0;
        p.SluchEffThermo = 0.0;
    }
    TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Rtd, {{100.0f}, {138.5055f}});
    ch.RtdType = 6;
    ch.RtdClass = 1;
    ch.NominalCode = 2;
    const TEvaluated e = Evaluate(*process, 0);
    EXPECT_EQ(e.Result, ChannelPassed);
    const TResultMap& p0 = e.Point(0);
    // The budget texts show three decimals: U 0.009 Ω, Rnsh 100.000, and ΔT ± 0.023 °C (0.00903 /
    // 0.39083).
    EXPECT_EQ(Text(p0, BudgetU), QStringLiteral("0.009"));
    EXPECT_EQ(Text(p0, BudgetRnsh), QStringLiteral("100.000"));
    EXPECT_EQ(Text(p0, BudgetDeltaTUp), QStringLiteral("0.023"));
    EXPECT_EQ(Text(p0, BudgetDeltaTDown), QStringLiteral("-0.023"));
    EXPECT_EQ(Text(p0, RtdTolerance + 1), QStringLiteral("0.150"));
    EXPECT_EQ(At(p0, Conclusion), TResultValue(true));
    EXPECT_FALSE(Has(e.Channel(), RtdR0));      // kind 4 never uses the two-point check

    // the record keeps the budget of every point with full precision
    const auto& b0 = e.Record->Budgets[0];
    const auto& b1 = e.Record->Budgets[1];
    ASSERT_TRUE(b0 && b1);
    EXPECT_FALSE(e.Record->Budgets[2]);
    EXPECT_NEAR(b0->U, 0.0090258, 1e-6);
    // U at 100 °C, 0.0087591 Ω, differs from U at 0 °C. The budget therefore depends on the
    // point's reading, here 138.5055 Ω, which is also stored as Rnsh.
    EXPECT_NEAR(b1->U, 0.0087591, 1e-6);
    EXPECT_NEAR(b1->Rnsh, 138.5055, 1e-3);
    EXPECT_NEAR(b0->DeltaTUp, 0.023094, 1e-5);
    EXPECT_NEAR(b0->DeltaTDown, -0.023094, 1e-5);
}

// ΔT = 0.0547 / 0.39083 ≈ 0.140 °C. Adding U/S ≈ 0.023 gives about 0.163 °C, above the class A
// limit of 0.150 °C. The point fails, and with it the channel.
TEST_F(RtdEvaluation, Kind4UncertaintyCanFailAPointWhoseDeviationPasses)
{
    // ΔT = 0.14 °C is within 0.15 °C, but ΔT + U/S is not
    auto process = Process(Codes::Verification, Codes::Rtd2009, Codes::EtalonVirtual);
    process->General.Uncertainty = {0.02, 0.0, 0.0, 0.0, 0.0};
    AddPoint(*process, 0.0f, 0.0f);
    TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Rtd, {{100.0547f}});
    ch.RtdType = 6;
    ch.RtdClass = 1;
    ch.NominalCode = 2;
    const TEvaluated e = Evaluate(*process, 0);
    EXPECT_EQ(Text(e.Point(0), RtdDeltaT + 1), QStringLiteral("0.140"));
    EXPECT_EQ(At(e.Point(0), Conclusion), TResultValue(false));
    EXPECT_EQ(e.Result, ChannelFailed);
}

// TwoPoints sets RtdType 1. In kind Rtd2009 that type has no characteristic, so every point gets a
// reason and none of its evaluation keys.
TEST_F(RtdEvaluation, Kind4ThermometerOfA1994TypeIsNotEvaluatedAndTheCauseNamed)
{
    auto process = TwoPoints(Codes::Rtd2009, 100.0f, 100.03f, 138.55f);     // type 1: no 2009 sensitivity
    const TEvaluated e = Evaluate(*process, 0);
    EXPECT_EQ(e.Result, ChannelUndetermined);
    for (int k : {0, 1}) {
        EXPECT_TRUE(Text(e.Point(k), Reason).endsWith(QStringLiteral("выберите тип по ГОСТ 6651-2009")));
        // The four ranges cover the budget, deviation, resistance and conclusion keys that a 2009
        // point would carry. All of them must be absent.
        EXPECT_EQ(KeyIds(e.Point(k), {{1166, 1169}, {1050, 1055}, {900, 901}, {1010, 1018}}), std::set<int>{});
    }
}

// Five points each choose a different per-point reference. Channel 0 is the thermometer under
// test, and channels 1..4 are the references. A reference sample of `none` marks a point where
// that channel is not the reference.
TEST_F(RtdEvaluation, ReferenceTemperatureByReferenceChannel)
{
    // Per-point references: a reference thermometer, a working thermometer (its own type
    // and R0), a working thermocouple (its own type and cold junction), the generation
    // channel, and a current channel, which gives no temperature.
    auto process = Process(Codes::Verification, Codes::Rtd1994, Codes::EtalonPerPoint);
    struct TRef {
        uint8_t Type;
        uint8_t Channel;
    };
    // A type of 0 with channel n refers to channel n. A type of 1 refers to the generation
    // channel, whose reference temperature is the set value.
    for (const TRef& r : {TRef{0, 1}, TRef{0, 2}, TRef{0, 3}, TRef{1, 0}, TRef{0, 4}}) {
        TTemperPointSettings& p = AddPoint(*process, 50.0f);
        p.EtalonType = r.Type;
        p.EtalonChannel = r.Channel;
    }
    TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Rtd, {{100.0f}, {100.0f}, {100.0f}, {100.0f}, {100.0f}});
    ch.RtdType = 1;
    ch.NominalCode = 2;
    ch.RtdClass = 2;
    const std::vector<float> none{0.0f};
    // A reading equal to the certificate's Rttw coefficient, 25.5, is a resistance ratio of one.
    // That gives 0.010 °C, the triple point of water, at point 0.
    AddChannel(*process, Codes::Sig1RefRtd, {{25.5f}, none, none, none, none}).EtalonRef = 12;
    TMeasureChannel& thermometer = AddChannel(*process, Codes::Sig1Rtd, {none, {119.397f}, none, none, none});
    thermometer.RtdType = 1;        // Pt 1,3850, 100 Ω: 119.397 Ω at 50 °C
    thermometer.NominalCode = 2;
    // type K: 1.225 mV with the cold junction at 20 °C (0.798 mV) is 50 °C (2.023 mV)
    AddChannel(*process, Codes::Sig1Tc, {none, none, {0.001225f}, none, none}, 20.0f).TcTypeCode = 4;
    AddChannel(*process, Codes::Sig1Current, {none, none, none, none, {12.0f}});
    process->Etalons.resize(1);
    process->Etalons[0].EtrId = 12;
    process->Etalons[0].Thermistor.Coeffs[CoeffRttw] = 25.5;     // R = Rттв: the triple point of water

    const TEvaluated e = Evaluate(*process, 0);
    // The reference temperatures follow: 0.010 °C from the reference thermometer, about 50 °C from
    // the working thermometer (within 0.01) and about 50 °C from the thermocouple (within 0.05),
    // then exactly the set value from generation.
    EXPECT_EQ(Text(e.Point(0), RtdRefTemperature + 1), QStringLiteral("0.010"));
    EXPECT_NEAR(At(e.Point(1), RtdRefTemperature).ToDouble(), 50.0, 0.01);
    EXPECT_NEAR(At(e.Point(2), RtdRefTemperature).ToDouble(), 50.0, 0.05);
    EXPECT_EQ(Text(e.Point(3), RtdRefTemperature + 1), QStringLiteral("50.000"));
    // The current channel gives no temperature. Its point gets only the reason and no reference
    // temperature, and that one point makes the channel undetermined.
    EXPECT_FALSE(Has(e.Point(4), RtdRefTemperature));
    EXPECT_FALSE(Has(e.Point(4), Conclusion));
    EXPECT_EQ(Text(e.Point(4), Reason), QStringLiteral("эталонный канал 5 не дает температуры"));
    EXPECT_EQ(e.Result, ChannelUndetermined);

    // the pass sees it before anything is evaluated, and a working sensor without a type
    process->Channels[2].RtdType = 255;
    QStringList texts;
    for (const TInputGap& gap : ProcessInputGaps(*process))
        texts << gap.ListText();
    // The joined list is printed on failure, so a missing text can be seen among those found.
    EXPECT_TRUE(texts.contains(QStringLiteral("эталонный канал 5 не дает температуры"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("не задан тип датчика эталонного канала 3"))) << texts.join('|').toStdString();
}

// With ArchiveSource 1 the samples are read as temperatures. With a virtual reference the set
// value of 50 °C is the reference, not the point's ReferenceValue of 7.
TEST_F(RtdEvaluation, ArchiveSamplesAreTemperaturesAndAVirtualReferenceIsTheSetValue)
{
    auto process = Process(Codes::Verification, Codes::Rtd1994, Codes::EtalonVirtual);
    process->ArchiveSource = 1;
    AddPoint(*process, 50.0f, 7.0f);
    TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Rtd, {{50.1f, 50.3f}});
    ch.RtdType = 1;
    ch.RtdClass = 2;
    ch.NominalCode = 2;
    const TEvaluated e = Evaluate(*process, 0);
    // After Evaluate, ReferenceValue still holds 7. The virtual reference is used only inside the
    // result record.
    EXPECT_FLOAT_EQ(process->Points[0].ReferenceValue, 7.0f);     // the evaluation writes nothing back
    EXPECT_EQ(Text(e.Point(0), RtdRefTemperature + 1), QStringLiteral("50.000"));
    // The two samples average (50.1 + 50.3) / 2 = 50.2 °C. ΔT is 50.2 − 50.0 = 0.200 °C, within
    // class B.
    EXPECT_EQ(Text(e.Point(0), RtdTemperature + 1), QStringLiteral("50.200"));
    EXPECT_EQ(Text(e.Point(0), RtdDeltaT + 1), QStringLiteral("0.200"));
    EXPECT_EQ(Text(e.Point(0), RtdResistance + 1), QStringLiteral("119.474"));   // 100·W(50.2 °C)
}

// ---------------------------------------------------------------------------------------
// Thermocouples

class TcEvaluation : public EvaluationTest
{
protected:
    // Type K, tolerance class 2 (code 1), one point at 100 °C.
    static std::unique_ptr<TCalibrator> KAt100(uint8_t commonEtalon, float volts, float coldJunction)
    {
        // One point at 100 °C. The single reading is passed as volts, and coldJunction is the
        // channel's cold-junction temperature. Type code 4 is K and class code 1 is class 2, as
        // the comment above names them.
        auto process = Process(Codes::Verification, Codes::Thermocouple, commonEtalon);
        AddPoint(*process, 100.0f, 100.0f);
        TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Tc, {{volts}}, coldJunction);
        ch.TcTypeCode = 4;
        ch.TcClass = 1;
        return process;
    }
};

TEST_F(TcEvaluation, GenerationChannelReference)
{
    // 0.004096 V is 4.096 mV. With a 0 °C junction this equals the nominal EMF at 100 °C, so ΔE is
    // 0.000 and the channel passes within 2.5 °C.
    auto process = KAt100(Codes::EtalonGeneration, 0.004096f, 0.0f);
    const TEvaluated e = Evaluate(*process, 0);
    const TResultMap& p = e.Point(0);
    EXPECT_EQ(e.Result, ChannelPassed);
    EXPECT_EQ(Text(p, TcEmf + 2), QStringLiteral("4.096 мВ"));
    // With a generation reference, the reference EMF is the nominal EMF of the set temperature,
    // and its reduced form is 0.000 mV.
    EXPECT_EQ(Text(p, TcRefEmf + 1), QStringLiteral("4.096"));          // nominal EMF of the set temperature
    EXPECT_EQ(Text(p, TcReducedRefEmf + 1), QStringLiteral("0.000"));
    EXPECT_EQ(Text(p, TcRefTemperature + 2), QStringLiteral("100.000 °C"));
    EXPECT_EQ(Text(p, TcNominalEmf + 1), QStringLiteral("4.096"));
    EXPECT_EQ(Text(p, TcDeltaE + 1), QStringLiteral("0.000"));
    EXPECT_NEAR(At(p, TcTemperature).ToDouble(), 100.0, 0.05);
    EXPECT_EQ(Text(p, TcTolerance + 2), QStringLiteral("2.500 °C"));
    EXPECT_EQ(At(p, Conclusion), TResultValue(true));
    EXPECT_EQ(Text(p, ConclusionText), QStringLiteral("Годен"));
    // the keys in the order of the protocol's columns
    QStringList keys;
    for (const auto& [key, value] : p.Entries())
        keys << key;
    // Ten consecutive ids, 970..979, must follow TcEmf in this order. The first is located by the
    // TcEmf key itself.
    const int first = int(keys.indexOf(StringText(TcEmf)));
    const QStringList expected = {StringText(970), StringText(971), StringText(972), StringText(973), StringText(974),
                                  StringText(975), StringText(976), StringText(977), StringText(978), StringText(979)};
    EXPECT_EQ(keys.mid(first, expected.size()), expected);
}

TEST_F(TcEvaluation, ColdJunctionIsAddedBeforeTheConversion)
{
    // K at 20 °C is 0.798 mV: the reduced EMF 4.894 mV is 119.4 °C, far beyond 2.5 °C
    auto process = KAt100(Codes::EtalonGeneration, 0.004096f, 20.0f);
    const TEvaluated e = Evaluate(*process, 0);
    EXPECT_EQ(Text(e.Point(0), TcColdJunction + 1), QStringLiteral("20.000"));
    EXPECT_EQ(Text(e.Point(0), TcReducedEmf + 1), QStringLiteral("4.894"));
    EXPECT_EQ(Text(e.Point(0), TcDeltaE + 1), QStringLiteral("0.798"));
    EXPECT_EQ(Text(e.Point(0), ConclusionText), QStringLiteral("Не годен"));
    EXPECT_EQ(e.Result, ChannelFailed);
}

TEST_F(TcEvaluation, ReferenceThermocoupleChannel)
{
    // type S with a one-point certificate (9.587 mV at 1000 °C); the reference reads
    // 9.600 mV: 1000 + 0.013 / 0.0115 = 1001.130 °C
    auto process = Process(Codes::Verification, Codes::Thermocouple, Codes::EtalonMeasuring);
    AddPoint(*process, 1000.0f).EtalonChannel = 1;
    TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Tc, {{0.0096f}});
    ch.TcTypeCode = 1;
    ch.TcClass = 0;
    // the channel names its certificate by database id, not by its place in the list
    AddChannel(*process, Codes::Sig1RefTc, {{0.0096f}}).EtalonNumber = 5;
    process->Etalons.resize(2);
    process->Etalons[1].EtcId = 5;
    TRefThermocoupleCertRec& cert = process->Etalons[1].Thermocouple;
    cert.Type = 1;
    cert.PointCount = 1;
    cert.Table[0] = {9.587f, 1000.0f};

    const TEvaluated e = Evaluate(*process, 0);
    const TResultMap& p = e.Point(0);
    EXPECT_EQ(Text(p, TcRefEmf + 1), QStringLiteral("9.600"));
    EXPECT_EQ(Text(p, TcReducedRefEmf + 1), QStringLiteral("9.600"));
    // The working thermocouple reads the same 9.600 mV, so its temperature is close to the
    // reference's 1001.130 °C. |ΔT| is below 0.1 within the class-1 tolerance of 1 °C.
    EXPECT_EQ(Text(p, TcRefTemperature + 1), QStringLiteral("1001.130"));
    EXPECT_EQ(Text(p, TcTolerance + 1), QStringLiteral("1.000"));
    EXPECT_LT(std::fabs(At(p, TcDeltaT).ToDouble()), 0.1);
    EXPECT_EQ(e.Result, ChannelPassed);
}

// A second working type K channel serves as the reference. Its own EMF and converted temperature
// are reported, not the set value of 95 °C.
TEST_F(TcEvaluation, AWorkingThermocoupleAsReferenceGivesItsOwnTemperatureAndEmf)
{
    // the reference channel is a type K thermocouple reading 4.096 mV at a 0 °C junction;
    // the point is set at 95 °C, so a stale or set value would show
    auto process = KAt100(Codes::EtalonMeasuring, 0.004096f, 0.0f);
    process->Points[0].TargetValue = 95.0f;
    process->Points[0].EtalonChannel = 1;
    AddChannel(*process, Codes::Sig1Tc, {{0.004096f}}).TcTypeCode = 4;
    const TEvaluated e = Evaluate(*process, 0);
    EXPECT_EQ(Text(e.Point(0), TcRefEmf + 1), QStringLiteral("4.096"));
    EXPECT_NEAR(At(e.Point(0), TcRefTemperature).ToDouble(), 100.0, 0.05);
    EXPECT_EQ(e.Result, ChannelPassed);
    // beyond its inverse function the reference decides nothing
    process->Channels[1].Measures[0].Samples[0].Value = -0.0062f;
    const TEvaluated beyond = Evaluate(*process, 0);
    EXPECT_EQ(beyond.Result, ChannelUndetermined);
    EXPECT_EQ(Text(beyond.Point(0), Reason), QStringLiteral("ЭДС вне диапазона обратной функции термопары в точке 1"));
}

// A virtual reference and a reference thermometer give a temperature but no EMF. The reference EMF
// keys 973..975 and 982..984 must therefore be absent, while the reference temperature stays.
TEST_F(TcEvaluation, ReferencesWithoutEmfWriteNoReferenceEmf)
{
    auto virtualRef = KAt100(Codes::EtalonVirtual, 0.004096f, 0.0f);
    auto thermometerRef = KAt100(Codes::EtalonMeasuring, 0.004096f, 0.0f);
    thermometerRef->Points[0].EtalonChannel = 1;
    AddChannel(*thermometerRef, Codes::Sig1RefRtd, {{25.5f}}).EtalonRef = 3;
    thermometerRef->Etalons.resize(1);
    thermometerRef->Etalons[0].EtrId = 3;
    thermometerRef->Etalons[0].Thermistor.Coeffs[CoeffRttw] = 25.5;
    for (TCalibrator* process : {virtualRef.get(), thermometerRef.get()}) {
        const TEvaluated e = Evaluate(*process, 0);
        EXPECT_TRUE(Has(e.Point(0), TcEmf));
        // The measured EMF is still written, because it comes from the channel under test, not
        // from its reference.
        EXPECT_EQ(KeyIds(e.Point(0), {{973, 975}, {982, 984}}), std::set<int>{});
        EXPECT_TRUE(Has(e.Point(0), TcRefTemperature));
    }
}

// In archive mode the sample 102.5 is a temperature. The cold junction is reported as 0.000 °C and
// the reduced EMF equals the EMF. ΔT = 2.5 °C equals the class-2 limit, and equality passes.
TEST_F(TcEvaluation, ArchivePointAtExactlyThePermissibleDeviationPasses)
{
    // archive samples are temperatures: ΔT = 102.5 − 100 = 2.5 °C, the class-2 limit
    auto process = KAt100(Codes::EtalonGeneration, 102.5f, 30.0f);
    process->ArchiveSource = 1;
    const TEvaluated e = Evaluate(*process, 0);
    const TResultMap& p = e.Point(0);
    EXPECT_EQ(Text(p, TcColdJunction + 1), QStringLiteral("0.000"));
    EXPECT_EQ(At(p, TcReducedEmf), At(p, TcEmf));
    EXPECT_EQ(Text(p, TcDeltaT + 1), QStringLiteral("2.500"));
    EXPECT_EQ(Text(p, ConclusionText), QStringLiteral("Годен"));
    EXPECT_EQ(e.Result, ChannelPassed);
}

// At 1400 °C class 1 of type K has no tolerance. The tolerance key is written empty with "?"
// texts, and no conclusion appears on the point or the channel.
TEST_F(TcEvaluation, UndefinedPermissibleDeviationLeavesTheChannelUndetermined)
{
    // class 1 of type K ends at 1300 °C
    auto process = Process(Codes::Verification, Codes::Thermocouple, Codes::EtalonGeneration);
    process->ArchiveSource = 1;
    AddPoint(*process, 1400.0f);
    TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Tc, {{1400.0f}});
    ch.TcTypeCode = 4;
    ch.TcClass = 0;
    const TEvaluated e = Evaluate(*process, 0);
    EXPECT_EQ(e.Result, ChannelUndetermined);
    EXPECT_TRUE(Has(e.Point(0), TcTolerance));
    EXPECT_TRUE(At(e.Point(0), TcTolerance).IsEmpty());
    EXPECT_EQ(Text(e.Point(0), TcTolerance + 1), QStringLiteral("?"));
    EXPECT_EQ(Text(e.Point(0), TcTolerance + 2), QStringLiteral("?"));
    EXPECT_FALSE(Has(e.Point(0), Conclusion));
    EXPECT_FALSE(Has(e.Channel(), Conclusion));
}

// ---------------------------------------------------------------------------------------
// Unified signals

class SignalEvaluation : public EvaluationTest
{
};

// The points go 0, 50, 100, 50, 0 °C. Channel 0 has two samples at 50 °C averaging 12.0 mA.
// Channel 1 repeats the readings on a wider scale, so only the full-scale reading differs in what
// it shows.
TEST_F(SignalEvaluation, FivePointsUpAndDownWithVariation)
{
    auto process = Process(Codes::Verification, Codes::UnifiedInput, Codes::EtalonVirtual);
    for (float t : {0.0f, 50.0f, 100.0f, 50.0f, 0.0f})
        AddPoint(*process, t);
    SetTransmitter(AddChannel(*process, Codes::Sig1Current, {{4.0f}, {11.9f, 12.1f}, {20.0f}, {12.08f}, {3.92f}}));
    // the same readings on a 0-3000 °C scale: 20 mA shows 3000 °C, an overload
    SetTransmitter(AddChannel(*process, Codes::Sig1Current, {{4.0f}, {12.0f}, {20.0f}, {12.08f}, {3.92f}}), 3000.0);

    const TEvaluated e = Evaluate(*process, 0);
    EXPECT_EQ(e.Result, ChannelPassed);
    // only the second half (points 2, 3, 4) faces a mirror; point 2 faces itself
    EXPECT_FALSE(Has(e.Point(0), Variation));
    EXPECT_FALSE(Has(e.Point(1), Variation));
    EXPECT_EQ(Text(e.Point(2), Variation + 2), QStringLiteral("0.00 %"));
    // Point 3 against point 1 gives |12.08 − 12.0| / 16 · 100 = 0.50 %, and point 4 against point
    // 0 gives |3.92 − 4.0| / 16 · 100 = 0.50 %.
    EXPECT_EQ(Text(e.Point(3), Variation + 1), QStringLiteral("0.50"));
    EXPECT_EQ(Text(e.Point(4), Variation + 1), QStringLiteral("0.50"));
    // error = (measured − expected) in % of 16 mA; 0.5 % is still within the limit
    EXPECT_EQ(Text(e.Point(3), Error + 2), QStringLiteral("0.50 %"));
    // The error keeps its sign: (3.92 − 4.0) / 16 · 100 = −0.50 %.
    EXPECT_EQ(Text(e.Point(4), Error + 1), QStringLiteral("-0.50"));
    EXPECT_EQ(Text(e.Point(3), ConclusionText), QStringLiteral("Годен"));

    const TResultMap& p1 = e.Point(1);
    // A virtual reference yields the set value, 50.0 as a double, with three decimals and °C, the
    // same form the converted signal uses.
    EXPECT_EQ(At(p1, Reference), TResultValue(50.0));
    EXPECT_EQ(Text(p1, Reference + 1), QStringLiteral("50.000"));
    EXPECT_EQ(Text(p1, Reference + 2), QStringLiteral("50.000 °C"));
    EXPECT_EQ(At(p1, Reference + 3), TResultValue(int32_t(3)));
    EXPECT_EQ(Text(p1, Reference + 4), QStringLiteral("°C"));
    EXPECT_EQ(At(p1, Signal), TResultValue(50.0));
    EXPECT_EQ(At(p1, Signal + 3), TResultValue(int32_t(3)));
    EXPECT_EQ(Text(p1, Signal + 4), QStringLiteral("°C"));
    EXPECT_EQ(Text(p1, Signal + 1), QStringLiteral("50.000"));
    EXPECT_EQ(Text(p1, Signal + 2), QStringLiteral("50.000 °C"));

    // On the 0..3000 °C scale, 20 mA shows 3000 °C. The Signal key is written empty, its texts
    // read "Перегрузка", no decimal count is written, and the channel fails.
    const TEvaluated overload = Evaluate(*process, 1);
    const TResultMap& p2 = overload.Point(2);
    EXPECT_TRUE(Has(p2, Signal));
    EXPECT_TRUE(At(p2, Signal).IsEmpty());
    EXPECT_FALSE(Has(p2, Signal + 3));
    EXPECT_EQ(Text(p2, Signal + 1), QStringLiteral("Перегрузка"));
    EXPECT_EQ(Text(p2, Signal + 2), QStringLiteral("Перегрузка"));
    EXPECT_TRUE(Has(p2, Error));        // the error still comes from the raw mean
    EXPECT_EQ(overload.Result, ChannelFailed);
}

// IsUpAndDownRun is expected false for a monotonic series and true once the set values come back
// down. Variation is written only when it is true.
TEST_F(SignalEvaluation, PointsThatAreNotRunsHaveNoVariation)
{
    // five points going up, as an archive record holds them: one run, nothing to pair
    auto process = Process(Codes::Verification, Codes::UnifiedInput, Codes::EtalonVirtual);
    for (float t : {0.0f, 25.0f, 50.0f, 75.0f, 100.0f})
        AddPoint(*process, t);
    SetTransmitter(AddChannel(*process, Codes::Sig1Current, {{4.0f}, {8.0f}, {12.0f}, {16.0f}, {20.0f}}));
    EXPECT_FALSE(IsUpAndDownRun(*process));
    const TEvaluated e = Evaluate(*process, 0);
    EXPECT_EQ(e.Result, ChannelPassed);
    for (int k = 0; k < 5; ++k)
        EXPECT_FALSE(Has(e.Point(k), Variation)) << k;
    // the same set values coming back down are runs
    process->Points[3].TargetValue = 25.0f;
    process->Points[4].TargetValue = 0.0f;
    EXPECT_TRUE(IsUpAndDownRun(*process));
    EXPECT_TRUE(Has(Evaluate(*process, 0).Point(4), Variation));
}

TEST_F(SignalEvaluation, ShownReadingFollowsTheView)
{
    struct Case {
        uint8_t View;
        double Signal;
        int Decimals;
        const char* Unit;
        const char* TextUnit;
    };
    // View 0 shows the converted temperature with three decimals and °C. View 1 shows the raw
    // current with four decimals and mA. The same 12 mA reading is used in both rows.
    const Case cases[] = {
        {0, 50.0, 3, "°C", "50.000 °C"},
        {1, 12.0, 4, "мА", "12.0000 мА"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.View));
        auto process = Process(Codes::Verification, Codes::UnifiedInput, Codes::EtalonVirtual);
        AddPoint(*process, 50.0f);
        TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Current, {{12.0f}});
        SetTransmitter(ch);
        ch.View = c.View;
        const TEvaluated e = Evaluate(*process, 0);
        EXPECT_EQ(At(e.Point(0), Signal), TResultValue(c.Signal));
        EXPECT_EQ(At(e.Point(0), Signal + 3), TResultValue(int32_t(c.Decimals)));
        EXPECT_EQ(Text(e.Point(0), Signal + 4), QString::fromUtf8(c.Unit));
        EXPECT_EQ(Text(e.Point(0), Signal + 2), QString::fromUtf8(c.TextUnit));
    }
}

TEST_F(SignalEvaluation, ErrorExactlyAtThePermissibleErrorPasses)
{
    // 12.5 mA where 12 mA is expected: −0.5 · 100 / 16 = −3.125 %
    for (const auto& [maxError, result] : {std::pair{3.125, ChannelPassed}, std::pair{3.12, ChannelFailed}}) {
        // The error is (12.5 − 12) · 100 / 16 = 3.125 %. A MaxError of exactly 3.125 passes and
        // 3.12 fails, so the comparison allows equality.
        auto process = Process(Codes::Verification, Codes::UnifiedInput, Codes::EtalonGeneration);
        AddPoint(*process, 50.0f);
        TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Current, {{12.5f}});
        SetTransmitter(ch);
        ch.MaxError = maxError;
        EXPECT_EQ(Evaluate(*process, 0).Result, result) << maxError;
    }
}

// The reference channel's mean of 50.0 is taken as the reference as it is, not converted again.
// With View 1 the signal text takes the reference's Precision of 2.
TEST_F(SignalEvaluation, MeasuringReferenceUsesItsRawMeanAndPrecision)
{
    auto process = Process(Codes::Verification, Codes::UnifiedInput, Codes::EtalonMeasuring);
    AddPoint(*process, 40.0f).EtalonChannel = 1;
    TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Current, {{12.0f}});
    SetTransmitter(ch);
    ch.View = 1;
    TMeasureChannel& reference = AddChannel(*process, Codes::Sig1Current, {{50.0f}});
    SetTransmitter(reference);
    reference.Precision = 2;
    const TEvaluated e = Evaluate(*process, 0);
    EXPECT_EQ(At(e.Point(0), Reference), TResultValue(50.0));
    EXPECT_EQ(Text(e.Point(0), Signal + 2), QStringLiteral("12.00 мА"));     // the reference's decimals
    EXPECT_EQ(e.Result, ChannelPassed);
}

// Under the generation reference, the generator's VoltRange sets the decimals of a voltage signal
// shown in view 1. Range 0 shows six decimals and range 2 shows four.
TEST_F(SignalEvaluation, GeneratedMillivoltsGiveSixDecimals)
{
    for (const auto& [volt, text] : {std::pair{0, "0.012345 В"}, std::pair{2, "0.0123 В"}}) {
        auto process = Process(Codes::Verification, Codes::UnifiedInput, Codes::EtalonGeneration);
        process->GenChannel.Signal = 2;
        process->GenChannel.VoltRange = uint8_t(volt);
        AddPoint(*process, 1.0f);
        TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Voltage, {{0.012345f}});
        ch.LowSignal = 0.0;
        ch.HighSignal = 0.1;
        ch.HighMeasure = 10.0;
        ch.View = 1;
        const TEvaluated e = Evaluate(*process, 0);
        // the millivolt ranges show up to six decimals, the others four
        EXPECT_EQ(Text(e.Point(0), Signal + 2), QString::fromUtf8(text)) << volt;
    }
}

// ---------------------------------------------------------------------------------------
// Series of measurements

class SeriesEvaluation : public EvaluationTest
{
};

// A Series process records readings without a criterion. Each kind is expected to return
// ChannelReadings and write no conclusion keys.
TEST_F(SeriesEvaluation, MeasuredValuesOfEachKind)
{
    {
        auto process = Process(Codes::Series, Codes::UnifiedInput, Codes::EtalonVirtual);
        AddPoint(*process, 50.0f);
        TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Voltage, {{5.0f}});
        ch.LowSignal = 0.0;
        ch.HighSignal = 10.0;
        ch.HighMeasure = 100.0;
        ch.VoltRange = 4;
        // ChanDateTime is stored in the channel map as a date-time value, checked against
        // TResultValue::DateTime(45000.25).
        ch.ChanDateTime = 45000.25;
        const TEvaluated e = Evaluate(*process, 0);
        EXPECT_EQ(e.Result, ChannelReadings);
        // 5 V on a 0..10 V to 0..100 scale gives 50.0. Only the +1 text is written, not +2, and no
        // set value appears.
        EXPECT_EQ(At(e.Point(0), Signal), TResultValue(50.0));
        EXPECT_EQ(Text(e.Point(0), Signal + 1), QStringLiteral("50.000"));
        EXPECT_FALSE(Has(e.Point(0), Signal + 2));
        EXPECT_FALSE(Has(e.Point(0), TargetValue));
        EXPECT_EQ(At(e.Channel(), ChannelDateTime), TResultValue::DateTime(45000.25));
        EXPECT_EQ(Text(e.Channel(), Range), QStringLiteral("Автовыбор"));
        // a series has no criterion: readings, no verdict
        EXPECT_FALSE(Has(e.Channel(), Conclusion));
        EXPECT_FALSE(Has(e.Channel(), ConclusionText));
        EXPECT_TRUE(ChannelVerdictText(e.Result).isEmpty());
    }
    {
        auto process = Process(Codes::Series, Codes::Thermocouple, Codes::EtalonVirtual);
        AddChannel(*process, Codes::Sig1Tc, {{0.004096f}}).TcTypeCode = 4;
        const TEvaluated e = Evaluate(*process, 0);
        EXPECT_EQ(e.Result, ChannelReadings);
        EXPECT_EQ(Text(e.Point(0), TcEmf + 2), QStringLiteral("4.096 мВ"));
        EXPECT_NEAR(At(e.Point(0), TcTemperature).ToDouble(), 100.0, 0.05);
        EXPECT_FALSE(Has(e.Point(0), Conclusion));
        EXPECT_FALSE(Has(e.Point(0), ConclusionText));
        // The Range key is written only for unified signals, so a thermocouple series has none.
        EXPECT_FALSE(Has(e.Channel(), Range));      // only for unified signals
        EXPECT_TRUE(Has(e.Channel(), ChannelDateTime));
    }
    for (uint8_t kind : {Codes::Rtd1994, Codes::Rtd2009}) {
        auto process = Process(Codes::Series, kind, Codes::EtalonVirtual);
        process->ArchiveSource = 1;
        // Archive readings are temperatures. 0 °C on a 100 Ω type 6 thermometer gives 100.000 Ω
        // under both RTD kinds.
        TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Rtd, {{0.0f}});
        ch.RtdType = 6;
        ch.NominalCode = 2;
        const TEvaluated e = Evaluate(*process, 0);
        EXPECT_EQ(e.Result, ChannelReadings);
        EXPECT_EQ(Text(e.Point(0), RtdResistance + 2), QStringLiteral("100.000 Ом"));
        EXPECT_EQ(Text(e.Point(0), RtdTemperature + 2), QStringLiteral("0.000 °C"));
        EXPECT_FALSE(Has(e.Point(0), Conclusion));
    }
}

// A Series channel whose signal does not fit the kind, whose kind has no evaluation, or that has
// no readings gets a reason instead of readings. No date-time is written for it.
TEST_F(SeriesEvaluation, ChannelsThatDoNotSuitTheKindOrHaveNoReadings)
{
    struct Case {
        uint8_t Kind;
        uint8_t Signal;
        bool Readings;
        int Result;
    };
    const Case cases[] = {
        {Codes::UnifiedInput, Codes::Sig1Tc, true, ChannelUndetermined},
        {Codes::Thermocouple, Codes::Sig1Rtd, true, ChannelUndetermined},
        {Codes::Rtd1994, Codes::Sig1Current, true, ChannelUndetermined},
        {Codes::NoProcessKind, Codes::Sig1Current, true, ChannelUndetermined},
        {Codes::MultiFunction, Codes::Sig1Current, true, ChannelUndetermined},
        {Codes::UnifiedInput, Codes::Sig1Current, false, ChannelUndetermined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.Kind) << " signal " << int(c.Signal));
        auto process = Process(Codes::Series, c.Kind, Codes::EtalonVirtual);
        if (c.Readings)
            AddChannel(*process, c.Signal, {{12.0f}});
        else
            AddChannel(*process, c.Signal, {});
        const TEvaluated e = Evaluate(*process, 0);
        EXPECT_EQ(e.Result, c.Result);
        EXPECT_FALSE(Has(e.Channel(), Conclusion));
        EXPECT_FALSE(Text(e.Channel(), Reason).isEmpty());
        EXPECT_FALSE(Has(e.Channel(), ChannelDateTime));
    }
}

// ---------------------------------------------------------------------------------------
// Conclusion rules and failures

class ConclusionRules : public EvaluationTest
{
};

// Each row removes one precondition. The result is always undetermined with a reason. PointValues
// records whether the set values of point 0 were still written: only cases that reach the point
// loop write them.
TEST_F(ConclusionRules, ChannelResultByProcess)
{
    struct Case {
        const char* Name;
        uint8_t Type;
        uint8_t Kind;
        uint8_t Signal;
        int Points;
        int Result;
        bool PointValues;       // table P written
    };
    // Without a signal, points, a criterion or a process type nothing can be judged: each
    // is undetermined with its reason, never "Не годен".
    const Case cases[] = {
        {"channel without signal", Codes::Verification, Codes::Rtd1994, Codes::Sig1None, 2, ChannelUndetermined, false},
        {"verification without points", Codes::Verification, Codes::Rtd1994, Codes::Sig1Rtd, 0, ChannelUndetermined, false},
        {"multi-function kind", Codes::Verification, Codes::MultiFunction, Codes::Sig1Rtd, 2, ChannelUndetermined, true},
        {"no process kind", Codes::Verification, Codes::NoProcessKind, Codes::Sig1Rtd, 2, ChannelUndetermined, true},
        {"signal does not suit the kind", Codes::Verification, Codes::Thermocouple, Codes::Sig1Rtd, 2,
         ChannelUndetermined, true},
        {"no process type", Codes::NoProcessType, Codes::Rtd1994, Codes::Sig1Rtd, 2, ChannelUndetermined, false},
        {"multimeter", Codes::Multimeter, Codes::Rtd1994, Codes::Sig1Rtd, 2, ChannelUndetermined, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto process = Process(c.Type, c.Kind, Codes::EtalonGeneration);
        for (int k = 0; k < c.Points; ++k)
            AddPoint(*process, 50.0f);
        // Two readings are added even when the case has no points, so the channel's measure list
        // never decides the outcome by itself.
        AddChannel(*process, c.Signal, {{100.0f}, {100.0f}});
        const TEvaluated e = Evaluate(*process, 0);
        EXPECT_EQ(e.Result, c.Result);
        EXPECT_EQ(Has(e.Point(0), TargetValue), c.PointValues);
        EXPECT_FALSE(Has(e.Point(0), RtdRefTemperature));
        EXPECT_FALSE(Has(e.Channel(), ConclusionText));
        EXPECT_FALSE(Text(e.Channel(), Reason).isEmpty());
    }
    // without a signal the channel map holds nothing but its number, its type and the reason
    auto process = Process(Codes::Verification, Codes::Rtd1994, Codes::EtalonGeneration);
    // A Sig1None channel is expected to hold exactly three keys: ChannelNumber, SignalType and
    // Reason.
    AddChannel(*process, Codes::Sig1None, {});
    const TEvaluated e = Evaluate(*process, 0);
    EXPECT_EQ(e.Channel().Size(), 3);
    EXPECT_EQ(KeyIds(e.Channel(), {{900, 957}}), (std::set<int>{ChannelNumber, SignalType}));
    EXPECT_EQ(Text(e.Channel(), Reason), QStringLiteral("не задан тип сигнала канала"));
}

// Point 0 fails by 1 Ω. Point 1 at 300 °C has no class AA tolerance. Undetermined outranks failed,
// so the channel gives no conclusion at all.
TEST_F(ConclusionRules, UndeterminedBeatsFailed)
{
    // point 0 fails by far; point 1 at 300 °C has no class-AA tolerance
    auto process = Process(Codes::Verification, Codes::Rtd1994, Codes::EtalonGeneration);
    AddPoint(*process, 0.0f);
    AddPoint(*process, 300.0f);
    TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Rtd, {{101.0f}, {212.0f}});
    ch.RtdType = 1;
    ch.RtdClass = 0;
    ch.NominalCode = 2;
    const TEvaluated e = Evaluate(*process, 0);
    EXPECT_EQ(At(e.Point(0), Conclusion), TResultValue(false));
    EXPECT_EQ(Text(e.Point(1), RtdTolerance + 1), QStringLiteral("?"));
    EXPECT_EQ(e.Result, ChannelUndetermined);
    EXPECT_FALSE(Has(e.Channel(), Conclusion));
}

// Per-point errors are independent. Point 1 has no samples and point 2 refers to a channel index
// that does not exist. Points 0 and 3 are still fully evaluated, while every point keeps its set
// value.
TEST_F(ConclusionRules, AnErrorInOnePointLeavesTheOthersEvaluated)
{
    // point 1 has no readings, point 2 names a reference channel that does not exist
    auto process = Process(Codes::Verification, Codes::Rtd1994, Codes::EtalonPerPoint);
    for (int k = 0; k < 4; ++k) {
        TTemperPointSettings& p = AddPoint(*process, 0.0f);
        p.EtalonType = 1;
    }
    // Point 2 is switched to a channel reference pointing at index 9, but the process holds only
    // one channel.
    process->Points[2].EtalonType = 0;
    process->Points[2].EtalonChannel = 9;
    // An empty sample list for point 1 gives no resistance there. The readings of 100 Ω at points
    // 0 and 3 give 0 °C readings against generation at 0 °C.
    TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Rtd, {{100.0f}, {}, {100.0f}, {100.0f}});
    ch.RtdType = 1;
    ch.NominalCode = 2;
    const TEvaluated e = Evaluate(*process, 0);
    EXPECT_EQ(e.Result, ChannelUndetermined);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(Has(e.Point(k), TargetValue));
        EXPECT_EQ(Has(e.Point(k), RtdResistance), k == 0 || k == 3);
        EXPECT_EQ(Has(e.Point(k), Conclusion), k == 0 || k == 3);
    }
}

// LowSignal equals HighSignal, so the signal span is zero and no reference can be computed. The
// point keeps its set value, and the channel becomes undetermined.
TEST_F(ConclusionRules, ZeroSpanAbortsTheUnifiedPoint)
{
    auto process = Process(Codes::Verification, Codes::UnifiedInput, Codes::EtalonVirtual);
    AddPoint(*process, 50.0f);
    TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Current, {{12.0f}});
    ch.LowSignal = ch.HighSignal = 4.0;
    ch.LowMeasure = 0.0;
    ch.HighMeasure = 100.0;
    const TEvaluated e = Evaluate(*process, 0);
    EXPECT_EQ(e.Result, ChannelUndetermined);
    EXPECT_FALSE(Has(e.Point(0), Reference));
    EXPECT_TRUE(Has(e.Point(0), TargetValue));
}

// ---------------------------------------------------------------------------------------
// The whole process and the store's limits

class ProcessEvaluation : public EvaluationTest
{
};

// The evaluation says of every point where its reference comes from and how its set value
// is written (after the first channel); the protocol's point list prints that.
TEST_F(ProcessEvaluation, DecidesEachPointsReferenceAndSetValueForm)
{
    // EvaluateProcess also decides, for each point, its reference kind and the format of its set
    // value. The format comes from the first channel, so without a channel there is none.
    auto process = Process(Codes::Verification, Codes::UnifiedInput, Codes::EtalonPerPoint);
    AddPoint(*process, 10.0f).EtalonType = Codes::EtalonMeasuring;
    AddPoint(*process, 20.0f).EtalonType = Codes::EtalonVirtual;
    auto store = std::make_unique<TChannelDataStore>();
    TProcessEvaluation result = EvaluateProcess(*process, *store);
    ASSERT_EQ(result.Points.size(), 2u);
    EXPECT_FALSE(result.Points[0].HasTargetForm);   // no channel to write it after

    TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Current, {});
    ch.MeasureType = 1;
    ch.Precision = 2;
    // The same store is reused. The second run sees the new current channel with MeasureType 1 and
    // Precision 2, so the set-value form has two decimals and an empty unit.
    result = EvaluateProcess(*process, *store);
    ASSERT_EQ(result.Points.size(), 2u);
    EXPECT_EQ(result.Points[0].Reference, TReferenceKind::Measuring);
    EXPECT_EQ(result.Points[1].Reference, TReferenceKind::Virtual);
    EXPECT_TRUE(result.Points[1].HasTargetForm);
    EXPECT_EQ(result.Points[1].TargetForm.Decimals, 2);
    EXPECT_TRUE(result.Points[1].TargetForm.Unit.isEmpty());
}

TEST_F(ProcessEvaluation, ChannelsAndPointsBeyondTheStoreAreNotEvaluated)
{
    auto process = Process(Codes::Verification, Codes::Rtd1994, Codes::EtalonGeneration);
    // Three points and two channels beyond the store's capacity are added. Only channel 0 has a
    // signal and readings, 100 Ω at every point.
    const int points = kMaxResultPoints + 3;
    for (int k = 0; k < points; ++k)
        AddPoint(*process, 0.0f);
    for (int i = 0; i < kMaxResultChannels + 2; ++i) {
        TMeasureChannel& ch = AddChannel(*process, i == 0 ? Codes::Sig1Rtd : Codes::Sig1None, {});
        ch.RtdType = 1;
        ch.NominalCode = 2;
        if (i == 0)
            ch.Measures.assign(size_t(points), TMIRTMeasure{{{100.0f, 0}}, 0.0f, 0, 0.0f});
    }
    auto store = std::make_unique<TChannelDataStore>();
    const TProcessEvaluation result = EvaluateProcess(*process, *store);
    // Limited() reports that the process exceeded the store. Results holds exactly
    // kMaxResultChannels entries, and the last stored point still gets a conclusion.
    EXPECT_TRUE(result.Limited());
    EXPECT_EQ(result.Results.size(), size_t(kMaxResultChannels));
    EXPECT_EQ(result.Results[0], ChannelPassed);
    EXPECT_EQ(result.Results[1], ChannelUndetermined);       // no signal
    EXPECT_TRUE(Has((*store)[0].Points[kMaxResultPoints - 1], Conclusion));
    // The last stored channel carries the number kMaxResultChannels, counted from one, so the
    // channels are stored in order up to the limit.
    EXPECT_EQ(At((*store)[kMaxResultChannels - 1].Channel, ChannelNumber), TResultValue(int32_t(kMaxResultChannels)));
    // The limit message is expected to contain the figure 128.
    EXPECT_TRUE(EvaluationLimitText().contains(QStringLiteral("128")));

    // a smaller process rebuilds its own records and leaves the others alone
    process->Channels.resize(1);
    // Once shrunk to one channel and one point, channel 0's record is rebuilt, so its second point
    // loses the set value. Record 1 keeps the earlier run's channel number.
    process->Points.resize(1);
    EXPECT_FALSE(EvaluateProcess(*process, *store).Limited());
    EXPECT_FALSE(Has((*store)[0].Points[1], TargetValue));
    EXPECT_TRUE(Has((*store)[1].Channel, ChannelNumber));
}

// Evaluating for the protocol, the charts and the results page, twice over, leaves the
// process exactly as it was (its document compared whole) and gives the same results.
TEST_F(ProcessEvaluation, NeverWritesIntoTheProcess)
{
    // Each case evaluates a different kind in archive mode with a reference record of its own. The
    // process is serialised before and after, and the two stores are compared entry by entry.
    struct TCase {
        const char* Name;
        uint8_t Kind;
        uint8_t Etalon;
        uint8_t Signal;
        std::vector<float> Readings;
    };
    const TCase cases[] = {
        {"kind 4 against the calibrator", Codes::Rtd2009, Codes::EtalonGeneration, Codes::Sig1Rtd, {0.01f, 50.02f}},
        {"kind 4, virtual reference", Codes::Rtd2009, Codes::EtalonVirtual, Codes::Sig1Rtd, {0.01f, 50.02f}},
        {"kind 3", Codes::Rtd1994, Codes::EtalonGeneration, Codes::Sig1Rtd, {0.01f, 50.02f}},
        {"thermocouple", Codes::Thermocouple, Codes::EtalonGeneration, Codes::Sig1Tc, {0.5f, 51.0f}},
        {"unified signal", Codes::UnifiedInput, Codes::EtalonGeneration, Codes::Sig1Current, {4.1f, 12.0f}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto process = Process(Codes::Verification, c.Kind, c.Etalon);
        process->ArchiveSource = 1;
        process->ArchiveOpened = 1;
        process->General.Uncertainty = {0.02, 0.001, 0.001, 0.0, 0.01};
        // A thermometer record with instability and graduation coefficients is added, so kind 4
        // budgets have something to read from the process's references.
        TEtalon own;
        own.EtrId = 7;
        own.Thermistor.Coeffs[CoeffInstability] = 0.01;
        own.Thermistor.Coeffs[CoeffGraduationU] = 0.02;
        process->Etalons.push_back(own);
        for (float t : {0.0f, 50.0f}) {
            TTemperPointSettings& p = AddPoint(*process, t);
            p.EtrSense = 0.4;
            p.SluchEffRtd = 0.001;
        }
        TMeasureChannel& ch = AddChannel(*process, c.Signal, {{c.Readings[0]}, {c.Readings[1]}});
        ch.RtdType = 6;
        ch.NominalCode = 2;
        ch.RtdClass = 1;
        ch.TcTypeCode = 4;
        ch.TcClass = 1;
        ch.LowSignal = 4.0;
        ch.HighSignal = 20.0;
        ch.HighMeasure = 100.0;
        ch.MaxError = 0.5;

        ProcessTransfer::TRelations relations;
        relations.HasGenChannel = true;
        relations.Thermometer = process->Etalons.front().Thermistor;
        // The snapshot covers the process and the related thermometer. At the check, Thermometer
        // is copied again from the process, so any change to that record would show in the JSON.
        const QJsonObject before = ProcessTransfer::ToJson(*process, relations);

        auto first = std::make_unique<TChannelDataStore>();
        auto second = std::make_unique<TChannelDataStore>();
        const TProcessEvaluation once = EvaluateProcess(*process, *first);
        TResultTree tree;
        BuildResultTree(tree, *process);
        // The second store is filled by the chart pass and then rebuilt by EvaluateProcess. Equal
        // entries show that the chart pass leaves nothing behind that alters a later evaluation.
        EvaluateForCharts(*process, *second);
        const TProcessEvaluation twice = EvaluateProcess(*process, *second);

        relations.Thermometer = process->Etalons.front().Thermistor;
        EXPECT_EQ(ProcessTransfer::ToJson(*process, relations), before);
        ASSERT_EQ(process->Etalons.size(), 1u);
        EXPECT_EQ(once.Results, twice.Results);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ((*first)[0].Points[size_t(k)].Entries(), (*second)[0].Points[size_t(k)].Entries());
            // Budgets are expected only for kind Rtd2009 and absent for every other kind.
            EXPECT_EQ((*first)[0].Budgets[size_t(k)].has_value(), c.Kind == Codes::Rtd2009);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Inputs never entered: no verdict, and the reason

class UnsetInputs : public EvaluationTest
{
protected:
    // A kind-4 archive record of two thermometers at three points against the calibrator's
    // generation channel, every input entered.
    static std::unique_ptr<TCalibrator> ArchiveProcess()
    {
        // A complete kind 4 archive record. Sensitivity 0.1 at every point and zero random effects
        // make each gap case depend on the single input it removes.
        auto process = Process(Codes::Verification, Codes::Rtd2009, Codes::EtalonGeneration);
        process->ArchiveSource = 1;
        process->General.Uncertainty = {0.02, 0.001, 0.001, 0.0, 0.01};
        for (float t : {0.0f, 50.0f, 100.0f}) {
            TTemperPointSettings& p = AddPoint(*process, t);
            p.EtrSense = 0.1;
            p.SluchEffRtd = 0.0;
            p.SluchEffThermo = 0.0;
        }
        for (int i = 0; i < 2; ++i) {
            TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Rtd, {{0.01f}, {50.01f}, {100.01f}});
            ch.RtdType = 6;
            ch.NominalCode = 2;
            ch.RtdClass = 1;
        }
        return process;
    }
};

// Each unset input leaves the channel undetermined with the reason in its channel map and
// in the points it concerns; the process is not changed and nothing is asked.
TEST_F(UnsetInputs, GiveNoVerdictButAReason)
{
    struct TCase {
        const char* Name;
        std::function<void(TCalibrator&)> Unset;
        const char* ChannelReason;
        // Point is a zero-based index into the record. The point reason counts from one, as in
        // "точке 3" for index 2.
        int Point;                  // a point whose reason is checked
        const char* PointReason;
    };
    const TCase cases[] = {
        {"meter error limit 0", [](TCalibrator& p) { p.General.Uncertainty = {}; },
         "не задан предел погрешности измерителя", 0, "не задан предел погрешности измерителя"},
        {"reference sensitivity 0 at point 2", [](TCalibrator& p) { p.Points[1].EtrSense = 0.0; },
         "не задана чувствительность эталона в точке 2", 1, "не задана чувствительность эталона в точке 2"},
        {"class 255", [](TCalibrator& p) { p.Channels[0].RtdClass = 255; }, "не задан класс допуска", 2,
         "не задан класс допуска"},
        {"nominal R0 unknown", [](TCalibrator& p) { p.Channels[0].NominalCode = 200; },
         "не задано номинальное сопротивление R0", 0, "не задано номинальное сопротивление R0"},
        {"no readings at point 3", [](TCalibrator& p) { p.Channels[0].Measures[2].Samples.clear(); },
         "нет отсчетов в точке 3", 2, "нет отсчетов в точке 3"},
    };
    // TScriptedMessages stays alive across all cases, and its log must stay empty. Evaluation must
    // report a gap through the reason alone, without asking.
    TScriptedMessages messages;
    for (const TCase& c : cases) {
        auto process = ArchiveProcess();
        c.Unset(*process);
        // The points are copied after the gap is introduced, so the comparison catches only what
        // Evaluate changes.
        const auto before = process->Points;
        const TEvaluated e = Evaluate(*process, 0);
        EXPECT_EQ(e.Result, ChannelUndetermined) << c.Name;
        EXPECT_FALSE(Has(e.Channel(), Conclusion)) << c.Name;
        EXPECT_EQ(Text(e.Channel(), Reason), QString::fromUtf8(c.ChannelReason)) << c.Name;
        EXPECT_EQ(Text(e.Point(c.Point), Reason), QString::fromUtf8(c.PointReason)) << c.Name;
        EXPECT_FALSE(Has(e.Point(c.Point), Conclusion)) << c.Name;
        EXPECT_EQ(process->Points.size(), before.size()) << c.Name;
        EXPECT_EQ(process->Points[1].EtrSense, before[1].EtrSense) << c.Name;
    }
    EXPECT_TRUE(messages.Log.empty());
    // every input entered: verdicts and no reason
    auto complete = ArchiveProcess();
    const TEvaluated e = Evaluate(*complete, 0);
    EXPECT_NE(e.Result, ChannelUndetermined);
    EXPECT_FALSE(Has(e.Channel(), Reason));
}

// An unset thermocouple class (255) and a negative unified tolerance must both stop the verdict
// with their own reason instead of judging the point.
TEST_F(UnsetInputs, ThermocoupleClassAndUnifiedToleranceNeverJudge)
{
    // class 255 used to take the row of type M; tolerance −1 failed every point
    auto tc = Process(Codes::Verification, Codes::Thermocouple, Codes::EtalonGeneration);
    AddPoint(*tc, 100.0f);
    TMeasureChannel& thermocouple = AddChannel(*tc, Codes::Sig1Tc, {{0.004096f}});
    thermocouple.TcTypeCode = 4;
    thermocouple.TcClass = 255;
    const TEvaluated t = Evaluate(*tc, 0);
    EXPECT_EQ(t.Result, ChannelUndetermined);
    EXPECT_EQ(Text(t.Channel(), Reason), QStringLiteral("не задан класс допуска"));
    EXPECT_FALSE(Has(t.Point(0), ConclusionText));

    auto unified = Process(Codes::Verification, Codes::UnifiedInput, Codes::EtalonVirtual);
    AddPoint(*unified, 50.0f);
    TMeasureChannel& transmitter = AddChannel(*unified, Codes::Sig1Current, {{12.0f}});
    transmitter.LowSignal = 4.0;
    transmitter.HighSignal = 20.0;
    transmitter.HighMeasure = 100.0;
    // A MaxError of −1 is reported as "не задан допуск". A MaxError of 0 has a reason of its own
    // elsewhere.
    transmitter.MaxError = -1.0;
    const TEvaluated u = Evaluate(*unified, 0);
    EXPECT_EQ(u.Result, ChannelUndetermined);
    EXPECT_EQ(Text(u.Channel(), Reason), QStringLiteral("не задан допуск"));
    EXPECT_FALSE(Has(u.Point(0), ConclusionText));
}

// Etalons[0], first in the list, has another id and another Rttw. Only the record whose EtrId
// matches EtalonRef 9 gives 0.010 °C from 25.5.
TEST_F(UnsetInputs, AReferenceChannelNamesItsInstrumentByDatabaseId)
{
    // a thermometer against a reference thermometer channel whose record has id 9
    auto process = Process(Codes::Verification, Codes::Rtd1994, Codes::EtalonMeasuring);
    AddPoint(*process, 0.0f).EtalonChannel = 1;
    TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Rtd, {{100.0f}});
    ch.RtdType = 1;
    ch.NominalCode = 2;
    ch.RtdClass = 1;
    AddChannel(*process, Codes::Sig1RefRtd, {{25.5f}}).EtalonRef = 9;
    process->Etalons.resize(2);
    process->Etalons[0].EtrId = 4;      // another thermometer, first in the list
    process->Etalons[0].Thermistor.Name = QStringLiteral("ЭТС 4");
    process->Etalons[0].Thermistor.Coeffs[CoeffRttw] = 30.0;
    process->Etalons[1].EtrId = 9;
    process->Etalons[1].Thermistor.Name = QStringLiteral(" ЭТС 9 ");
    process->Etalons[1].Thermistor.Coeffs[CoeffRttw] = 25.5;

    const TEvaluated e = Evaluate(*process, 0);
    EXPECT_EQ(e.Result, ChannelPassed);
    EXPECT_EQ(Text(e.Point(0), RtdRefTemperature + 1), QStringLiteral("0.010"));
    const TEvaluated reference = Evaluate(*process, 1);
    // The name is taken from the record with id 9 and trimmed of its spaces.
    EXPECT_EQ(Text(reference.Channel(), EtrName), QStringLiteral("ЭТС 9"));

    // a record the process does not hold: undetermined, naming the reference channel
    process->Etalons.erase(process->Etalons.begin() + 1);
    // Once the id-9 record is removed, the remaining record with id 4 is not used in its place.
    // The channel is undetermined, and the reason names reference channel 2.
    const TEvaluated missing = Evaluate(*process, 0);
    EXPECT_EQ(missing.Result, ChannelUndetermined);
    EXPECT_EQ(Text(missing.Channel(), Reason), QStringLiteral("не задан эталонный термометр (ЭТС) канала 2"));
    // The reference channel's own EtrName is written as an empty text when no record matches.
    EXPECT_EQ(Text(Evaluate(*process, 1).Channel(), EtrName), QString());
}

TEST_F(UnsetInputs, ThePassListsEveryGapOnceWithChannelAndPoint)
{
    auto process = ArchiveProcess();
    process->Channels[1].RtdClass = 255;
    process->Points[2].EtrSense = 0.0;
    process->General.Uncertainty[UMeterErrorLimit] = 0.0;
    // The expected order starts with the process-wide meter limit, then the point's sensitivity,
    // then the channel's class prefixed "Канал 2:". The meter limit concerns both channels but
    // must be listed only once.
    QStringList texts;
    for (const TInputGap& gap : ProcessInputGaps(*process))
        texts << gap.ListText();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("не задан предел погрешности измерителя"),
                                  QStringLiteral("не задана чувствительность эталона в точке 3"),
                                  QStringLiteral("Канал 2: не задан класс допуска")}));
}

// ---------------------------------------------------------------------------------------
// Inputs that cannot give a verdict: each case is a small process whose first channel is
// undetermined with the reason, where a verdict used to be given.

class VerdictsWithoutData : public EvaluationTest
{
protected:
    // A 4–20 mA transmitter of 0..100 °C against a virtual reference at 50 °C.
    static std::unique_ptr<TCalibrator> Transmitter()
    {
        // 12.05 mA against an expected 12 mA gives an error of 0.3125 %, within MaxError 0.5. The
        // channel passes until a case removes an input.
        auto process = Process(Codes::Verification, Codes::UnifiedInput, Codes::EtalonVirtual);
        AddPoint(*process, 50.0f);
        TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Current, {{12.05f}});
        ch.LowSignal = 4.0;
        ch.HighSignal = 20.0;
        ch.HighMeasure = 100.0;
        ch.MaxError = 0.5;
        return process;
    }
    // A Pt 1,3850 thermometer by ГОСТ 6651-2009 against the generation channel at 0 °C.
    static std::unique_ptr<TCalibrator> Thermometer2009()
    {
        auto process = Process(Codes::Verification, Codes::Rtd2009, Codes::EtalonGeneration);
        process->ArchiveSource = 1;
        process->General.Uncertainty = {0.02, 0.001, 0.001, 0.0, 0.01};
        AddPoint(*process, 0.0f).EtrSense = 0.1;
        TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Rtd, {{0.01f}});
        ch.RtdType = 6;
        ch.NominalCode = 2;
        ch.RtdClass = 1;
        return process;
    }
    // A type K thermocouple, class 3, against a virtual reference at −200 °C.
    static std::unique_ptr<TCalibrator> ThermocoupleAtMinus200(float volts)
    {
        // Class code 2 is class 3. The set value of −200 °C is the lower edge of the type K
        // inverse function used by the cases below.
        auto process = Process(Codes::Verification, Codes::Thermocouple, Codes::EtalonVirtual);
        AddPoint(*process, -200.0f);
        TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Tc, {{volts}});
        ch.TcTypeCode = 4;
        ch.TcClass = 2;
        return process;
    }
};

TEST_F(VerdictsWithoutData, UndeterminedWithTheReason)
{
    // Make builds a fresh process for each case, so no change from one case reaches the next.
    struct TCase {
        const char* Name;
        std::function<std::unique_ptr<TCalibrator>()> Make;
        const char* Reason;
    };
    const TCase cases[] = {
        {"transfer-function code unknown",
         [] {
             auto p = Transmitter();
             p->Channels[0].TransferFunction = 7;
             return p;
         },
         "не задана функция преобразования"},
        {"tolerance 0",
         [] {
             auto p = Transmitter();
             p->Channels[0].MaxError = 0.0;
             return p;
         },
         "допуск равен 0"},
        {"1994 type in a 2009 verification",
         [] {
             auto p = Thermometer2009();
             p->Channels[0].RtdType = 1;
             return p;
         },
         "тип ТС Pt 1,3850 по ГОСТ 6651-94 не имеет номинальной статической характеристики по ГОСТ 6651-2009; "
         "выберите тип по ГОСТ 6651-2009"},
        // −5.95 mV is about −205 °C, beyond the inverse function of type K (from −200 °C)
        {"thermocouple EMF beyond the inverse function", [] { return ThermocoupleAtMinus200(-0.00595f); },
         "ЭДС вне диапазона обратной функции термопары в точке 1"},
        {"no channel signal",
         [] {
             auto p = Transmitter();
             p->Channels[0].SignalCode = Codes::Sig1None;
             return p;
         },
         "не задан тип сигнала канала"},
        {"no points",
         [] {
             auto p = Transmitter();
             p->Points.clear();
             return p;
         },
         "нет точек поверки"},
        {"multi-function kind",
         [] {
             auto p = Transmitter();
             p->General.ProcessKind = Codes::MultiFunction;
             return p;
         },
         "для этого типа и вида процесса нет критерия годности"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto process = c.Make();
        const TEvaluated e = Evaluate(*process, 0);
        EXPECT_EQ(e.Result, ChannelUndetermined);
        EXPECT_EQ(Text(e.Channel(), Reason), QString::fromUtf8(c.Reason));
        EXPECT_FALSE(Has(e.Channel(), ConclusionText));
        EXPECT_FALSE(Has(e.Point(0), Conclusion));
        // the result tree, the completion rule and the protocol read the same verdict
        TResultTree tree;
        // ArchiveOpened is set before BuildResultTree. The tree must then hold one result code,
        // TreeUndetermined, matching the channel's undetermined result.
        process->ArchiveOpened = 1;
        BuildResultTree(tree, *process);
        ASSERT_EQ(tree.ResultCodes.size(), 1u);
        EXPECT_EQ(tree.ResultCodes[0], TreeUndetermined);
    }
    // the unchanged processes have verdicts
    EXPECT_EQ(Evaluate(*Transmitter(), 0).Result, ChannelPassed);
    // The thermometer case is only expected not to be undetermined, so either verdict is accepted.
    EXPECT_NE(Evaluate(*Thermometer2009(), 0).Result, ChannelUndetermined);
    // −5.891 mV is inside the inverse function and gives a pass at −200 °C, unlike −5.95 mV in the
    // case above.
    EXPECT_EQ(Evaluate(*ThermocoupleAtMinus200(-0.005891f), 0).Result, ChannelPassed);
}

// ArchiveSource is 0 here, and the virtual reference is the set value. The error is (12.05 − 12) /
// 16 · 100 = 0.3125 %, shown as "0.31".
TEST_F(VerdictsWithoutData, AVirtualReferenceIsTheSetValueOnAProcessSetUpHere)
{
    // the set value is taken as true: 50 °C, not 0 °C
    auto process = Transmitter();
    ASSERT_EQ(process->ArchiveSource, 0);
    const TEvaluated e = Evaluate(*process, 0);
    EXPECT_EQ(At(e.Point(0), Reference), TResultValue(50.0));
    EXPECT_EQ(Text(e.Point(0), Error + 1), QStringLiteral("0.31"));

    auto tc = ThermocoupleAtMinus200(-0.005891f);
    // The thermocouple's virtual reference temperature is the set value, −200.000 °C.
    EXPECT_EQ(Text(Evaluate(*tc, 0).Point(0), TcRefTemperature + 1), QStringLiteral("-200.000"));
}

// With no channels, the tree's root gets a reason child "Причина: нет каналов", and its last child
// reads key 566's text followed by ": <нет>".
TEST_F(VerdictsWithoutData, AResultTreeWithoutChannelsHasNoConclusion)
{
    auto process = Transmitter();
    process->Channels.clear();
    process->ArchiveOpened = 1;
    TResultTree tree;
    BuildResultTree(tree, *process);
    EXPECT_NE(tree.Root.Child(QStringLiteral("Причина: нет каналов")), nullptr);
    EXPECT_EQ(tree.Root.Children.back().Text, StringText(566) + QStringLiteral(": <нет>"));
}
