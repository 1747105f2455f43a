// The point editor and the additional-parameter entry.
#include "gui/widgets/numeric_edit.h"
#include "gui/wizard/parameter_entry_form.h"
#include "gui/wizard/point_dialog.h"
#include "setup_fixture.h"

#include <QLabel>

namespace {

class PointEditor : public SetupTest
{
protected:
    // Channel 1 is set up as the thermometer under test and channel 2 as the reference
    // thermometer. The points' EtalonChannel values in these tests refer to these channel numbers.
    void SetUp() override
    {
        SetupTest::SetUp();
        StoreProcess();
        AddChannel(1, Codes::Sig1Rtd, QStringLiteral("UUT"));
        AddChannel(2, Codes::Sig1RefRtd, QStringLiteral("REF"));
    }
};

} // namespace

// Expected visibility, read from the table. The target field is always shown. The reference list
// is shown only in per-point mode. Deviation and travel are hidden only for a virtual generation
// channel (genType 0) or a virtual reference. Sensitivity is shown only for the 2009 kind, in
// measuring mode, with reference channel 1. The two random-effect fields are shown for the 2009
// kind unless the reference is virtual.
TEST_F(PointEditor, FieldsFollowTheProcessKindAndItsReference)
{
    struct Case {
        const char* what;
        uint8_t kind;
        uint8_t mode;
        uint8_t referenceChannel;
        uint8_t genType;
        bool reference, deviation, sensitivity, randomEffects;
    } cases[] = {
        {"unified signal, measuring channel", Codes::UnifiedInput, Codes::EtalonMeasuring, 1, 1, false, true, false, false},
        {"2009, reference thermometer channel", Codes::Rtd2009, Codes::EtalonMeasuring, 1, 1, false, true, true, true},
        {"2009, thermometer under test as reference", Codes::Rtd2009, Codes::EtalonMeasuring, 0, 1, false, true, false, true},
        {"2009, reference per point", Codes::Rtd2009, Codes::EtalonPerPoint, 1, 1, true, true, false, true},
        {"1994, generation channel of the calibrator", Codes::Rtd1994, Codes::EtalonGeneration, 1, 1, false, true, false, false},
        {"virtual generation channel", Codes::Rtd2009, Codes::EtalonGeneration, 1, 0, false, false, false, false},
        {"virtual reference", Codes::Rtd2009, Codes::EtalonVirtual, 1, 1, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's Process is overwritten for each case before a new form is built, so each
        // form reads only the current case's settings.
        Process.General.ProcessKind = c.kind;
        Process.CommonEtalon = c.mode;
        Process.GenChannel.ChannelType = c.genType;
        TTemperPointSettings point;
        point.EtalonChannel = c.referenceChannel;
        TPointDialogForm form(Process, point);
        EXPECT_TRUE(form.IsShown(form.Ui.Target));
        EXPECT_EQ(form.IsShown(form.Ui.Reference), c.reference);
        EXPECT_EQ(form.IsShown(form.Ui.Deviation), c.deviation);
        EXPECT_EQ(form.IsShown(form.Ui.Travel), c.deviation);
        EXPECT_EQ(form.IsShown(form.Ui.Sensitivity), c.sensitivity);
        EXPECT_EQ(form.IsShown(form.Ui.RandomRtd), c.randomEffects);
        EXPECT_EQ(form.IsShown(form.Ui.RandomThermostat), c.randomEffects);
    }
}

TEST_F(PointEditor, ZeroSensitivityIsRefusedAndShownFieldsAreTakenOver)
{
    Process.CommonEtalon = Codes::EtalonMeasuring;
    TTemperPointSettings point;
    point.EtalonChannel = 1;
    point.PointNumber = 3;
    TPointDialogForm form(Process, point);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Параметры точки №3"));
    // The field is cleared and then typed into, so the minus goes through the key filter and the
    // target field must accept a value below zero.
    Put(form.Ui.Target, QString());
    Type(form.Ui.Target, QStringLiteral("-38.83"));     // below 0 °C
    Put(form.Ui.Sensitivity, QStringLiteral("0"));
    Put(form.Ui.RandomRtd, QStringLiteral("0,002"));
    // Only the zero sensitivity is wrong, so the single message is string 367, the focus goes to
    // Sensitivity and the dialog stays open. The point keeps its starting target of 50.
    form.accept();
    EXPECT_EQ(Shown(), QStringList{StringText(367)});
    EXPECT_EQ(form.focusWidget(), form.Ui.Sensitivity);
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_FLOAT_EQ(point.TargetValue, 50.0f);      // nothing taken over

    // Once the sensitivity is valid, the same accept takes over every shown field together: the
    // target as float, and the sensitivity and the random effect as double.
    Put(form.Ui.Sensitivity, QStringLiteral("0,0985"));
    Messages.Clear();
    form.accept();
    EXPECT_TRUE(Shown().isEmpty());
    ASSERT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FLOAT_EQ(point.TargetValue, -38.83f);
    EXPECT_DOUBLE_EQ(point.EtrSense, 0.0985);
    EXPECT_DOUBLE_EQ(point.SluchEffRtd, 0.002);

    // Per point: the point's own reference comes from its list; "по точкам" is not offered.
    Process.CommonEtalon = Codes::EtalonPerPoint;
    TTemperPointSettings own;
    TPointDialogForm perPoint(Process, own);
    // In per-point mode the reference list leaves out the per-point entry (string 482), because a
    // single point cannot defer to itself.
    for (int i = 0; i < perPoint.Ui.Reference->count(); ++i)
        EXPECT_NE(perPoint.Ui.Reference->itemText(i), StringText(482));
    // The last entry is the virtual reference; accepting it stores Codes::EtalonVirtual in the
    // point's EtalonType.
    perPoint.Ui.Reference->setCurrentIndex(perPoint.Ui.Reference->count() - 1);   // "виртуальный"
    perPoint.accept();
    ASSERT_EQ(perPoint.result(), QDialog::Accepted);
    EXPECT_EQ(own.EtalonType, Codes::EtalonVirtual);

    // A virtual reference takes only the target; the hidden fields keep the point's values.
    Process.CommonEtalon = Codes::EtalonVirtual;
    TTemperPointSettings virtualPoint;
    TPointDialogForm target(Process, virtualPoint);
    Put(target.Ui.Target, QStringLiteral("100"));
    // The deviation field is hidden for a virtual reference, so its unreadable text is never
    // parsed. The accept succeeds and MaxTargetError keeps its starting 0.1.
    Put(target.Ui.Deviation, QStringLiteral("nonsense"));
    target.accept();
    ASSERT_EQ(target.result(), QDialog::Accepted);
    EXPECT_FLOAT_EQ(virtualPoint.TargetValue, 100.0f);
    EXPECT_FLOAT_EQ(virtualPoint.MaxTargetError, 0.1f);
}

// For RTD and thermocouple signals the class field is shown, labelled with string 81 or 77. Make
// is shown only for the 2009 kind with rtdType 5, not 7. Tolerance, measure type, units and view
// are shown only for unified current or resistance signals.
TEST_F(PointEditor, EntryChannelPageAsksWhatTheSignalLacks)
{
    struct Case {
        const char* what;
        uint8_t kind;
        uint8_t signal;
        uint8_t rtdType;
        bool classShown;
        QString classLabel;
        bool make, tolerance, display;
    } cases[] = {
        {"2009 platinum thermometer", Codes::Rtd2009, Codes::Sig1Rtd, 5, true, StringText(81), true, false, false},
        {"2009 copper thermometer", Codes::Rtd2009, Codes::Sig1Rtd, 7, true, StringText(81), false, false, false},
        {"thermocouple", Codes::Thermocouple, Codes::Sig1Tc, 0, true, StringText(77), false, false, false},
        {"current", Codes::UnifiedInput, Codes::Sig1Current, 0, false, QString(), false, true, true},
        {"resistance", Codes::UnifiedInput, Codes::Sig1Resistance, 0, false, QString(), false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Process.General.ProcessKind = c.kind;
        TMeasureChannel channel;
        channel.SetSignalType(Process.DeviceType, c.signal);
        channel.RtdType = c.rtdType;
        // A point index of -1 opens the channel page. Non-negative values open the page of that
        // zero-based point (index 3 is headed "Точка 4").
        TParameterEntryForm form(Process, channel, -1);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Введите параметр"));
        EXPECT_EQ(form.IsShown(form.Ui.Class), c.classShown);
        if (c.classShown) {
            EXPECT_EQ(form.Ui.ClassLabel->text(), c.classLabel);
        }
        EXPECT_EQ(form.IsShown(form.Ui.Make), c.make);
        EXPECT_EQ(form.IsShown(form.Ui.Tolerance), c.tolerance);
        EXPECT_EQ(form.IsShown(form.Ui.MeasureType), c.display);
        EXPECT_EQ(form.IsShown(form.Ui.Units), c.display);
        EXPECT_EQ(form.IsShown(form.Ui.View), c.display);
    }
}

TEST_F(PointEditor, EntryChannelPageChecksAndTakesOver)
{
    // A current channel read from the archive: no tolerance yet.
    Process.General.ProcessKind = Codes::UnifiedInput;
    TMeasureChannel current;
    current.SetSignalType(Process.DeviceType, Codes::Sig1Current);
    // A MaxError of -1 stands for a missing tolerance, so the field opens empty. The refused
    // accept leaves it at -1.
    current.MaxError = -1.0;
    current.MeasureType = 0;
    TParameterEntryForm form(Process, current, -1);
    EXPECT_TRUE(form.Ui.Tolerance->text().isEmpty());
    EXPECT_FALSE(form.Ui.Units->isEnabled());
    form.accept();
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("Параметр не задан: «Допуск, %»")});
    // FieldNamedButNotShown returns empty here, so the field named in the message is visible and
    // the user can find it.
    EXPECT_EQ(FieldNamedButNotShown(form, Shown().value(0)), QString());
    Put(form.Ui.Tolerance, QStringLiteral("0,5,"));
    Messages.Clear();
    form.accept();
    ASSERT_EQ(Shown(), QStringList{QStringLiteral("Поле «Допуск, %»: «0,5,» не является числом")});
    EXPECT_EQ(form.focusWidget(), form.Ui.Tolerance);
    EXPECT_DOUBLE_EQ(current.MaxError, -1.0);
    // "другой" clears and opens the unit; "температура" fixes it to °C.
    Choose(form.Ui.MeasureType, 1);
    EXPECT_TRUE(form.Ui.Units->isEnabled());
    EXPECT_TRUE(form.Ui.Units->text().isEmpty());
    Choose(form.Ui.MeasureType, 0);
    EXPECT_EQ(form.Ui.Units->text(), QStringLiteral("°C"));
    EXPECT_FALSE(form.Ui.Units->isEnabled());
    Choose(form.Ui.MeasureType, 1);
    Put(form.Ui.Units, QStringLiteral("бар"));
    Choose(form.Ui.View, 1);
    Put(form.Ui.Tolerance, QStringLiteral("0,25"));
    Messages.Clear();
    form.accept();
    EXPECT_TRUE(Shown().isEmpty());
    ASSERT_EQ(form.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(current.MaxError, 0.25);
    EXPECT_EQ(current.MeasureType, 1);
    EXPECT_EQ(current.Units, QStringLiteral("бар"));
    EXPECT_EQ(current.View, 1);

    // Pt 1,3850 recorded with its 1994 type in a 2009 verification: the heading names the
    // cause and the page proposes Pt 1,3850(6651-2009), which "OK" takes over.
    Process.General.ProcessKind = Codes::Rtd2009;
    Process.Channels.push_back(TMeasureChannel{});
    TMeasureChannel& recorded = Process.Channels.back();
    recorded.SetSignalType(Process.DeviceType, Codes::Sig1Rtd);
    // RtdType 1 with RtdClass 255 (no class) in a 2009 process. The type list and Make are shown,
    // and the accept writes the proposed type 6. Class entry 1 is stored as RtdClass 1.
    recorded.RtdType = 1;
    recorded.NominalCode = 2;
    recorded.RtdClass = 255;
    TParameterEntryForm typeForm(Process, recorded, -1);
    EXPECT_TRUE(typeForm.Ui.Heading->text().contains(QStringLiteral("тип ТС Pt 1,3850 по ГОСТ 6651-94")))
        << typeForm.Ui.Heading->text().toStdString();
    EXPECT_TRUE(typeForm.IsShown(typeForm.Ui.RtdType));
    EXPECT_TRUE(typeForm.IsShown(typeForm.Ui.Make));
    EXPECT_EQ(typeForm.Ui.RtdType->currentText(), QStringLiteral("Pt 1,3850(6651-2009)"));
    Choose(typeForm.Ui.Class, 1);
    Messages.Clear();
    typeForm.accept();
    EXPECT_TRUE(Shown().isEmpty());
    ASSERT_EQ(typeForm.result(), QDialog::Accepted);
    EXPECT_EQ(recorded.RtdType, 6);
    EXPECT_EQ(recorded.RtdClass, 1);

    // A thermometer without a class; in a 1994 process class AA turns into A.
    Process.General.ProcessKind = Codes::Rtd1994;
    TMeasureChannel rtd;
    rtd.SetSignalType(Process.DeviceType, Codes::Sig1Rtd);
    rtd.RtdClass = 255;
    TParameterEntryForm classForm(Process, rtd, -1);
    // RtdClass 255 leaves the class list without a selection, so the accept is refused with a "not
    // set" message and the focus goes to the list.
    EXPECT_EQ(classForm.Ui.Class->currentIndex(), -1);
    Messages.Clear();
    classForm.accept();
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("Параметр не задан: «Класс ТС»")});
    EXPECT_EQ(FieldNamedButNotShown(classForm, Shown().value(0)), QString());
    EXPECT_EQ(classForm.focusWidget(), classForm.Ui.Class);
    // Here the first entry is "A" and it is stored as code 1, the same code that entry 1 gave in
    // the 2009 list above.
    Choose(classForm.Ui.Class, 0);
    EXPECT_EQ(classForm.Ui.Class->currentText(), QStringLiteral("A"));
    classForm.accept();
    ASSERT_EQ(classForm.result(), QDialog::Accepted);
    EXPECT_EQ(rtd.RtdClass, 1);
}

