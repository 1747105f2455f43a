// The setup wizard's rules without widgets: the checks of the editors' "OK", the pages'
// leaving checks, what each takes over into the process and what it leaves alone.

#include "model/calibrator.h"
#include "model/codes.h"
#include "model/string_table.h"
#include "process/editor_rules.h"
#include "process/wizard_rules.h"
#include "support/qstring_printer.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class WizardRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The inputs below write decimals with a comma and the success checks expect "0,5" to
        // become 0.5, so the Russian locale is made the default before any check runs; TearDown
        // puts the C locale back so later tests parse with a point again.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // Every test starts from a fresh process: a verification of kind Rtd2009 on a Ferida
        // device, which single tests then override where their rules depend on the kind.
        Process = std::make_unique<TCalibrator>();
        Process->DeviceType = Codes::DeviceFerida;
        Process->General.ProcessType = Codes::Verification;
        Process->General.ProcessKind = Codes::Rtd2009;
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Appends a copy of the new channel and returns the stored element rather than the local one,
    // so callers set fields on the channel the process actually holds.
    TMeasureChannel& AddChannel(uint8_t signal1)
    {
        TMeasureChannel channel;
        channel.SignalCode = signal1;
        Process->Channels.push_back(channel);
        return Process->Channels.back();
    }

    // Owned by the fixture and rebuilt in each SetUp, so changes made by one test never reach the
    // next.
    std::unique_ptr<TCalibrator> Process;
};

// A current channel whose every field is right.
TChannelEditorInput GoodCurrent()
{
    // A baseline that passes every check; each case changes one or two fields so that exactly the
    // check under test fails first.
    TChannelEditorInput in;
    in.Signal = Codes::Sig1Current;
    in.Number = QStringLiteral("3");
    in.Serial = QStringLiteral("A-1");
    in.LowSignal = QStringLiteral("4");
    in.HighSignal = QStringLiteral("20");
    in.LowMeasure = QStringLiteral("-50");
    in.HighMeasure = QStringLiteral("150");
    // Written with a decimal comma; under the Russian default locale this reads as 0.5, which the
    // final assertions of the first test confirm.
    in.MaxError = QStringLiteral("0,5");
    in.Precision = QStringLiteral("2");
    return in;
}

} // namespace

