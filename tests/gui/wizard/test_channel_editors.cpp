// The channel editor, the generation channel editor and the parameter view of the
// channels page.
#include "gui/widgets/numeric_edit.h"
#include "gui/widgets/text_guard.h"
#include "gui/wizard/channel_dialog.h"
#include "gui/wizard/channel_param_view.h"
#include "db/registry_store.h"
#include "gui/wizard/gen_channel_dialog.h"
#include "gui/wizard/instrument_type_fields.h"
#include "gui/wizard/parameter_entry_form.h"
#include "process/record_actions.h"
#include "setup_fixture.h"

#include <QSpinBox>
#include <QStackedWidget>
#include <QtTest/QTest>

namespace {

// Fixture for the channel editor tests: every test starts from a stored process whose sample count
// is 5, and ValidChannel builds the channel that each test then spoils or changes.
class ChannelEditor : public SetupTest
{
protected:
    // The base SetUp has to run first so that Process and Db exist before StoreProcess writes the
    // process. The sample count of 5 is what caps the skip count at 4 in
    // ValuesAreTakenOverByTheSignal.
    void SetUp() override
    {
        SetupTest::SetUp();
        StoreProcess();
        Process.General.SampleCount = 5;
    }
    // A channel whose fields pass every check for its signal.
    TMeasureChannel ValidChannel(uint8_t signal)
    {
        TMeasureChannel channel;
        channel.ChannelNumber = 3;
        channel.Serial = QStringLiteral("A-17");
        channel.SetSignalType(Process.DeviceType, signal);
        // Signal limits of 4..20 and measured limits of -50..150 are distinct and in order, so
        // each case trips only the one check it spoils.
        channel.LowSignal = 4.0;
        channel.HighSignal = 20.0;
        channel.LowMeasure = -50.0;
        channel.HighMeasure = 150.0;
        // The thermometer type follows the process kind: 1 for Rtd1994 and 6 for every other kind.
        // Because of this, ProcessKind must be set before this call, and the cases that pick index
        // 5 or 4 break exactly one rule.
        channel.RtdType = Process.General.ProcessKind == Codes::Rtd1994 ? 1 : 6;
        channel.RtdClass = 1;
        return channel;
    }
};

} // namespace