TEST_F(PointEditor, EntryPointPageFillsThePointAndTheReferenceThermometer)
{
    AddPoints(4);
    // The reference instruments are cleared so that opening a point page has to create the one it
    // writes into.
    Process.Etalons.clear();
    TParameterEntryForm fourth(Process, Process.Channels.front(), 3);
    // The point is named with its set value.
    EXPECT_EQ(fourth.Ui.Heading->text(), QStringLiteral("Точка 4: заданное значение 40 °C"));
    // Instability and calibration belong to the reference thermometer, not to a point. They are
    // offered only on the first point's page, and it writes them to Etalons[0].Thermistor.Coeffs.
    EXPECT_FALSE(fourth.IsShown(fourth.Ui.Instability));
    EXPECT_FALSE(fourth.IsShown(fourth.Ui.Calibration));
    // A process without reference instruments gains an empty one for these values.
    ASSERT_EQ(Process.Etalons.size(), 1u);

    TParameterEntryForm first(Process, Process.Channels.front(), 0);
    EXPECT_EQ(first.Ui.Heading->text(), QStringLiteral("Точка 1: заданное значение 10 °C"));
    ASSERT_TRUE(first.IsShown(first.Ui.Instability));
    EXPECT_FALSE(first.Ui.Instability->toolTip().isEmpty());
    EXPECT_FALSE(first.Ui.Calibration->toolTip().isEmpty());
    Put(first.Ui.Instability, QStringLiteral("0,004"));
    Put(first.Ui.Calibration, QStringLiteral("0,006"));
    // An empty sensitivity is refused with the field's full label, and the focus goes to it. The
    // instability and calibration entered above are not yet stored.
    Put(first.Ui.Sensitivity, QString());
    first.accept();
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("Параметр не задан: «Чувствительность ЭТС в данной точке, Ом/°С»")});
    EXPECT_EQ(first.focusWidget(), first.Ui.Sensitivity);
    Put(first.Ui.Sensitivity, QStringLiteral("0,39"));
    Put(first.Ui.RandomRtd, QStringLiteral("0,0011"));
    Put(first.Ui.RandomThermostat, QStringLiteral("0,0022"));
    Messages.Clear();
    first.accept();
    ASSERT_EQ(first.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(Process.Etalons[0].Thermistor.Coeffs[CoeffInstability], 0.004);
    EXPECT_DOUBLE_EQ(Process.Etalons[0].Thermistor.Coeffs[CoeffGraduationU], 0.006);
    EXPECT_DOUBLE_EQ(Process.Points[0].EtrSense, 0.39);
    EXPECT_DOUBLE_EQ(Process.Points[0].SluchEffRtd, 0.0011);
    EXPECT_DOUBLE_EQ(Process.Points[0].SluchEffThermo, 0.0022);
    // Only the opened point is written: point 2 keeps the sensitivity of 0.1 it had before.
    EXPECT_DOUBLE_EQ(Process.Points[1].EtrSense, 0.1);
}