// Each case starts from GoodCurrent and applies one change; a Field of -1 with an empty Message
// means the editor must accept the input. Several rows break two fields at once to fix the order
// of checks.
TEST_F(WizardRules, ChannelEditorChecksInOrderAndNamesTheField)
{
    // These cases run under the UnifiedInput kind instead of the fixture's Rtd2009, because the
    // thermometer rules of the next test would otherwise apply.
    Process->General.ProcessKind = Codes::UnifiedInput;
    struct TCase {
        const char* What;
        std::function<void(TChannelEditorInput&)> Change;
        int Field;
        QString Message;
    };
    // "no signal" also clears Serial, yet the signal field is reported, so the signal is checked
    // before the serial. Equal limits (20 and 20, -50 and -50) count as crossed. Channel numbers 0
    // and 2,5 give text 351, while 256 gives a separate range message.
    const TCase cases[] = {
        {"no signal", [](auto& in) { in.Signal = 0; in.Serial.clear(); }, ChannelSignalField, StringText(352)},
        {"no sensor number", [](auto& in) { in.Serial = QStringLiteral("  "); in.Number.clear(); }, ChannelSerialField,
         StringText(353)},
        {"signal limit not a number", [](auto& in) { in.HighSignal = QStringLiteral("2o"); }, ChannelHighSignalField,
         QStringLiteral("Поле «ВП сигнала»: «2o» не является числом")},
        {"signal limits crossed", [](auto& in) { in.LowSignal = QStringLiteral("20"); }, ChannelLowSignalField,
         StringText(354)},
        {"measure limits crossed", [](auto& in) { in.HighMeasure = QStringLiteral("-50"); }, ChannelLowMeasureField,
         StringText(355)},
        {"no tolerance", [](auto& in) { in.MaxError.clear(); }, ChannelMaxErrorField,
         QStringLiteral("Параметр не задан: «Допустимая ошибка»")},
        {"negative tolerance", [](auto& in) { in.MaxError = QStringLiteral("-1"); }, ChannelMaxErrorField,
         QStringLiteral("Поле «Допустимая ошибка»: значение не может быть отрицательным")},
        {"zero tolerance", [](auto& in) { in.MaxError = QStringLiteral("0"); }, ChannelMaxErrorField,
         QStringLiteral("Поле «Допустимая ошибка»: допуск должен быть больше 0")},
        {"no precision", [](auto& in) { in.Precision.clear(); }, ChannelPrecisionField, StringText(357)},
        {"channel number 0", [](auto& in) { in.Number = QStringLiteral("0"); }, ChannelNumberField, StringText(351)},
        {"channel number 2,5", [](auto& in) { in.Number = QStringLiteral("2,5"); }, ChannelNumberField, StringText(351)},
        {"channel number 256", [](auto& in) { in.Number = QStringLiteral("256"); }, ChannelNumberField,
         QStringLiteral("Номер канала должен быть от 1 до 255")},
        {"resistance limits crossed",
         [](auto& in) {
             // With a resistance signal the limits are read from the resistance fields; 100 above
             // 50 is reported on the low field with the same text as crossed signal limits.
             in.Signal = Codes::Sig1Resistance;
             in.LowResistance = QStringLiteral("100");
             in.HighResistance = QStringLiteral("50");
         },
         ChannelLowResistanceField, StringText(354)},
        {"resistance page only: unified fields ignored",
         [](auto& in) {
             // MaxError is empty here, yet the editor passes, so for a resistance signal the
             // tolerance is not checked; a low limit of 0 is accepted.
             in.Signal = Codes::Sig1Resistance;
             in.MaxError.clear();
             in.LowResistance = QStringLiteral("0");
             in.HighResistance = QStringLiteral("400");
         },
         -1, QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // A fresh copy for each case, so one row's change never leaks into the next.
        TChannelEditorInput in = GoodCurrent();
        c.Change(in);
        TChannelEditorValues values;
        const TFieldCheck check = CheckChannelEditor(*Process, in, values);
        // A pass and a field of -1 must go together, and a refusal must name the expected field.
        EXPECT_EQ(check.Passed, c.Field < 0);
        EXPECT_EQ(check.Field, c.Field);
        EXPECT_EQ(check.Message, c.Message);
    }
    // After a pass, values holds the parsed numbers: "3" gives 3.0, "-50" gives -50.0 and "0,5"
    // gives 0.5.
    TChannelEditorValues values;
    ASSERT_TRUE(CheckChannelEditor(*Process, GoodCurrent(), values).Passed);
    EXPECT_DOUBLE_EQ(values.ChannelNumber, 3.0);
    EXPECT_DOUBLE_EQ(values.LowMeasure, -50.0);
    EXPECT_DOUBLE_EQ(values.MaxError, 0.5);
}

// Type and class limits depend on the process kind; the second half checks that a reference
// channel must have its certificate chosen.
TEST_F(WizardRules, ChannelEditorThermometerFollowsTheStandardAndAReferenceNamesItsCertificate)
{
    struct TCase {
        uint8_t Kind;
        int RtdType, RtdClass;
        bool Passed;
    };
    // 1994: types 0-4 and no class AA; 2009: types 5-8
    const TCase cases[] = {
        {Codes::Rtd1994, 1, 1, true}, {Codes::Rtd1994, 5, 1, false}, {Codes::Rtd1994, 1, 0, false},
        {Codes::Rtd2009, 6, 0, true}, {Codes::Rtd2009, 2, 1, false},
    };
    // Each row sets the kind, then builds a minimal thermometer input. Every refusal, whether of
    // type or class, carries the same text 358.
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Kind) << " type " << c.RtdType << " class " << c.RtdClass);
        Process->General.ProcessKind = c.Kind;
        TChannelEditorInput in;
        in.Signal = Codes::Sig1Rtd;
        in.Serial = QStringLiteral("T1");
        in.Number = QStringLiteral("1");
        in.RtdType = c.RtdType;
        in.RtdClass = c.RtdClass;
        TChannelEditorValues values;
        const TFieldCheck check = CheckChannelEditor(*Process, in, values);
        EXPECT_EQ(check.Passed, c.Passed);
        if (!c.Passed)
            EXPECT_EQ(check.Message, StringText(358));
    }
    // A Sig1RefTc reference with no certificate chosen is refused on ChannelEtalonField with text
    // 366, and passes once EtalonChosen is set. A Sig1RefRtd reference passes even without one.
    TChannelEditorInput reference;
    reference.Signal = Codes::Sig1RefTc;
    EXPECT_EQ(CheckChannelEtalon(*Process, reference).Field, ChannelEtalonField);
    EXPECT_EQ(CheckChannelEtalon(*Process, reference).Message, StringText(366));
    reference.EtalonChosen = true;
    EXPECT_TRUE(CheckChannelEtalon(*Process, reference).Passed);
    reference.Signal = Codes::Sig1RefRtd;
    reference.EtalonChosen = false;
    EXPECT_TRUE(CheckChannelEtalon(*Process, reference).Passed);
}