// Each case opens a fresh editor, spoils one field and presses OK. The editor must stay open, show
// exactly that one error under the application title, focus the offending field and leave the
// channel unchanged.
TEST_F(ChannelEditor, ChecksRunInOrderAndKeepTheEditorOpenOnTheField)
{
    using Form = TChannelDialogForm;
    // what labels the trace; kind and signal set up the process and the channel; spoil edits the
    // open form; message is the only text expected; field returns the widget that must end up with
    // focus.
    struct Case {
        const char* what;
        uint8_t kind;
        uint8_t signal;
        std::function<void(Form&)> spoil;
        QString message;
        std::function<QWidget*(Form&)> field;
    } cases[] = {
        {"no signal", Codes::Rtd2009, Codes::Sig1None, [](Form&) {}, StringText(352), [](Form& f) { return f.Ui.Signal; }},
        {"no serial, checked before the limits", Codes::Rtd2009, Codes::Sig1Current,
         [](Form& f) { Put(f.Ui.Serial, QString()); Put(f.Ui.LowSignal, QStringLiteral("30")); }, StringText(353),
         [](Form& f) { return f.Ui.Serial; }},
        {"equal signal limits", Codes::UnifiedInput, Codes::Sig1Current, [](Form& f) { Put(f.Ui.LowSignal, QStringLiteral("20")); },
         StringText(354), [](Form& f) { return f.Ui.LowSignal; }},
        {"measured limits reversed", Codes::UnifiedInput, Codes::Sig1Voltage,
         [](Form& f) { Put(f.Ui.LowMeasure, QStringLiteral("200")); }, StringText(355), [](Form& f) { return f.Ui.LowMeasure; }},
        {"no error limit", Codes::UnifiedInput, Codes::Sig1Current, [](Form& f) { Put(f.Ui.MaxError, QString()); },
         QStringLiteral("Параметр не задан: «Допустимая ошибка»"), [](Form& f) { return f.Ui.MaxError; }},
        {"no decimals", Codes::UnifiedInput, Codes::Sig1Current, [](Form& f) { Put(f.Ui.Precision, QString()); },
         StringText(357), [](Form& f) { return f.Ui.Precision; }},
        {"a limit that is no number", Codes::UnifiedInput, Codes::Sig1Current,
         [](Form& f) { Put(f.Ui.HighSignal, QStringLiteral("2,0,0")); },
         QStringLiteral("Поле «ВП сигнала»: «2,0,0» не является числом"), [](Form& f) { return f.Ui.HighSignal; }},
        {"resistance limits reversed", Codes::UnifiedInput, Codes::Sig1Resistance,
         [](Form& f) { Put(f.Ui.LowResistance, QStringLiteral("100")); Put(f.Ui.HighResistance, QStringLiteral("50")); },
         StringText(354), [](Form& f) { return f.Ui.LowResistance; }},
        {"2009 thermometer type in a 1994 process", Codes::Rtd1994, Codes::Sig1Rtd,
         [](Form& f) { f.Ui.RtdType->setCurrentIndex(5); }, StringText(358), [](Form& f) { return f.Ui.RtdType; }},
        {"class AA in a 1994 process", Codes::Rtd1994, Codes::Sig1Rtd, [](Form& f) { f.Ui.RtdClass->setCurrentIndex(0); },
         StringText(358), [](Form& f) { return f.Ui.RtdClass; }},
        {"1994 thermometer type in a 2009 process", Codes::Rtd2009, Codes::Sig1Rtd,
         [](Form& f) { f.Ui.RtdType->setCurrentIndex(4); }, StringText(358), [](Form& f) { return f.Ui.RtdType; }},
        {"channel number 0", Codes::Rtd2009, Codes::Sig1Rtd, [](Form& f) { Put(f.Ui.Number, QStringLiteral("0")); },
         StringText(351), [](Form& f) { return f.Ui.Number; }},
        {"channel number with decimals", Codes::Rtd2009, Codes::Sig1Rtd, [](Form& f) { Put(f.Ui.Number, QStringLiteral("2,5")); },
         StringText(351), [](Form& f) { return f.Ui.Number; }},
        {"channel number beyond 255", Codes::Rtd2009, Codes::Sig1Rtd, [](Form& f) { Put(f.Ui.Number, QStringLiteral("256")); },
         QStringLiteral("Номер канала должен быть от 1 до 255"), [](Form& f) { return f.Ui.Number; }},
        {"reference thermocouple without instrument", Codes::Thermocouple, Codes::Sig1RefTc, [](Form&) {},
         StringText(366), [](Form& f) { return f.Ui.Etalon; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // ValidChannel reads ProcessKind, so the kind is set first.
        Process.General.ProcessKind = c.kind;
        TMeasureChannel channel = ValidChannel(c.signal);
        // A copy taken before the editor opens, so the check below can prove that a refused accept
        // wrote nothing back.
        const TMeasureChannel before = channel;
        Form form(TChannelDialogMode::Edit, Process, channel, Db);
        c.spoil(form);
        // Clearing here means Shown() holds only what this accept displayed. The "no serial" case
        // spoils both the serial and LowSignal (30 > 20), and only the serial message appears, so
        // checking stops at the first failure.
        Messages.Clear();
        form.accept();
        EXPECT_NE(form.result(), QDialog::Accepted);
        EXPECT_EQ(Shown(), QStringList{c.message});
        ASSERT_FALSE(Messages.Log.empty());
        EXPECT_EQ(Messages.Log[0].Icon, TMessageIcon::Error);
        EXPECT_EQ(Messages.Log[0].Caption, ApplicationTitle());
        // The field lambda is called on the same form, so it compares live widget pointers.
        EXPECT_EQ(form.focusWidget(), c.field(form));
        // A field the message names is one the editor shows under that name.
        EXPECT_EQ(FieldNamedButNotShown(form, c.message), QString());
        // Serial and LowSignal stand in for the whole channel: the editor copies fields into the
        // channel only when every check passes.
        EXPECT_EQ(channel.Serial, before.Serial);
        EXPECT_EQ(channel.LowSignal, before.LowSignal);
    }
}

TEST_F(ChannelEditor, OnlyThePageOfTheSignalIsChecked)
{
    // A thermocouple channel in a 2009 process: the thermometer page and the unified-signal
    // limits hold values that would fail, but the channel does not use them.
    TMeasureChannel channel = ValidChannel(Codes::Sig1Tc);
    // RtdType 0 and equal signal limits (1 = 1) would each fail their own page's check. Accepting
    // with no message shows that the Tc page alone is validated.
    channel.RtdType = 0;
    channel.LowSignal = channel.HighSignal = 1.0;
    TChannelDialogForm form(TChannelDialogMode::Edit, Process, channel, Db);
    EXPECT_EQ(form.Ui.Pages->currentIndex(), PageTc);
    form.accept();
    // On failure the joined messages are printed to explain which check fired.
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(ChannelEditor, ValuesAreTakenOverByTheSignal)
{
    // Device type 3: a resistance channel from 440 Ω on uses the upper range.
    struct Case {
        QString high;
        // Worked threshold: "440" gives 1, "439,9" gives 0 and "1000" gives 1, so the upper range
        // starts at 440 inclusive. The comma is the decimal separator the field accepts.
        uint8_t range;
    } ranges[] = {{QStringLiteral("440"), 1}, {QStringLiteral("439,9"), 0}, {QStringLiteral("1000"), 1}};
    Process.DeviceType = Codes::DeviceTornek;
    for (const Case& c : ranges) {
        TMeasureChannel channel;
        channel.Serial = QStringLiteral("R1");
        channel.SetSignalType(Codes::DeviceTornek, Codes::Sig3Resistance);
        // Preset to 7, a value no case expects, so a result of 0 or 1 proves the editor wrote the
        // range.
        channel.ResistRange = 7;
        TChannelDialogForm form(TChannelDialogMode::Edit, Process, channel, Db);
        EXPECT_EQ(form.Ui.Pages->currentIndex(), PageResistance);
        Put(form.Ui.LowResistance, QStringLiteral("0"));
        Put(form.Ui.HighResistance, c.high);
        form.accept();
        ASSERT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(channel.ResistRange, c.range) << c.high.toStdString();
        // The editor stamps the process's current stage into the channel.
        EXPECT_EQ(channel.Stage, Process.General.Stage);
    }

    // Thermocouples: device type 1 keeps the position in the cold-junction list, device type 3
    // the channel number; both show the stored choice again.
    Process.Channels.clear();
    // Channels 4 and 9 make the cold-junction list read "Виртуальный", "Канал 4", "Канал 9", which
    // is why index 2 is channel 9.
    for (int number : {4, 9}) {
        TMeasureChannel other;
        other.ChannelNumber = uint8_t(number);
        Process.Channels.push_back(other);
    }
    for (uint8_t deviceType : {Codes::DeviceFerida, Codes::DeviceTornek}) {
        Process.DeviceType = deviceType;
        TMeasureChannel channel;
        channel.Serial = QStringLiteral("T1");
        channel.SetSignalType(deviceType, Codes::Sig1Tc);   // 5 is "ТП" for both device types
        TChannelDialogForm form(TChannelDialogMode::Add, Process, channel, Db);
        EXPECT_EQ(form.Ui.TcColdJunction->currentText(), QStringLiteral("Виртуальный"));
        form.Ui.TcColdJunction->setCurrentIndex(2);    // "Канал 9"
        form.Ui.TcType->setCurrentIndex(3);
        form.Ui.TcClass->setCurrentIndex(2);
        form.accept();
        ASSERT_EQ(form.result(), QDialog::Accepted);
        // The same pick, index 2, is stored as 2 for DeviceFerida (list position) and as 9 for
        // DeviceTornek (channel number).
        EXPECT_EQ(channel.TcjChannel, deviceType == Codes::DeviceFerida ? 2 : 9);
        EXPECT_EQ(channel.TcType(deviceType), 3);
        EXPECT_EQ(channel.TcClass, 2);
        // Reopening in Edit mode checks that both stored forms map back to the same list entry.
        TChannelDialogForm again(TChannelDialogMode::Edit, Process, channel, Db);
        EXPECT_EQ(again.Ui.TcColdJunction->currentText(), QStringLiteral("Канал 9"));
    }

    // A unified signal takes its own page, negative measured limits included.
    Process.DeviceType = Codes::DeviceFerida;
    TMeasureChannel channel = ValidChannel(Codes::Sig1Current);
    TChannelDialogForm form(TChannelDialogMode::Edit, Process, channel, Db);
    // The field is emptied first so that the typed keystrokes, minus sign and dot included, make
    // up the whole value.
    Put(form.Ui.LowMeasure, QString());
    Type(form.Ui.LowMeasure, QStringLiteral("-60.5"));
    Put(form.Ui.MaxError, QStringLiteral("0,25"));
    Put(form.Ui.Precision, QStringLiteral("2"));
    Put(form.Ui.Units, QStringLiteral("кПа"));
    form.Ui.Transfer->setCurrentIndex(1);
    // 9 is entered but 4 is stored, because SetUp made SampleCount 5.
    form.Ui.Skip->setValue(9);
    form.accept();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(channel.LowMeasure, -60.5);
    EXPECT_DOUBLE_EQ(channel.MaxError, 0.25);
    EXPECT_EQ(channel.Precision, 2);
    EXPECT_EQ(channel.Units, QStringLiteral("кПа"));
    EXPECT_EQ(channel.TransferFunction, 1);
    EXPECT_EQ(channel.SkipCount, 4);    // at most SampleCount − 1
}

TEST_F(ChannelEditor, PagesFollowTheSignal)
{
    // One instrument of each kind. The ids returned here are the item data the reference page must
    // carry.
    const int etc = AddEtc(QStringLiteral("ЭТП-5"));
    const int etr = AddEtr(QStringLiteral("ЭТС-2"));
    TMeasureChannel channel = ValidChannel(Codes::Sig1None);
    // With EtalonRef pointing at the ЭТС-2 record, switching to Sig1RefRtd selects it.
    channel.EtalonRef = uint8_t(etr);
    TChannelDialogForm form(TChannelDialogMode::Edit, Process, channel, Db);
    // With Sig1None the page stack is hidden. Every other signal in the table below shows it.
    EXPECT_TRUE(form.Ui.Pages->isHidden());
    struct Case {
        uint8_t signal;
        int page;
    } pages[] = {{Codes::Sig1Current, PageUnified}, {Codes::Sig1Voltage, PageUnified}, {Codes::Sig1Resistance, PageResistance},
                 {Codes::Sig1Rtd, PageRtd},         {Codes::Sig1Tc, PageTc},           {Codes::Sig1RefTc, PageReference},
                 {Codes::Sig1RefRtd, PageReference}};
    for (const Case& c : pages) {
        form.Ui.Signal->setCurrentIndex(c.signal);
        EXPECT_EQ(form.Ui.Pages->currentIndex(), c.page) << int(c.signal);
        EXPECT_FALSE(form.Ui.Pages->isHidden());
    }
    // The reference page lists the instruments of the chosen kind with their store ids.
    form.Ui.Signal->setCurrentIndex(Codes::Sig1RefTc);
    // Only the one instrument of the thermocouple kind is listed for Sig1RefTc.
    ASSERT_EQ(form.Ui.Etalon->count(), 1);
    EXPECT_EQ(form.Ui.Etalon->itemText(0), QStringLiteral("ЭТП-5"));
    EXPECT_EQ(form.Ui.Etalon->itemData(0).toInt(), etc);
    // Wiring is hidden for a reference thermocouple and the cold junction for a reference
    // thermometer, so each reference signal shows only its own inputs.
    EXPECT_TRUE(form.Ui.ReferenceWiring->isHidden());
    form.Ui.Signal->setCurrentIndex(Codes::Sig1RefRtd);
    EXPECT_EQ(form.Ui.Etalon->currentText(), QStringLiteral("ЭТС-2"));
    EXPECT_TRUE(form.Ui.ReferenceColdJunction->isHidden());
    // The platinum make is asked for the two 2009 platinum types only.
    form.Ui.Signal->setCurrentIndex(Codes::Sig1Rtd);
    // Types 0..8 are tried. RtdMake is visible only at indices 5 and 6.
    for (int type = 0; type < 9; ++type) {
        form.Ui.RtdType->setCurrentIndex(type);
        EXPECT_EQ(form.Ui.RtdMake->isHidden(), type != 5 && type != 6) << type;
    }
}

TEST_F(ChannelEditor, CopyOntoAnExistingNumberAsksWhetherToReplace)
{
    // The stored channel takes number 2, the number the copy will collide with.
    TMeasureChannel& stored = AddChannel(2, Codes::Sig1Rtd, QStringLiteral("OLD"));
    // No is answered first and then Yes, with a fresh form each time, so both outcomes of the same
    // question are covered.
    for (TMessageAnswer answer : {TMessageAnswer::No, TMessageAnswer::Yes}) {
        TMeasureChannel copy = ValidChannel(Codes::Sig1Rtd);
        copy.ChannelNumber = 2;
        TChannelDialogForm form(TChannelDialogMode::Copy, Process, copy, Db);
        Messages.Clear();
        // Queues the reply the message double returns to the replace question.
        Messages.Answer(answer);
        form.accept();
        ASSERT_EQ(Messages.Log.size(), 1u);
        EXPECT_EQ(Messages.Log[0].Text, StringText(350));
        EXPECT_EQ(Messages.Log[0].Buttons, TMessageButtons::YesNo);
        EXPECT_EQ(Messages.Log[0].Icon, TMessageIcon::Error);
        EXPECT_EQ(form.result() == QDialog::Accepted, answer == TMessageAnswer::Yes);
        // ReplacedChanId is the stored channel's ChanId only when the operator agrees to replace,
        // and 0 otherwise.
        EXPECT_EQ(form.ReplacedChanId(), answer == TMessageAnswer::Yes ? stored.ChanId : 0);
    }
    // Another number is no question; neither is editing a channel under its own number.
    TMeasureChannel fresh = ValidChannel(Codes::Sig1Rtd);
    // ValidChannel numbers the copy 3, which no stored channel uses, so accept raises no question.
    TChannelDialogForm form(TChannelDialogMode::Copy, Process, fresh, Db);
    Messages.Clear();
    form.accept();
    EXPECT_TRUE(Messages.Log.empty());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(ChannelEditor, GenerationChannelEditor)
{
    // Channel 1 is a reference channel and channel 2 the unit under test. The calibrator preset is
    // taken from the latter, not simply from the first channel.
    AddChannel(1, Codes::Sig1RefRtd, QStringLiteral("REF"));
    AddChannel(2, Codes::Sig1Rtd, QStringLiteral("UUT"));
    TChannelGenerate gen;
    gen.ChannelType = 0;
    gen.Signal = 0;
    TGenChannelDialogForm form(Process, gen);
    // Kind index 0 hides the signal choice. Index 1 shows it.
    EXPECT_TRUE(form.Ui.Signal->isHidden());
    // The calibrator's output is preset to what the first unit under test measures.
    form.Ui.Kind->setCurrentIndex(1);
    EXPECT_FALSE(form.Ui.Signal->isHidden());
    EXPECT_EQ(form.Ui.Signal->currentText(), StringText(439));
    EXPECT_EQ(form.Ui.Pages->currentIndex(), 2);
    // A device needs a signal.
    form.Ui.Signal->setCurrentIndex(0);
    form.accept();
    EXPECT_EQ(Shown(), QStringList{StringText(352)});
    EXPECT_EQ(form.focusWidget(), form.Ui.Signal);
    EXPECT_NE(form.result(), QDialog::Accepted);
    // Each signal shows its own range.
    struct Case {
        int signal;
        QWidget* shown;
    } ranges[] = {{1, form.Ui.CurrentType}, {2, form.Ui.VoltRange}, {3, form.Ui.ResistRange}};
    for (const Case& c : ranges) {
        form.Ui.Signal->setCurrentIndex(c.signal);
        for (QWidget* range : {static_cast<QWidget*>(form.Ui.CurrentType), static_cast<QWidget*>(form.Ui.VoltRange),
                               static_cast<QWidget*>(form.Ui.ResistRange)})
            EXPECT_EQ(range->isHidden(), range != c.shown) << c.signal;
    }
    // Signal 5 with thermocouple type 6 and cold junction 2. The comment field is stored in
    // gen.Serial.
    form.Ui.Signal->setCurrentIndex(5);
    form.Ui.TcType->setCurrentIndex(6);
    form.Ui.ColdJunction->setCurrentIndex(2);
    Put(form.Ui.Comment, QStringLiteral("генератор"));
    form.accept();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(gen.ChannelType, 1);
    EXPECT_EQ(gen.Signal, 5);
    EXPECT_EQ(gen.TcType, 6);
    EXPECT_EQ(gen.TcjChannel, 2);
    EXPECT_EQ(gen.Serial, QStringLiteral("генератор"));

    // Device type 3 starts from a virtual source whatever is stored.
    Process.DeviceType = Codes::DeviceTornek;
    // gen.ChannelType is 1 after the accept above, yet the DeviceTornek form still opens on Kind
    // index 0.
    TGenChannelDialogForm tornek(Process, gen);
    EXPECT_EQ(tornek.Ui.Kind->currentIndex(), 0);
}

TEST(ChannelParamView, RowsApplyToTheSignal)
{
    // The values are indexed by parameter row. ChannelParamRows returns one label/value pair per
    // row and "---" where the row does not apply to the signal.
    std::vector<double> values(kShownChannelParams, 0.0);
    values[0] = Codes::Sig1Tc;
    values[1] = 2;
    // The same 4.26 shows as "---" for a thermocouple and, once the signal is current, as the
    // locale's text of 4.3, rounded to one decimal.
    values[2] = 4.26;
    values[11] = 4;
    // The stored 1 is shown as "2": row 12 displays the value plus one.
    values[12] = 1;
    // Position 0 of the cold-junction value reads "Виртуальный" for DeviceFerida.
    values[13] = 0;
    values[15] = 5;
    auto rows = ChannelParamRows(Codes::DeviceFerida, values);
    ASSERT_EQ(rows.size(), size_t(kShownChannelParams));
    EXPECT_EQ(rows[0], TParamRow(QStringLiteral("Сигнал"), QStringLiteral("ТП")));
    EXPECT_EQ(rows[1].second, QStringLiteral("2"));
    EXPECT_EQ(rows[2].second, QStringLiteral("---"));     // signal limits are not a thermocouple's
    EXPECT_EQ(rows[11].second, QStringLiteral("K (ТХА)"));
    EXPECT_EQ(rows[12].second, QStringLiteral("2"));
    EXPECT_EQ(rows[13].second, QStringLiteral("Виртуальный"));
    EXPECT_EQ(rows[14].second, QStringLiteral("---"));
    for (int row : {15, 16, 17, 18, 19, 20, 21})
        EXPECT_EQ(rows[size_t(row)].second, QStringLiteral("---")) << row;

    values[0] = Codes::Sig1Current;
    values[4] = 1;
    values[13] = 3;
    rows = ChannelParamRows(Codes::DeviceFerida, values);
    EXPECT_EQ(rows[0].second, QStringLiteral("Ток"));
    EXPECT_EQ(rows[2].second, QLocale().toString(4.3, 'f', 1));
    EXPECT_EQ(rows[4].second, QStringLiteral("корнев."));
    EXPECT_EQ(rows[11].second, QStringLiteral("---"));

    // A 2009 platinum thermometer of device type 3 shows its make and its nominal of list 410.
    values.assign(kShownChannelParams, 0.0);
    values[0] = Codes::Sig3Rtd;
    // Value 6 at index 15 makes row 16 (the make) show. Value 1 later gives "---", matching
    // RtdMake being asked only for types 5 and 6.
    values[15] = 6;
    values[16] = 1;
    values[18] = 3;
    values[19] = 1;
    rows = ChannelParamRows(Codes::DeviceTornek, values);
    EXPECT_EQ(rows[0].second, QStringLiteral("ТС"));
    EXPECT_EQ(rows[16].second, QStringLiteral("Пленочный"));
    EXPECT_EQ(rows[18].second, QStringLiteral("100 Ом"));
    EXPECT_EQ(rows[19].second, QStringLiteral("4-х проводная"));
    EXPECT_EQ(rows[13].second, QStringLiteral("---"));
    values[15] = 1;
    EXPECT_EQ(ChannelParamRows(Codes::DeviceTornek, values)[16].second, QStringLiteral("---"));
    values[0] = Codes::Sig3RefTc;
    // For DeviceTornek the stored 2 is a channel number and reads "Канал 2".
    values[13] = 2;
    rows = ChannelParamRows(Codes::DeviceTornek, values);
    EXPECT_EQ(rows[13].second, QStringLiteral("Канал 2"));
    EXPECT_EQ(rows[21].second, QStringLiteral("0"));
}

// A character the database cannot hold never reaches a stored field: typed or pasted, it
// is dropped at once, and the operator is told which field and which character.
TEST_F(ChannelEditor, CharactersTheDatabaseCannotHoldAreDroppedWhereTheyAreTyped)
{
    TMeasureChannel channel = ValidChannel(Codes::Sig1Current);
    TChannelDialogForm form(TChannelDialogMode::Edit, Process, channel, Db);
    // The form is shown so that QTest::keyClicks reaches the line edit as real key events.
    form.show();
    QLineEdit* serial = form.Ui.Serial;
    serial->clear();
    // Plain ASCII is typed, and no refusal may be recorded.
    QTest::keyClicks(serial, QStringLiteral("Pt-5"));
    EXPECT_TRUE(LastDatabaseTextRefusal(*serial).isEmpty());
    // typed is what arrives, kept is the text left after refused characters are dropped, and told
    // is a fragment the refusal must contain (empty means no refusal).
    struct TCase {
        const char* what;
        QString typed;
        QString kept;
        QString told;
    } cases[] = {
        {"ohm sign", QStringLiteral("R=5Ω"), QStringLiteral("R=5"), QStringLiteral("«Ω» (U+03A9)")},
        {"a smile outside the basic plane", QStringLiteral("A\U0001F600B"), QStringLiteral("AB"), QStringLiteral("(U+1F600)")},
        {"Russian letters, №, ±, °", QStringLiteral("№ 5 ±0,1 °C Ёж"), QStringLiteral("№ 5 ±0,1 °C Ёж"), QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the property a previous case may have set, so each case reads only its own
        // refusal.
        serial->setProperty("databaseTextRefusal", QVariant());
        serial->clear();
        serial->insert(c.typed);   // typing and pasting both end here
        // kept is cut to the field's maxLength, because the line edit truncates on its own.
        EXPECT_EQ(serial->text(), c.kept.left(serial->maxLength()));
        const QString told = LastDatabaseTextRefusal(*serial);
        if (c.told.isEmpty()) {
            EXPECT_TRUE(told.isEmpty()) << told.toStdString();
        } else {
            // The refusal names the field by its label text, StringText(72), with the colon
            // removed and the text trimmed.
            EXPECT_TRUE(told.startsWith(QStringLiteral("Поле «%1»").arg(StringText(72).remove(QLatin1Char(':')).trimmed())))
                << told.toStdString();
            EXPECT_TRUE(told.contains(c.told)) << told.toStdString();
        }
    }
}

// The channel's instrument type: proposed from the previous process's channel with the same
// signal, stored with the channel when chosen, shown again as the channel's own.
TEST_F(ChannelEditor, TheInstrumentTypeIsProposedFromThePreviousProcessAndStoredWithTheChannel)
{
    // Two instrument types are stored. The first has three modifications and the second one, so
    // switching type visibly reloads the modification list.
    TInstrumentType type{0, QStringLiteral("Термопреобразователи сопротивления"), QStringLiteral("12345-06"),
                         {QStringLiteral("ТСП-100"), QStringLiteral("ТСП-100/2"), QStringLiteral("ТСП-50")}, 24};
    TInstrumentType other{0, QStringLiteral("Термопары"), QStringLiteral("54321-07"), {QStringLiteral("ТХА")}, 12};
    ASSERT_TRUE(TRegistryStore(Db).SaveInstrumentType(type));
    ASSERT_TRUE(TRegistryStore(Db).SaveInstrumentType(other));
    // The previous process: a resistance thermometer of that type, exported once.
    TMeasureChannel& previous = AddChannel(1, Codes::Sig1Rtd, QStringLiteral("P-1"));
    previous.Registry = {type, QStringLiteral("ТСП-100/2"), QDate(2026, 12, 1), QStringLiteral("ноябрь.xml")};
    ASSERT_TRUE(TRegistryStore(Db).SaveChannelRegistry(previous));

    // A copy of Process with no channels is inserted as a new party. Its larger PartyId makes
    // Process the previous process.
    TCalibrator current = Process;
    current.Channels.clear();
    ASSERT_TRUE(TProcessStore(Db).InsertPartyWithSettings(current));
    current.PartyId = TProcessStore(Db).LastPartyId(current);
    ASSERT_GT(current.PartyId, Process.PartyId);

    TRecordActions records(Db, nullptr);
    TMeasureChannel channel = ValidChannel(Codes::Sig1Rtd);
    {
        TChannelDialogForm form(TChannelDialogMode::Add, current, channel, Db);
        EXPECT_EQ(form.Ui.Registry->Type->currentData().toInt(), type.Id);
        EXPECT_EQ(form.Ui.Registry->Modification->currentText(), QStringLiteral("ТСП-100/2"));
        // All three modifications of the proposed type are offered, with the previous channel's
        // one selected.
        EXPECT_EQ(form.Ui.Registry->Modification->count(), 3);
        // No channel of the previous process has this signal: nothing proposed.
        form.Ui.Signal->setCurrentIndex(Codes::Sig1Tc);
        EXPECT_EQ(form.Ui.Registry->Type->currentIndex(), 0);
        form.Ui.Signal->setCurrentIndex(Codes::Sig1Rtd);
        form.Ui.Registry->Modification->setCurrentIndex(2);   // "ТСП-50"
        form.accept();
        ASSERT_EQ(form.result(), QDialog::Accepted);
    }
    EXPECT_EQ(channel.Registry.Type.Id, type.Id);
    EXPECT_EQ(channel.Registry.Modification, QStringLiteral("ТСП-50"));
    // The proposal came from a channel with an export date, but the new channel's choice carries
    // none.
    EXPECT_FALSE(channel.Registry.ExportedOn.isValid());
    // AddChannel writes the channel together with its registry choice, and LoadChannel reads both
    // back.
    ASSERT_TRUE(records.AddChannel(current, channel).Stored);

    // Stored with the channel; the operator's choice is the channel's own from then on.
    TMeasureChannel stored;
    ASSERT_TRUE(records.LoadChannel(channel.ChanId, current, stored));
    EXPECT_EQ(stored.Registry.Type, type);
    EXPECT_EQ(stored.Registry.Modification, QStringLiteral("ТСП-50"));
    {
        TChannelDialogForm form(TChannelDialogMode::Edit, current, stored, Db);
        EXPECT_EQ(form.Ui.Registry->Modification->currentText(), QStringLiteral("ТСП-50"));
        // Unlike Add mode, an Edit form keeps the channel's stored type when the signal changes.
        form.Ui.Signal->setCurrentIndex(Codes::Sig1Tc);
        EXPECT_EQ(form.Ui.Registry->Type->currentData().toInt(), type.Id);
        form.Ui.Signal->setCurrentIndex(Codes::Sig1Rtd);
        form.Ui.Registry->Type->setCurrentIndex(form.Ui.Registry->Type->findData(other.Id));
        // setCurrentIndex does not emit activated, so it is emitted by hand to make the
        // modification list reload for the other type.
        Q_EMIT form.Ui.Registry->Type->activated(form.Ui.Registry->Type->currentIndex());
        EXPECT_EQ(form.Ui.Registry->Modification->currentText(), QStringLiteral("ТХА"));
        form.accept();
        ASSERT_EQ(form.result(), QDialog::Accepted);
    }
    ASSERT_TRUE(records.EditChannel(current, stored).Stored);
    TMeasureChannel edited;
    ASSERT_TRUE(records.LoadChannel(channel.ChanId, current, edited));
    EXPECT_EQ(edited.Registry.Type.Id, other.Id);
    EXPECT_EQ(edited.Registry.Modification, QStringLiteral("ТХА"));

    // "Введите параметр" offers the same, proposed likewise, into the channel.
    TMeasureChannel entered = ValidChannel(Codes::Sig1Rtd);
    current.Channels = {entered};
    // With a database the entry form gets the registry widgets and the same proposal. Without one
    // (the form below), Ui.Registry stays null.
    TParameterEntryForm entry(current, current.Channels[0], -1, nullptr, &Db);
    ASSERT_NE(entry.Ui.Registry, nullptr);
    EXPECT_EQ(entry.Ui.Registry->Type->currentData().toInt(), type.Id);
    EXPECT_EQ(entry.Ui.Registry->Modification->currentText(), QStringLiteral("ТСП-100/2"));
    entry.accept();
    ASSERT_EQ(entry.result(), QDialog::Accepted);
    EXPECT_EQ(current.Channels[0].Registry.Type.Id, type.Id);
    EXPECT_EQ(current.Channels[0].Registry.Modification, QStringLiteral("ТСП-100/2"));
    // Without a database the entry asks what it asked before.
    TParameterEntryForm plain(current, current.Channels[0], -1);
    EXPECT_EQ(plain.Ui.Registry, nullptr);
}