TEST_F(PointEditor, EntryCancelAsksFirst)
{
    TMeasureChannel channel;
    channel.SetSignalType(Process.DeviceType, Codes::Sig1Rtd);
    TParameterEntryForm form(Process, channel, -1);
    // The form is shown so that its visibility shows whether reject really closed it.
    form.show();
    // Answering Cancel to the OK/Cancel question (string 380) keeps the form open. Answering OK
    // closes it with Rejected.
    Messages.Answer(TMessageAnswer::Cancel);
    form.reject();
    ASSERT_EQ(Shown(), QStringList{StringText(380)});
    EXPECT_EQ(Messages.Log[0].Buttons, TMessageButtons::OkCancel);
    EXPECT_TRUE(form.isVisible());
    Messages.Answer(TMessageAnswer::Ok);
    form.reject();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(PointEditor, EntryOpensModallyForTheEvaluation)
{
    AddPoints(2);
    TParameterEntryDialogs entry;
    // The handler runs when the form opens modally: it fills the sensitivity and accepts. Open
    // then returns true and the value reaches point index 1.
    WhenModal<TParameterEntryForm>([](TParameterEntryForm* form) {
        Put(form->Ui.Sensitivity, QStringLiteral("0,4"));
        form->accept();
    });
    EXPECT_TRUE(entry.Open(Process, Process.Channels.front(), 1));
    EXPECT_DOUBLE_EQ(Process.Points[1].EtrSense, 0.4);
    // A point the process does not hold opens nothing.
    EXPECT_FALSE(entry.Open(Process, Process.Channels.front(), 2));
}