// The process gets a measuring thermometer and a reference thermometer with a measuring common
// reference. Every refused leave must leave the point untouched.
TEST_F(WizardRules, PointEditorRefusesAndTakesOverOnlyWhatItShows)
{
    AddChannel(Codes::Sig1Rtd);
    AddChannel(Codes::Sig1RefRtd);
    Process->CommonEtalon = Codes::EtalonMeasuring;
    struct TCase {
        const char* What;
        std::function<void(TPointEditorInput&)> Change;
        int Field;
        QString Message;
    };
    // The second row makes both the sensitivity and the target bad; the sensitivity is reported,
    // so it is checked first.
    const TCase cases[] = {
        {"zero sensitivity", [](auto& in) { in.Sensitivity = QStringLiteral("0"); }, PointSensitivityField,
         StringText(367)},
        {"sensitivity is checked first",
         [](auto& in) {
             in.Sensitivity = QStringLiteral("0");
             in.Target = QStringLiteral("x");
         },
         PointSensitivityField, StringText(367)},
        {"target not a number", [](auto& in) { in.Target = QStringLiteral("x"); }, PointTargetField,
         QStringLiteral("Поле «Целевое значение»: «x» не является числом")},
        {"negative travel", [](auto& in) { in.Travel = QStringLiteral("-1"); }, PointTravelField,
         QStringLiteral("Поле «Ход, °С/мин»: значение не может быть отрицательным")},
        {"random effects left empty", [](auto& in) { in.RandomThermostat.clear(); }, PointRandomThermostatField,
         QStringLiteral("Поле «Случ. эффекты термостата в точке u(r lab1), Ом»: значение не задано")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TTemperPointSettings point;
        point.EtalonChannel = 1;
        point.TargetValue = 50.0f;
        // Texts are positional. The success case below shows the first goes to TargetValue, the
        // second to MaxTargetError, the fourth to EtrSense and the sixth to SluchEffThermo.
        TPointEditorInput in{QStringLiteral("-38,83"), QStringLiteral("0,2"), QStringLiteral("0,1"),
                             QStringLiteral("0,0985"), QStringLiteral("0,002"), QStringLiteral("0,003"), {}};
        c.Change(in);
        const TFieldCheck check = LeavePointEditor(*Process, point, in);
        EXPECT_FALSE(check.Passed);
        EXPECT_EQ(check.Field, c.Field);
        EXPECT_EQ(check.Message, c.Message);
        EXPECT_FLOAT_EQ(point.TargetValue, 50.0f);     // nothing taken over
    }

    // A fresh point with good texts: a pass converts and stores the comma decimals as numbers.
    TTemperPointSettings point;
    point.EtalonChannel = 1;
    ASSERT_TRUE(LeavePointEditor(*Process, point,
                                 {QStringLiteral("-38,83"), QStringLiteral("0,2"), QStringLiteral("0,1"),
                                  QStringLiteral("0,0985"), QStringLiteral("0,002"), QStringLiteral("0,003"), {}})
                    .Passed);
    EXPECT_FLOAT_EQ(point.TargetValue, -38.83f);
    EXPECT_FLOAT_EQ(point.MaxTargetError, 0.2f);
    EXPECT_DOUBLE_EQ(point.EtrSense, 0.0985);
    EXPECT_DOUBLE_EQ(point.SluchEffThermo, 0.003);

    // A virtual reference shows only the target: the other texts are not even read.
    Process->CommonEtalon = Codes::EtalonVirtual;
    TTemperPointSettings virtualPoint;
    // Under a virtual reference the layout hides the deviation, sensitivity, random effects and
    // reference rows.
    const TPointEditorLayout layout = PointEditorLayout(*Process, virtualPoint);
    EXPECT_FALSE(layout.Deviation || layout.Sensitivity || layout.RandomEffects || layout.Reference);
    // The second text is "nonsense", yet the leave passes and MaxTargetError ends at 0.1, so that
    // value does not come from the text.
    ASSERT_TRUE(LeavePointEditor(*Process, virtualPoint, {QStringLiteral("100"), QStringLiteral("nonsense"), {}, {}, {}, {}, {}})
                    .Passed);
    EXPECT_FLOAT_EQ(virtualPoint.TargetValue, 100.0f);
    EXPECT_FLOAT_EQ(virtualPoint.MaxTargetError, 0.1f);
}

// Each refused case starts from sentinel values (classes 255, MaxError -1) and checks that they
// survive the refusal. Input fields are positional: the class choice, the make, the tolerance
// text, two codes, the units and an optional RTD type.
TEST_F(WizardRules, EntryChannelPageAsksForTheClassOrTheTolerance)
{
    struct TCase {
        const char* What;
        uint8_t Kind;
        uint8_t Signal;
        TEntryChannelInput Input;
        int Field;
        QString Message;
    };
    // Unlike the channel editor, a leading minus in the tolerance is reported here as "not a
    // number" rather than as negative.
    const TCase cases[] = {
        {"thermocouple without class", Codes::Thermocouple, Codes::Sig1Tc, {-1, 0, {}, 0, 0, {}}, EntryClassField,
         QStringLiteral("Параметр не задан: «Класс ТП»")},
        {"thermometer without class", Codes::Rtd2009, Codes::Sig1Rtd, {-1, 0, {}, 0, 0, {}}, EntryClassField,
         QStringLiteral("Параметр не задан: «Класс ТС»")},
        {"current without tolerance", Codes::UnifiedInput, Codes::Sig1Current, {-1, 0, {}, 0, 0, {}},
         EntryToleranceField, QStringLiteral("Параметр не задан: «Допуск, %»")},
        {"tolerance not a number", Codes::UnifiedInput, Codes::Sig1Resistance, {-1, 0, QStringLiteral("0,5,"), 0, 0, {}},
         EntryToleranceField, QStringLiteral("Поле «Допуск, %»: «0,5,» не является числом")},
        {"negative tolerance", Codes::UnifiedInput, Codes::Sig1Voltage, {-1, 0, QStringLiteral("-0,5"), 0, 0, {}},
         EntryToleranceField, QStringLiteral("Поле «Допуск, %»: «-0,5» не является числом")},
        {"zero tolerance", Codes::UnifiedInput, Codes::Sig1Current, {-1, 0, QStringLiteral("0"), 0, 0, {}},
         EntryToleranceField, QStringLiteral("Поле «Допуск, %»: допуск должен быть больше 0")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Process->General.ProcessKind = c.Kind;
        TMeasureChannel channel;
        channel.SignalCode = c.Signal;
        // Type 6 is one of the 2009 types, so under Rtd2009 the type itself is valid and only the
        // class or tolerance can fail.
        channel.RtdType = 6;
        channel.TcClass = 255;
        channel.RtdClass = 255;
        channel.MaxError = -1.0;
        const TFieldCheck check = LeaveEntryChannelPage(*Process, channel, c.Input);
        EXPECT_FALSE(check.Passed);
        EXPECT_EQ(check.Field, c.Field);
        EXPECT_EQ(check.Message, c.Message);
        EXPECT_EQ(channel.TcClass, 255);
        EXPECT_EQ(channel.RtdClass, 255);
        EXPECT_DOUBLE_EQ(channel.MaxError, -1.0);
    }

    // A current channel takes over the tolerance 0,25 as 0.25, the measure type and the units.
    Process->General.ProcessKind = Codes::UnifiedInput;
    TMeasureChannel current;
    current.SignalCode = Codes::Sig1Current;
    current.MaxError = -1.0;
    ASSERT_TRUE(LeaveEntryChannelPage(*Process, current, {-1, 0, QStringLiteral("0,25"), 1, 1, QStringLiteral("бар")}).Passed);
    EXPECT_DOUBLE_EQ(current.MaxError, 0.25);
    EXPECT_EQ(current.MeasureType, 1);
    EXPECT_EQ(current.Units, QStringLiteral("бар"));

    // A type 5 thermometer in a 2009 verification shows the make field; class choice 2 and make 1
    // are stored as given.
    Process->General.ProcessKind = Codes::Rtd2009;
    TMeasureChannel platinum;
    platinum.SignalCode = Codes::Sig1Rtd;
    platinum.RtdType = 5;
    platinum.RtdClass = 255;
    EXPECT_TRUE(EntryChannelLayout(*Process, platinum).Make);
    ASSERT_TRUE(LeaveEntryChannelPage(*Process, platinum, {2, 1, {}, 0, 0, {}}).Passed);
    EXPECT_EQ(platinum.RtdClass, 2);
    EXPECT_EQ(platinum.RtdMake, 1);

    // Pt 1,3850 recorded with its 1994 type in a 2009 verification: the page asks for the
    // 2009 type (a 1994 one is refused) with the class and the make.
    TMeasureChannel recorded;
    recorded.SignalCode = Codes::Sig1Rtd;
    recorded.RtdType = 1;
    recorded.RtdClass = 255;
    // The recorded type 1 comes from the 1994 range, so the layout adds a type field, which it
    // does not do for the type 5 channel.
    const TEntryChannelLayout layout = EntryChannelLayout(*Process, recorded);
    EXPECT_TRUE(layout.RtdType);
    EXPECT_TRUE(layout.Make);
    EXPECT_FALSE(EntryChannelLayout(*Process, platinum).RtdType);
    // Both no type (-1) and the 1994 type 1 are refused on the type field with text 358, and the
    // recorded type is left at 1.
    for (int type : {-1, 1}) {
        const TFieldCheck check = LeaveEntryChannelPage(*Process, recorded, {1, 0, {}, 0, 0, {}, type});
        EXPECT_FALSE(check.Passed) << type;
        EXPECT_EQ(check.Field, EntryRtdTypeField);
        EXPECT_EQ(check.Message, StringText(358));
        EXPECT_EQ(recorded.RtdType, 1);
    }
    // A 2009 type passes; the new type and the class are stored together.
    ASSERT_TRUE(LeaveEntryChannelPage(*Process, recorded, {1, 0, {}, 0, 0, {}, 6}).Passed);
    EXPECT_EQ(recorded.RtdType, 6);
    EXPECT_EQ(recorded.RtdClass, 1);
}

TEST_F(WizardRules, EntryPointPageNeedsEveryValueAndASensitivity)
{
    // Two points at 0 and 50; the first is treated differently from later ones.
    for (float t : {0.0f, 50.0f})
        Process->Points.push_back(TTemperPointSettings{}), Process->Points.back().TargetValue = t;
    using TTexts = std::array<QString, kEntryPointFieldCount>;
    // Texts are indexed by the Entry field constants. The assertions below show instability 0,004,
    // graduation uncertainty 0,006, sensitivity 0,39 and random effects 0,0022.
    const TTexts good{QStringLiteral("0,004"), QStringLiteral("0,006"), QStringLiteral("0,39"), QStringLiteral("0,0011"),
                      QStringLiteral("0,0022")};
    struct TCase {
        const char* What;
        int Point;
        std::function<void(TTexts&)> Change;
        int Field;
        QString Message;
    };
    const TCase cases[] = {
        {"empty sensitivity", 0, [](TTexts& t) { t[EntrySensitivityField].clear(); }, EntrySensitivityField,
         QStringLiteral("Параметр не задан: «Чувствительность ЭТС в данной точке, Ом/°С»")},
        {"empty instability at the first point", 0, [](TTexts& t) { t[EntryInstabilityField].clear(); },
         EntryInstabilityField, QStringLiteral("Параметр не задан: «Нестабильность ЭТС за межповер. интервал,°С»")},
        {"zero sensitivity would stay missing", 1, [](TTexts& t) { t[EntrySensitivityField] = QStringLiteral("0"); },
         EntrySensitivityField, StringText(367)},
        {"negative random effect", 1, [](TTexts& t) { t[EntryRandomRtdField] = QStringLiteral("-1"); },
         EntryRandomRtdField,
         QStringLiteral("Поле «Случайные эффекты изм. ТС в данной точке u(r lab2), Ом»: значение не может быть отрицательным")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TTexts texts = good;
        c.Change(texts);
        const TFieldCheck check = LeaveEntryPointPage(*Process, c.Point, texts);
        EXPECT_FALSE(check.Passed);
        EXPECT_EQ(check.Field, c.Field);
        EXPECT_EQ(check.Message, c.Message);
        // The sensitivity must still hold 0.1, the value the point had before the refused leave.
        EXPECT_DOUBLE_EQ(Process->Points[size_t(c.Point)].EtrSense, 0.1);
    }
    // A later point does not show (nor read) the thermometer's instability and uncertainty.
    TTexts later = good;
    later[EntryInstabilityField].clear();
    // Point 1 passes with its instability empty, stores sensitivity 0.39 and adds no reference
    // thermometer.
    ASSERT_TRUE(LeaveEntryPointPage(*Process, 1, later).Passed);
    EXPECT_DOUBLE_EQ(Process->Points[1].EtrSense, 0.39);
    EXPECT_TRUE(Process->Etalons.empty());
    // Only the first point creates the single reference thermometer and writes its instability and
    // graduation coefficients.
    ASSERT_TRUE(LeaveEntryPointPage(*Process, 0, good).Passed);
    ASSERT_EQ(Process->Etalons.size(), 1u);
    EXPECT_DOUBLE_EQ(Process->Etalons[0].Thermistor.Coeffs[CoeffInstability], 0.004);
    EXPECT_DOUBLE_EQ(Process->Etalons[0].Thermistor.Coeffs[CoeffGraduationU], 0.006);
    EXPECT_DOUBLE_EQ(Process->Points[0].SluchEffThermo, 0.0022);
}

TEST_F(WizardRules, PagesLeavingChecks)
{
    TWizardRules session(*Process);
    // With the flag true the channels page is left at once. With it false the result carries
    // question 362, status 363 and the generator channel field instead.
    EXPECT_TRUE(session.LeaveChannelsPage(true).Passed);
    const TLeaveCheck noGen = session.LeaveChannelsPage(false);
    EXPECT_EQ(noGen.QuestionId, 362);
    EXPECT_EQ(noGen.StatusId, 363);
    EXPECT_EQ(noGen.Field, TWizardField::GenChannel);

    struct TCase {
        std::array<QString, kUncertaintyCount> Texts;
        TWizardField Field;
        const char* Problem;
    };
    // Each row breaks one of the five uncertainty texts. A zero is refused in the third position
    // but accepted in the fifth, so the zero rule differs by position. Problem holds the complaint
    // without the field name.
    const QString ok = QStringLiteral("0,01");
    const TCase cases[] = {
        {{QString(), ok, ok, ok, ok}, TWizardField::Uncertainty0, "значение не задано"},
        {{ok, QStringLiteral("abc"), ok, ok, ok}, TWizardField::Uncertainty1, "«abc» не является числом"},
        {{ok, ok, QStringLiteral("0"), ok, ok}, TWizardField::Uncertainty2, "значение не должно быть равно 0"},
        {{ok, ok, ok, QStringLiteral("-1"), ok}, TWizardField::Uncertainty3, "значение не может быть отрицательным"},
        {{ok, ok, ok, ok, QStringLiteral("0")}, TWizardField::None, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Problem);
        // Cleared before every row. The check below expects the first value to stay 0 even when
        // only a later text is bad, so a refusal stores none of the texts.
        Process->General.Uncertainty = {};
        const TLeaveCheck check = session.LeaveUncertaintyPage(c.Texts);
        EXPECT_EQ(check.Passed, c.Field == TWizardField::None);
        EXPECT_EQ(check.Field, c.Field);
        EXPECT_EQ(check.Problem, QString::fromUtf8(c.Problem));
        EXPECT_DOUBLE_EQ(Process->General.Uncertainty[0], check.Passed ? 0.01 : 0.0);
    }
}

// The completion rule counts only verdicts: a channel without a signal, a verification
// without points and one without channels are listed as having none.
TEST_F(WizardRules, CompletionListsWhatHasNoVerdict)
{
    // General data is filled in first, so that the only entries left in the list are missing
    // verdicts.
    Process->ManagerId = 1;
    Process->General.DeviceId = 1;
    Process->General.Humidity = 45.0f;
    Process->General.Pressure = 750.0f;
    TWizardRules session(*Process);
    // With no channels the list holds a single entry for the whole process.
    EXPECT_EQ(session.CheckCompletion().Undetermined, QStringList{QStringLiteral("нет каналов")});

    // Channel 1 has no signal. Channel 2 is a fully described thermometer, but the process has no
    // points.
    AddChannel(Codes::Sig1None);
    TMeasureChannel& thermometer = AddChannel(Codes::Sig1Rtd);
    thermometer.RtdType = 6;
    thermometer.NominalCode = 2;
    thermometer.RtdClass = 1;
    const TCompletion completion = session.CheckCompletion();
    // Possible() holds although two items are listed, so items without a verdict do not block
    // completion. Channels are numbered from 1 in the messages.
    EXPECT_TRUE(completion.Possible());
    EXPECT_EQ(completion.Undetermined, (QStringList{QStringLiteral("Канал 1: не задан тип сигнала канала"),
                                                    QStringLiteral("Канал 2: нет точек поверки")}));
}
