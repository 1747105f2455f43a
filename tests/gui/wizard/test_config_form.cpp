// The setup wizard "Конфигурация": its step tree, navigation, leaving checks, the record
// buttons of its pages, the reference choice, saving, discarding and the results page.
#include "db/browse_query.h"
#include "db/channel_store.h"
#include "db/directory_store.h"
#include "db/process_store.h"
#include "db/reference_store.h"
#include "db/registry_store.h"
#include "evaluation/channel_evaluation.h"
#include "evaluation/result_keys.h"
#include "gui/widgets/numeric_edit.h"
#include "gui/widgets/record_grid.h"
#include "gui/widgets/window_fit.h"
#include "gui/wizard/channel_dialog.h"
#include "gui/wizard/config_form.h"
#include "gui/wizard/directory_forms.h"
#include "gui/wizard/monte_carlo_dialog.h"
#include "gui/wizard/pages/additional_parameters_page.h"
#include "gui/wizard/pages/channels_page.h"
#include "gui/wizard/pages/points_page.h"
#include "gui/wizard/pages/process_parameters_page.h"
#include "gui/wizard/pages/results_page.h"
#include "gui/wizard/point_dialog.h"
#include "link/diagnostic_log.h"
#include "model/laboratory.h"
#include "model/settings_file.h"
#include "model/string_ids.h"
#include "process/parameter_entry.h"
#include "setup_fixture.h"
#include "support/shared_reference_process.h"

#include <QLabel>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

// The entry as the results page opens it, answering from a script.
class TScriptedEntry : public TAdditionalParameterEntry
{
public:
    bool Open(TCalibrator&, TMeasureChannel& channel, int index) override
    {
        Opened.push_back(index);
        if (index < 0 && ConfirmChannel && ClassGiven != 255)
            channel.RtdClass = ClassGiven;
        return index < 0 ? ConfirmChannel : ConfirmPoints;
    }
    bool ConfirmChannel = true;
    bool ConfirmPoints = true;
    uint8_t ClassGiven = 255;      // the class the operator picks on the channel page
    std::vector<int> Opened;
};

class Wizard : public SetupTest
{
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        ManagerId = AddManager(QStringLiteral("Сидоров"));
        DeviceId = AddDevice(QStringLiteral("1041"));
    }

    // A process set up on the workstation: a thermometer under test, a reference
    // thermometer channel and a generation channel chosen from the directory.
    void StoreWorkstationProcess()
    {
        StoreProcess();
        Process.GenChannel.GenChanId = uint16_t(AddGenChannel(QStringLiteral("генератор")));
        EtrId = AddEtr(QStringLiteral("ЭТС-1"));
        AddChannel(1, Codes::Sig1Rtd, QStringLiteral("UUT"));
        TMeasureChannel& reference = AddChannel(2, Codes::Sig1RefRtd, QStringLiteral("REF"));
        reference.EtalonRef = uint8_t(EtrId);
        ASSERT_TRUE(TChannelStore(Db).UpdateChannel(reference, Process));
    }

    // A process as the new-process flow stores a verification record from the archive:
    // its own generation channel, a copy of the reference thermometer and its channel with
    // readings; the points are in memory only.
    void StoreArchiveProcess(uint8_t archiveKind = 0)
    {
        Process.ArchiveSource = 1;
        Process.General.ArchiveKind = archiveKind;
        Process.General.ProcessType = archiveKind == 0 ? Codes::Verification : Codes::Series;
        Process.CommonEtalon = Codes::EtalonGeneration;
        StoreProcess();
        if (archiveKind == 0) {
            ASSERT_TRUE(TDirectoryStore(Db).InsertGenChannel(Process.GenChannel, Process.DeviceType));
            ASSERT_TRUE(TProcessStore(Db).UpdatePartyColumn(Process, PartyColumnGenChannel, Process.PartyId));
            EtrId = AddEtr(QStringLiteral("копия ЭТС"));
            TEtalon copy;
            ASSERT_TRUE(TReferenceStore(Db).LoadEtr(copy, EtrId, Process));
            Process.Etalons = {copy};
            Process.General.EtrId = uint16_t(EtrId);
        }
        TMeasureChannel channel;
        channel.Stage = 6;
        channel.Serial = QStringLiteral("1002");
        channel.SetSignalType(Process.DeviceType, Codes::Sig1Rtd);
        channel.RtdType = 6;
        channel.RtdClass = 255;
        channel.SetRtdNominal(Process.DeviceType, 2);
        for (int k = 0; k < 3; ++k) {
            TMIRTMeasure measure;
            measure.Samples = {{100.0f + 19.5f * float(k), 0}};
            channel.Measures.push_back(measure);
            TTemperPointSettings point;
            point.PointNumber = int16_t(k + 1);
            point.TargetValue = 50.0f * float(k);
            Process.Points.push_back(point);
        }
        ASSERT_TRUE(TChannelStore(Db).InsertChannel(channel, Process));
        Process.Channels = {channel};
    }

    // As the process list opens it: right after the process was stored new, unless told.
    TConfigForm& Open(TWizardOpening opening = TWizardOpening::JustStored)
    {
        Form = std::make_unique<TConfigForm>(Process, Db, Log, nullptr, opening);
        Form->SetParameterEntry(&Entry);
        return *Form;
    }
    // The entries of the step tree in display order.
    QStringList Entries() const
    {
        QStringList texts;
        for (QTreeWidgetItem* item = Form->Steps()->topLevelItem(0); item; item = Form->Steps()->itemBelow(item))
            texts << item->text(0);
        return texts;
    }
    QTreeWidgetItem* EntryOf(int stage, int step) const
    {
        for (QTreeWidgetItem* item = Form->Steps()->topLevelItem(0); item; item = Form->Steps()->itemBelow(item)) {
            if (TConfigForm::StageOf(item) == stage && TConfigForm::StepOf(item) == step)
                return item;
        }
        return nullptr;
    }
    int Step() const { return TConfigForm::StepOf(Form->CurrentEntry()); }
    // Clicks an entry of the shown tree as the operator does and lets the wizard act on it.
    void Click(QTreeWidgetItem* entry)
    {
        ASSERT_NE(entry, nullptr);
        QWidget* viewport = Form->Steps()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, Form->Steps()->visualItemRect(entry).center());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // The entries the tree shows as current and selected.
    QList<QTreeWidgetItem*> MarkedEntries() const
    {
        QList<QTreeWidgetItem*> marked = Form->Steps()->selectedItems();
        if (!marked.contains(Form->Steps()->currentItem()))
            marked << Form->Steps()->currentItem();
        return marked;
    }
    // Goes to a step of the ordinary stage, answering "Нет" to any check on the way.
    void GoTo(int step)
    {
        Messages.Script.assign(8, TMessageAnswer::No);
        ASSERT_TRUE(Form->SelectEntry(EntryOf(6, step)));
        Messages.Script.clear();
        Messages.Clear();
    }
    QVariant PartyColumn(const QString& column)
    {
        return Column(QStringLiteral("SELECT %1 FROM Party_Table WHERE ID=:Id").arg(column), {{QStringLiteral("Id"), Process.PartyId}});
    }
    double GeneralSetting(int number)
    {
        return Column(QStringLiteral("SELECT Param_Value FROM General_Sett_Table WHERE PartyID=:Id AND Param_Number=:N"),
                      {{QStringLiteral("Id"), Process.PartyId}, {QStringLiteral("N"), number}})
            .toDouble();
    }

    int ManagerId = 0;
    int DeviceId = 0;
    int EtrId = 0;
    TScriptedEntry Entry;
    TDiagnosticLog Log;
    std::unique_ptr<TConfigForm> Form;
};

QStringList Steps(std::initializer_list<int> steps)
{
    QStringList texts;
    for (int step : steps)
        texts << StringText(272 + step);
    return texts;
}

} // namespace

TEST_F(Wizard, StepTreeFollowsTheOriginOfTheProcess)
{
    struct Case {
        const char* what;
        uint8_t source, kind;
        QStringList steps;
    } cases[] = {
        {"set up on the workstation", 0, 0, Steps({0, 1, 2, 3, 4, 5, 6})},
        {"verification archive", 1, 0, Steps({4, 6})},
        {"series archive", 1, 1, Steps({6})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Process.ArchiveSource = c.source;
        Process.General.ArchiveKind = c.kind;
        Open();
        EXPECT_EQ(Entries(), QStringList{StringText(270)} + c.steps);
        EXPECT_EQ(Form->windowTitle(), QStringLiteral("Конфигурация"));
        EXPECT_EQ(Step(), int(StepRoot));
        EXPECT_EQ(Form->PageStack()->currentIndex(), int(TConfigForm::ProcessPage));
        // The sample count belongs to processes set up here.
        EXPECT_EQ(Form->ProcessParameters().SampleGroup()->isHidden(), c.source != 0);
    }
}

TEST_F(Wizard, MultiFunctionProcessListsItsStages)
{
    Process.General.ProcessKind = Codes::MultiFunction;
    Process.General.StageFlags = {1, 0, 1, 0, 0};
    StoreProcess();
    Open();
    const QStringList steps = Steps({0, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(Entries(), QStringList{StringText(270)} + QStringList{QStringLiteral("Этап 'ток'")} + steps
                             + QStringList{QStringLiteral("Этап 'сопротивление'")} + steps);
    // A stage entry acts as the reference step of its stage.
    QTreeWidgetItem* stage3 = Form->Steps()->topLevelItem(2);
    EXPECT_EQ(TConfigForm::StageOf(stage3), 3);
    ASSERT_TRUE(Form->SelectEntry(stage3));
    EXPECT_EQ(Form->PageStack()->currentIndex(), int(TConfigForm::ReferencePage));
    // Channels of a stage are listed and stored under it.
    ASSERT_TRUE(Form->SelectEntry(EntryOf(3, StepChannels)));
    EXPECT_EQ(Process.General.Stage, 3);
}

TEST_F(Wizard, NavigationEnablesItsButtons)
{
    StoreWorkstationProcess();
    Process.General.Uncertainty = {0.02, 0.001, 0.001, 0.0, 0.01};   // the laboratory's inputs, stored
    Open();
    EXPECT_FALSE(Form->BackButton()->isEnabled());
    EXPECT_TRUE(Form->NextButton()->isEnabled());
    EXPECT_TRUE(Form->ReportButton()->isHidden());     // a new process shows it at its results
    EXPECT_EQ(Form->NextButton()->toolTip(), QStringLiteral("Следующий шаг конфигурации"));
    EXPECT_EQ(Form->BackButton()->toolTip(), QStringLiteral("Предыдущий шаг конфигурации"));
    // The operator and the device are the only ones: chosen at opening.
    EXPECT_EQ(Form->ProcessParameters().Manager()->currentData().toInt(), ManagerId);
    EXPECT_EQ(Process.ManagerId, ManagerId);
    EXPECT_EQ(Process.General.DeviceId, DeviceId);
    // A new process has its additional parameters asked for; the box cannot be cleared.
    EXPECT_TRUE(Form->AdditionalParameters().ChangeAdditional()->isChecked());
    EXPECT_FALSE(Form->AdditionalParameters().ChangeAdditional()->isEnabled());

    for (int step = 0; step < kStepCount; ++step) {
        Form->Next();
        ASSERT_EQ(Step(), step) << Form->StatusText().toStdString() << Shown().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(Form->BackButton()->isEnabled());
        EXPECT_EQ(Form->NextButton()->isEnabled(), step < kStepCount - 1);
        EXPECT_EQ(Form->ReportButton()->isEnabled(), step == kStepCount - 1);
    }
    EXPECT_TRUE(Shown().isEmpty()) << Shown().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(Form->ReportButton()->isHidden());
    // A process set up here shows only its headings as results.
    ASSERT_EQ(Form->ResultsPage().ResultView()->topLevelItemCount(), 1);
    EXPECT_EQ(Form->ResultsPage().ResultView()->topLevelItem(0)->text(0), StringText(510));
    EXPECT_EQ(Form->ResultsPage().ResultView()->topLevelItem(0)->childCount(), 2);
    Form->Next();
    EXPECT_EQ(Step(), int(StepResults));
    for (int step = kStepCount - 2; step >= 0; --step) {
        Form->Back();
        EXPECT_EQ(Step(), step);
        EXPECT_FALSE(Form->ReportButton()->isEnabled());
    }
    Form->Back();
    EXPECT_EQ(Step(), int(StepRoot));
    EXPECT_FALSE(Form->BackButton()->isEnabled());

    // A completed process can print from any step.
    Process.Condition = 2;
    Open();
    EXPECT_FALSE(Form->ReportButton()->isHidden());
    EXPECT_TRUE(Form->ReportButton()->isEnabled());
    EXPECT_TRUE(Form->AdditionalParameters().ChangeAdditional()->isEnabled());
    EXPECT_FALSE(Form->AdditionalParameters().ChangeAdditional()->isChecked());
}

TEST_F(Wizard, LeavingTheProcessParametersChecksEveryField)
{
    AddManager(QStringLiteral("Кузнецов"));   // two operators: none is chosen for the operator
    StoreWorkstationProcess();
    struct Case {
        const char* what;
        std::function<void(TConfigForm&)> spoil;
        int question;
        std::function<QWidget*(TConfigForm&)> field;
    } cases[] = {
        {"no operator", [](TConfigForm&) {}, 375, [](TConfigForm& f) { return f.ProcessParameters().Manager(); }},
        {"no device", [](TConfigForm& f) { Choose(f.ProcessParameters().Manager(), 0); f.ProcessParameters().Device()->setCurrentIndex(-1); }, 378,
         [](TConfigForm& f) { return f.ProcessParameters().Device(); }},
        {"air temperature", [](TConfigForm& f) { Choose(f.ProcessParameters().Manager(), 0); Put(f.ProcessParameters().AirTemperature(), QString()); }, 330,
         [](TConfigForm& f) { return f.ProcessParameters().AirTemperature(); }},
        {"humidity", [](TConfigForm& f) { Choose(f.ProcessParameters().Manager(), 0); Put(f.ProcessParameters().Humidity(), QStringLiteral("4,5,")); }, 332,
         [](TConfigForm& f) { return f.ProcessParameters().Humidity(); }},
        {"pressure", [](TConfigForm& f) { Choose(f.ProcessParameters().Manager(), 0); Put(f.ProcessParameters().Pressure(), QString()); }, 334,
         [](TConfigForm& f) { return f.ProcessParameters().Pressure(); }},
        {"sample count 0", [](TConfigForm& f) { Choose(f.ProcessParameters().Manager(), 0); Put(f.ProcessParameters().SampleCount(), QStringLiteral("0")); }, 336,
         [](TConfigForm& f) { return f.ProcessParameters().SampleCount(); }},
        {"sample count not a number", [](TConfigForm& f) { Choose(f.ProcessParameters().Manager(), 0); Put(f.ProcessParameters().SampleCount(), QStringLiteral("пять")); },
         336, [](TConfigForm& f) { return f.ProcessParameters().SampleCount(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // "Да": the change is refused, the status line says why, the field has the focus.
        Process.ManagerId = 0;
        Process.General.AirTemperature = 20.0f;
        Process.General.Pressure = 750.0f;
        Open();
        c.spoil(*Form);
        Messages.Clear();
        Messages.Answer(TMessageAnswer::Yes);
        Form->Next();
        EXPECT_EQ(Step(), int(StepRoot));
        ASSERT_EQ(Shown(), QStringList{StringText(c.question)});
        EXPECT_EQ(Messages.Log[0].Buttons, TMessageButtons::YesNo);
        EXPECT_EQ(Messages.Log[0].Icon, TMessageIcon::Question);
        EXPECT_EQ(Form->StatusText(), QStringLiteral("   ") + StringText(c.question + 1));
        EXPECT_EQ(Form->focusWidget(), c.field(*Form));

        // "Нет": the wizard moves on without the rest of the page.
        if (c.question != 334)
            Put(Form->ProcessParameters().Pressure(), QStringLiteral("700"));
        Messages.Clear();
        Messages.Answer(TMessageAnswer::No);
        Form->Next();
        EXPECT_EQ(Step(), int(StepReferences));
        EXPECT_TRUE(Form->StatusText().isEmpty());   // the old complaint does not follow the operator
        EXPECT_FLOAT_EQ(Process.General.Pressure, c.question == 336 ? 700.0f : 750.0f);
        if (c.question == 375) {
            EXPECT_EQ(Process.ManagerId, 0);   // the operator stays as it was
        }
    }
    // The questions have the texts they name; 336 serves both sample count failures.
    EXPECT_TRUE(StringText(375).endsWith(QStringLiteral("Изменить? В случае отказа данные на странице не будут сохранены")));
}

TEST_F(Wizard, PassingTheProcessParametersStoresThem)
{
    StoreWorkstationProcess();
    Process.PartyDateTime = ToDayCount(QDateTime(QDate(2016, 3, 1), QTime(14, 30)));
    Open();
    EXPECT_EQ(Form->ProcessParameters().Date()->date(), QDate(2016, 3, 1));
    Put(Form->ProcessParameters().AirTemperature(), QStringLiteral("21,5"));
    Put(Form->ProcessParameters().Humidity(), QStringLiteral("45"));
    Put(Form->ProcessParameters().Pressure(), QStringLiteral("748,3"));
    Put(Form->ProcessParameters().SampleCount(), QStringLiteral("10"));
    Form->ProcessParameters().Date()->setDate(QDate(2016, 3, 4));
    Form->Next();
    EXPECT_TRUE(Shown().isEmpty());
    ASSERT_EQ(Step(), int(StepReferences));
    EXPECT_EQ(FromDayCount(Process.PartyDateTime), QDateTime(QDate(2016, 3, 4), QTime(14, 30)));
    EXPECT_FLOAT_EQ(float(GeneralSetting(0)), 21.5f);
    EXPECT_FLOAT_EQ(float(GeneralSetting(1)), 45.0f);
    EXPECT_FLOAT_EQ(float(GeneralSetting(2)), 748.3f);
    EXPECT_EQ(GeneralSetting(3), DeviceId);
    EXPECT_EQ(GeneralSetting(4), 10);
}

// The kind of verification and the marks are proposed from the laboratory's marks, stored
// with the general settings when the page is left, and shown as stored afterwards; a
// process that is no verification is not asked.
TEST_F(Wizard, TheKindOfVerificationAndTheMarksAreProposedAndStored)
{
    TIsolatedUser user;
    TLaboratoryIdentity laboratory;
    laboratory.MarkPassport = false;
    laboratory.MarkInstrument = true;
    SaveLaboratoryIdentity(*OpenSettingsFile(), laboratory);
    StoreWorkstationProcess();
    Process.General.AirTemperature = 20.0f;
    Process.General.Humidity = 45.0f;
    Process.General.Pressure = 750.0f;
    Open();
    TProcessParametersPage& page = Form->ProcessParameters();
    EXPECT_TRUE(page.VerificationKind()->isVisibleTo(&page));
    EXPECT_EQ(page.VerificationKind()->currentText(), QStringLiteral("периодическая"));
    EXPECT_FALSE(page.MarkPassport()->isChecked());
    EXPECT_TRUE(page.MarkInstrument()->isChecked());
    EXPECT_TRUE(page.Sticker()->text().isEmpty());
    EXPECT_EQ(CountRows(QStringLiteral("Party_Registry_Table"), QStringLiteral("Party_ID=:Id"),
                        {{QStringLiteral("Id"), Process.PartyId}}),
              0);   // proposed, not stored

    page.VerificationKind()->setCurrentIndex(page.VerificationKind()->findText(QStringLiteral("первичная")));
    page.MarkPassport()->setChecked(true);
    page.MarkInstrument()->setChecked(false);
    Put(page.Sticker(), QStringLiteral("НК-0042"));
    Form->Next();
    ASSERT_EQ(Step(), int(StepReferences));
    TCalibrator stored;
    stored.PartyId = Process.PartyId;
    ASSERT_TRUE(TRegistryStore(Db).LoadProcessRegistry(stored));
    EXPECT_EQ(stored.Registry, (TProcessRegistry{TVerificationKind::Primary, true, false, QStringLiteral("НК-0042"), true}));

    // Opened again on the process as stored, the page shows its own values, not the laboratory's.
    Process.Registry = stored.Registry;
    Open(TWizardOpening::Continued);
    EXPECT_EQ(Form->ProcessParameters().VerificationKind()->currentText(), QStringLiteral("первичная"));
    EXPECT_TRUE(Form->ProcessParameters().MarkPassport()->isChecked());
    EXPECT_FALSE(Form->ProcessParameters().MarkInstrument()->isChecked());
    EXPECT_EQ(Form->ProcessParameters().Sticker()->text(), QStringLiteral("НК-0042"));

    // A series is not a verification: nothing asked, nothing taken over.
    Process.General.ProcessType = Codes::Series;
    Process.Registry = TProcessRegistry();
    Open(TWizardOpening::Continued);
    EXPECT_FALSE(Form->ProcessParameters().VerificationKind()->isVisibleTo(&Form->ProcessParameters()));
    Form->Next();
    ASSERT_EQ(Step(), int(StepReferences));
    EXPECT_FALSE(Process.Registry.Stored);
}

// Tab walks the process page from top to bottom, the kind of verification and its marks last.
TEST_F(Wizard, TabWalksTheProcessPageInReadingOrder)
{
    StoreWorkstationProcess();
    Open().show();
    TProcessParametersPage& page = Form->ProcessParameters();
    const QList<QWidget*> expected{page.Manager(), page.Device(), page.AirTemperature(), page.Humidity(),
                                   page.Pressure(), page.Date(), page.SampleCount(), page.VerificationKind(),
                                   page.MarkPassport(), page.MarkInstrument(), page.Sticker()};
    QList<QWidget*> walked;
    QWidget* w = page.Manager();
    do {
        if (expected.contains(w))
            walked << w;
        w = w->nextInFocusChain();
    } while (w && w != page.Manager());
    EXPECT_EQ(walked, expected);
}

TEST_F(Wizard, TheProcessDateReadsInRussianOnAnyDesktop)
{
    // A workstation whose desktop runs in English.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    StoreWorkstationProcess();
    Process.PartyDateTime = ToDayCount(QDateTime(QDate(2014, 3, 5), QTime(10, 20)));
    Open();
    EXPECT_EQ(Form->ProcessParameters().Date()->text(), QStringLiteral("05.03.2014"));
    EXPECT_EQ(Form->ProcessParameters().Date()->calendarWidget()->locale().language(), QLocale::Russian);
}

TEST_F(Wizard, ReferenceChoiceIsStampedIntoThePoints)
{
    StoreWorkstationProcess();
    AddPoints(3);
    Open();
    GoTo(StepChannels);
    // Leaving the channels collects the reference instruments and fills the choice.
    GoTo(StepPoints);
    ASSERT_EQ(Process.Etalons.size(), 1u);
    EXPECT_EQ(Process.Etalons[0].EtrId, EtrId);
    QComboBox* reference = Form->Points().Reference();
    const QStringList expectedTexts{
        StringFormat(395, {1, QStringLiteral("UUT"), StringText(114)}),
        StringFormat(395, {2, QStringLiteral("REF"), StringText(117)}),
        StringFormat(397, {unsigned(Process.GenChannel.GenChanId), StringText(430), QStringLiteral("---")}),
        StringText(481),
        StringText(482),
    };
    QStringList texts;
    QList<int> codes;
    for (int i = 0; i < reference->count(); ++i) {
        texts << reference->itemText(i);
        codes << reference->itemData(i).toInt();
    }
    EXPECT_EQ(texts, expectedTexts);
    EXPECT_EQ(codes, (QList<int>{0, 65536, Process.GenChannel.GenChanId + 256, 512, 768}));
    EXPECT_EQ(reference->currentIndex(), 3);    // the process's virtual reference

    // A measuring channel is stamped into every point when the step is left.
    reference->setCurrentIndex(1);
    EXPECT_EQ(Process.CommonEtalon, Codes::EtalonMeasuring);
    EXPECT_EQ(Process.CommonEtalonChannel, 1);
    EXPECT_FALSE(Form->Points().Points()->isColumnHidden(3));
    EXPECT_TRUE(Form->Points().Points()->isColumnHidden(2));
    Form->Points().Units()->setCurrentIndex(1);
    GoTo(StepSwitcher);
    EXPECT_EQ(Process.ToleranceMode, 1);
    EXPECT_EQ(CountRows(QStringLiteral("Point_Param_Table"), QStringLiteral("Etalon_Type=0 AND Etalon_Channel=1")), 3);
    ASSERT_EQ(Process.Points.size(), 3u);
    EXPECT_EQ(Process.Points[2].EtalonChannel, 1);

    // Per point, every point keeps its own reference.
    ASSERT_TRUE(Db.Execute(QStringLiteral("UPDATE Point_Param_Table SET Etalon_Type=2 WHERE Point_Number=2"), {}));
    GoTo(StepPoints);
    reference->setCurrentIndex(4);
    EXPECT_FALSE(Form->Points().Points()->isColumnHidden(2));
    EXPECT_TRUE(Form->Points().Points()->isColumnHidden(3));
    GoTo(StepSwitcher);
    EXPECT_EQ(Process.CommonEtalon, Codes::EtalonPerPoint);
    EXPECT_EQ(CountRows(QStringLiteral("Point_Param_Table"), QStringLiteral("Etalon_Type=2")), 1);
    EXPECT_EQ(Process.Points[1].EtalonType, Codes::EtalonVirtual);
    EXPECT_EQ(Process.Points[0].EtalonType, Codes::EtalonMeasuring);
}

TEST_F(Wizard, PointsAreAddedEditedAndDeletedFromTheEnd)
{
    StoreWorkstationProcess();
    AddPoints(4);
    Open();
    GoTo(StepPoints);
    ASSERT_EQ(Form->Points().Points()->model()->rowCount(), 4);
    EXPECT_EQ(Form->Points().Points()->CellText(3, 1), QStringLiteral("40"));

    // A new point takes the values of the last one and the next number.
    WhenModal<TPointDialogForm>([](TPointDialogForm* editor) {
        EXPECT_EQ(editor->Ui.Target->text(), QStringLiteral("40"));
        Put(editor->Ui.Target, QStringLiteral("-20"));
        editor->accept();
    });
    Form->Points().AddPoint();
    ASSERT_EQ(Form->Points().Points()->model()->rowCount(), 5);
    EXPECT_EQ(Form->Points().Points()->CellText(4, 0), QStringLiteral("5"));
    EXPECT_EQ(Form->Points().Points()->CellText(4, 1), QStringLiteral("-20"));
    ASSERT_EQ(Process.Points.size(), 5u);
    EXPECT_EQ(Process.Points[4].PointNumber, 5);

    // Editing changes the stored point and its place in the process.
    Form->Points().Points()->SelectRow(1);
    WhenModal<TPointDialogForm>([](TPointDialogForm* editor) {
        Put(editor->Ui.Target, QStringLiteral("25,5"));
        editor->accept();
    });
    Form->Points().EditPoint();
    EXPECT_EQ(Form->Points().Points()->CellText(1, 1), QStringLiteral("25,5"));
    EXPECT_FLOAT_EQ(Process.Points[1].TargetValue, 25.5f);
    EXPECT_EQ(Form->Points().Points()->CurrentRow(), 1);

    // "Удалить" with point 2 selected removes point 5, outright.
    Form->Points().Points()->SelectRow(1);
    Messages.Answer(TMessageAnswer::Yes);
    Form->Points().DeletePoint();
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("Подтвердите удаление")});
    ASSERT_EQ(Form->Points().Points()->model()->rowCount(), 4);
    EXPECT_EQ(Form->Points().Points()->CellText(1, 1), QStringLiteral("25,5"));
    EXPECT_EQ(CountRows(QStringLiteral("Point_Param_Table"), QStringLiteral("Point_Number=5")), 0);
    EXPECT_EQ(Process.Points.size(), 4u);
    // "Нет" keeps it.
    Messages.Answer(TMessageAnswer::No);
    Form->Points().DeletePoint();
    EXPECT_EQ(Form->Points().Points()->model()->rowCount(), 4);
}

// A point the store refuses is said and neither listed nor kept in the process; an
// operator added in the directory the wizard opened is offered at once.
TEST_F(Wizard, RecordButtonsShowWhatWasStoredAndOnlyThat)
{
    StoreWorkstationProcess();
    AddPoints(2);
    Open();
    GoTo(StepPoints);
    ASSERT_EQ(Form->Points().Points()->model()->rowCount(), 2);
    WhenModal<TPointDialogForm>([this](TPointDialogForm* editor) {
        Put(editor->Ui.Target, QStringLiteral("70"));
        Db.FailStatementForTest(1);
        editor->accept();
    });
    Form->Points().AddPoint();
    Db.FailStatementForTest(0);
    EXPECT_EQ(Shown(), QStringList{StringText(StringId::kMsgStoreFailed)});
    EXPECT_EQ(Form->Points().Points()->model()->rowCount(), 2);
    EXPECT_EQ(Process.Points.size(), 2u);
    EXPECT_EQ(CountRows(QStringLiteral("Point_Param_Table"), QStringLiteral("Point_Number=3")), 0);

    const int operators = Form->ProcessParameters().Manager()->count();
    WhenModal<TDirectoryForm>([](TDirectoryForm* directory) {
        WhenModal<TTextRecordDialog>([](TTextRecordDialog* editor) {
            Put(editor->Fields[0], QStringLiteral("Сидоров"));
            Put(editor->Fields[1], QStringLiteral("Олег"));
            Put(editor->Fields[2], QStringLiteral("Ильич"));
            editor->accept();
        });
        directory->AddRecord();
        EXPECT_EQ(directory->Grid()->model()->rowCount(), 2);
        directory->accept();
    });
    Form->ProcessParameters().EditManagers();
    ASSERT_EQ(Form->ProcessParameters().Manager()->count(), operators + 1);
    bool offered = false;
    for (int i = 0; i < Form->ProcessParameters().Manager()->count(); ++i)
        offered = offered || Form->ProcessParameters().Manager()->itemText(i).contains(QStringLiteral("Сидоров"));
    EXPECT_TRUE(offered);
}

TEST_F(Wizard, ChannelCommandsKeepStoreAndProcessTogether)
{
    // Another process's channel is the newest of the whole table.
    {
        TCalibrator other;
        other.DeviceType = Codes::DeviceFerida;
        ASSERT_TRUE(TProcessStore(Db).InsertPartyWithSettings(other));
        TMeasureChannel channel;
        channel.Stage = 6;
        channel.ChannelNumber = 7;
        channel.Serial = QStringLiteral("CHUZHOY");
        channel.SetSignalType(Codes::DeviceFerida, Codes::Sig1Rtd);
        channel.RtdType = 6;
        channel.Measures.resize(2);
        ASSERT_TRUE(TChannelStore(Db).InsertChannel(channel, other));
    }
    StoreProcess();
    Process.GenChannel.GenChanId = uint16_t(AddGenChannel(QStringLiteral("генератор")));
    Open();
    GoTo(StepChannels);
    ASSERT_EQ(Form->Channels().Channels()->model()->rowCount(), 0);

    // The first channel of a stage starts from the newest stored channel, numbered on,
    // without that sensor's readings.
    WhenModal<TChannelDialogForm>([](TChannelDialogForm* editor) {
        EXPECT_EQ(editor->Ui.Number->text(), QStringLiteral("8"));
        EXPECT_EQ(editor->Ui.Serial->text(), QStringLiteral("CHUZHOY"));
        Put(editor->Ui.Serial, QStringLiteral("NEW-1"));
        editor->accept();
    });
    Form->Channels().AddChannel();
    ASSERT_EQ(Form->Channels().Channels()->model()->rowCount(), 1);
    EXPECT_EQ(Form->Channels().Channels()->CellText(0, 1), QStringLiteral("NEW-1"));
    ASSERT_EQ(Process.Channels.size(), 1u);
    EXPECT_TRUE(Process.Channels[0].Measures.empty());
    EXPECT_EQ(TChannelStore(Db).MeasureRowCount(Process.Channels[0].ChanId), 0);
    // The parameter view shows the stored parameters of the channel.
    ASSERT_EQ(Form->Channels().Parameters()->rowCount(), 22);
    EXPECT_EQ(Form->Channels().Parameters()->item(0, 1)->text(), QStringLiteral("ТС"));

    // The next one starts from this stage's own newest channel.
    WhenModal<TChannelDialogForm>([](TChannelDialogForm* editor) {
        EXPECT_EQ(editor->Ui.Number->text(), QStringLiteral("9"));
        editor->Ui.Signal->setCurrentIndex(Codes::Sig1RefRtd);
        editor->accept();
    });
    Form->Channels().AddChannel();
    ASSERT_EQ(Process.Channels.size(), 2u);

    // Editing follows into the process's copy of that channel.
    Form->Channels().Channels()->SelectRow(0);
    WhenModal<TChannelDialogForm>([](TChannelDialogForm* editor) {
        Put(editor->Ui.Serial, QStringLiteral("EDITED"));
        editor->accept();
    });
    Form->Channels().EditChannel();
    EXPECT_EQ(Process.Channels[0].Serial, QStringLiteral("EDITED"));
    EXPECT_EQ(Process.Channels[1].Serial, QStringLiteral("NEW-1"));

    // Deleting marks it deleted and takes it out of the process.
    Form->Channels().Channels()->SelectRow(0);
    const int deleted = Process.Channels[0].ChanId;
    Messages.Answer(TMessageAnswer::Yes);
    Form->Channels().DeleteChannel();
    ASSERT_EQ(Form->Channels().Channels()->model()->rowCount(), 1);
    ASSERT_EQ(Process.Channels.size(), 1u);
    EXPECT_NE(Process.Channels[0].ChanId, deleted);
    EXPECT_EQ(CountRows(QStringLiteral("Channel_Table"), QStringLiteral("Chan_ID=:Id AND Deleted=1"), {{QStringLiteral("Id"), deleted}}), 1);

    // Leaving the channels needs a generation channel.
    Form->Channels().GenChannelChoice()->setCurrentIndex(-1);
    Messages.Clear();
    Messages.Answer(TMessageAnswer::Yes);
    Form->Next();
    EXPECT_EQ(Step(), int(StepChannels));
    EXPECT_EQ(Shown(), QStringList{StringText(362)});
    EXPECT_EQ(Form->StatusText(), QStringLiteral("   ") + StringText(363));
    Form->Channels().GenChannelChoice()->setCurrentIndex(0);
    Form->Next();
    EXPECT_EQ(Step(), int(StepPoints));
    EXPECT_EQ(Process.GenChannel.Serial, QStringLiteral("генератор"));
}

TEST_F(Wizard, AdditionalParametersShowWhatIsStoredAndAreChecked)
{
    StoreArchiveProcess();
    Open();
    GoTo(StepAdditional);
    EXPECT_FALSE(Form->AdditionalParameters().UncertaintyGroup()->isHidden());
    EXPECT_TRUE(Form->AdditionalParameters().NothingToEnter()->isHidden());
    // Never entered and no process before: the usual inputs, visibly proposed and not yet
    // stored.
    const QStringList usual = {QStringLiteral("0,02"), QStringLiteral("0,001"), QStringLiteral("0,001"),
                               QStringLiteral("0"), QStringLiteral("0,01")};
    for (size_t i = 0; i < usual.size(); ++i)
        EXPECT_EQ(Form->AdditionalParameters().Uncertainty(i)->text(), usual[int(i)]) << i;
    EXPECT_FALSE(Form->AdditionalParameters().UncertaintyProposed()->isHidden());
    EXPECT_EQ(Form->AdditionalParameters().UncertaintyProposed()->text(), QStringLiteral("(предложены обычные значения — проверьте и подтвердите)"));
    EXPECT_EQ(Process.General.Uncertainty[UThermostatInstability], 0.0);
    const QStringList typed = {QStringLiteral("0,02"), QStringLiteral("0,001"), QStringLiteral("0,001"),
                               QStringLiteral("0"), QStringLiteral("0,015")};
    for (size_t i = 0; i < typed.size(); ++i)
        Put(Form->AdditionalParameters().Uncertainty(i), typed[int(i)]);
    struct Case {
        size_t field;
        QString text;
        QString status;
    } cases[] = {{UMeterErrorLimit, QString(),
                  QStringLiteral("Ошибка ввода параметра неопределенности «Предел погрешности измерителя (Ом)»: "
                                 "значение не задано")},
                 {UMeterResolution, QStringLiteral("0"),
                  QStringLiteral("Ошибка ввода параметра неопределенности «Разрешающая способность измерительного "
                                 "прибора(Ом)»: значение не должно быть равно 0")}};
    for (const Case& c : cases) {
        Put(Form->AdditionalParameters().Uncertainty(c.field), c.text);
        Messages.Clear();
        Messages.Answer(TMessageAnswer::Yes);
        Form->Next();
        EXPECT_EQ(Step(), int(StepAdditional));
        EXPECT_EQ(Shown(), QStringList{c.status + QStringLiteral("\nИзменить? В случае отказа данные на странице не "
                                                                  "будут сохранены")});
        EXPECT_EQ(Form->StatusText(), QStringLiteral("   ") + c.status);
        EXPECT_EQ(Form->focusWidget(), Form->AdditionalParameters().Uncertainty(c.field));
        Put(Form->AdditionalParameters().Uncertainty(c.field), typed[int(c.field)]);
    }
    Messages.Clear();
    Entry.ConfirmChannel = false;      // stay away from the results for now
    Form->Next();
    EXPECT_EQ(Step(), int(StepAdditional));
    EXPECT_DOUBLE_EQ(Process.General.Uncertainty[UThermostatInstability], 0.02);
    EXPECT_DOUBLE_EQ(Process.General.Uncertainty[UVerticalDifference], 0.015);
    EXPECT_DOUBLE_EQ(GeneralSetting(7 + UMeterResolution), 0.001);
    EXPECT_DOUBLE_EQ(GeneralSetting(7 + UVerticalDifference), 0.015);
    // Back on the page, the stored values.
    EXPECT_EQ(Form->AdditionalParameters().Uncertainty(UVerticalDifference)->text(), QStringLiteral("0,015"));
}

TEST_F(Wizard, AnAdditionalStepWithNothingToEnterSaysWhy)
{
    Process.General.ProcessKind = Codes::UnifiedInput;
    StoreArchiveProcess();
    Open();
    GoTo(StepAdditional);
    EXPECT_TRUE(Form->AdditionalParameters().UncertaintyGroup()->isHidden());
    EXPECT_FALSE(Form->AdditionalParameters().NothingToEnter()->isHidden());
    EXPECT_TRUE(Form->AdditionalParameters().NothingToEnter()->text().contains(QStringLiteral("вводить нечего")));
}

TEST_F(Wizard, ANewProcessIsOfferedThePreviousOnesInputsAsProposals)
{
    TCalibrator previous;
    previous.DeviceType = Codes::DeviceFerida;
    previous.General.ProcessType = Codes::Verification;
    previous.General.ProcessKind = Codes::Rtd2009;
    previous.General.AirTemperature = 22.5f;
    previous.General.Humidity = 41.0f;
    previous.General.Pressure = 748.0f;
    previous.General.Uncertainty = {0.03, 0.002, 0.001, 0.0, 0.02};
    ASSERT_TRUE(TProcessStore(Db).InsertPartyWithSettings(previous));
    previous.PartyId = TProcessStore(Db).LastPartyId(previous);
    ASSERT_TRUE(TProcessStore(Db).UpdateGeneralSettings(previous));
    StoreArchiveProcess();
    Open();
    EXPECT_EQ(Form->ProcessParameters().Humidity()->text(), QStringLiteral("41"));
    EXPECT_FALSE(Form->ProcessParameters().ConditionsProposed()->isHidden());
    EXPECT_EQ(Process.General.Humidity, 0.0f);     // nothing taken over before the operator leaves
    GoTo(StepAdditional);
    EXPECT_EQ(Process.General.Humidity, 41.0f);
    EXPECT_EQ(Form->AdditionalParameters().Uncertainty(UMeterErrorLimit)->text(), QStringLiteral("0,002"));
    EXPECT_FALSE(Form->AdditionalParameters().UncertaintyProposed()->isHidden());
    EXPECT_EQ(Form->AdditionalParameters().UncertaintyProposed()->text(), StringText(1729));
    EXPECT_EQ(Process.General.Uncertainty[UMeterErrorLimit], 0.0);
}

TEST_F(Wizard, ResultsOfAnArchiveRecordAskForWhatItLacksFirst)
{
    StoreArchiveProcess();
    // readings as temperatures at the set values, no random effects: every point that can
    // be judged passes
    for (size_t k = 0; k < 3; ++k) {
        Process.Channels[0].Measures[k].Samples = {{Process.Points[k].TargetValue + 0.02f, 0}};
        Process.Points[k].SluchEffRtd = 0.0;
        Process.Points[k].SluchEffThermo = 0.0;
        Process.Points[k].EtrSense = k == 1 ? 0.0 : 0.39;
    }
    Open();
    GoTo(StepAdditional);
    const QStringList typed = {QStringLiteral("0,02"), QStringLiteral("0,001"), QStringLiteral("0,001"),
                               QStringLiteral("0"), QStringLiteral("0,01")};
    for (size_t i = 0; i < typed.size(); ++i)
        Put(Form->AdditionalParameters().Uncertainty(i), typed[int(i)]);
    // The class first, on the channel's page; cancelling goes back to the parameters.
    Entry.ConfirmChannel = false;
    Form->Next();
    EXPECT_EQ(Entry.Opened, std::vector<int>{-1});
    EXPECT_EQ(Step(), int(StepAdditional));
    EXPECT_EQ(Form->PageStack()->currentIndex(), int(TConfigForm::AdditionalPage));
    EXPECT_FALSE(Form->ReportButton()->isHidden());

    // Then the point without a reference sensitivity, on its page.
    Entry.ConfirmChannel = true;
    Entry.ClassGiven = 1;
    Entry.ConfirmPoints = false;
    Entry.Opened.clear();
    Form->Next();
    EXPECT_EQ(Entry.Opened, (std::vector<int>{-1, 1}));
    EXPECT_EQ(Step(), int(StepAdditional));

    // Confirmed without a value: the tree is built and says what the point lacks; only
    // what is missing was asked for.
    Entry.ConfirmPoints = true;
    Entry.Opened.clear();
    Form->Next();
    ASSERT_EQ(Step(), int(StepResults));
    EXPECT_EQ(Entry.Opened, std::vector<int>{1});
    QTreeWidgetItem* root = Form->ResultsPage().ResultView()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), StringText(510));
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(root->child(root->childCount() - 1)->text(0), QStringLiteral("Заключение: <нет>"));
    EXPECT_EQ(root->child(root->childCount() - 2)->text(0),
              QStringLiteral("Причина: Канал 1: не задана чувствительность эталона в точке 2"));
    // The channel ends with the verdict and the reason its protocol prints.
    QTreeWidgetItem* channel = nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == QStringLiteral("Канал 1"))
            channel = root->child(i);
    ASSERT_NE(channel, nullptr);
    auto record = std::make_unique<TChannelDataRec>();
    const int result = EvaluateChannel(Process, 0, *record);
    EXPECT_EQ(result, ChannelUndetermined);
    EXPECT_EQ(channel->child(channel->childCount() - 1)->text(0), QStringLiteral("Заключение: не определено"));
    EXPECT_EQ(channel->child(channel->childCount() - 1)->text(0), QStringLiteral("Заключение: ") + ChannelVerdictText(result));
    EXPECT_EQ(channel->child(channel->childCount() - 2)->text(0),
              QStringLiteral("Причина: ") + record->Channel.Value(StringText(ResultKey::Reason)).ToText());
    EXPECT_EQ(channel->child(channel->childCount() - 2)->text(0),
              QStringLiteral("Причина: не задана чувствительность эталона в точке 2"));
    int nodes = 0;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        ++nodes;
        EXPECT_TRUE(item->childCount() == 0 || item->isExpanded()) << item->text(0).toStdString();
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    walk(root);
    EXPECT_GT(nodes, 20);
    EXPECT_TRUE(Form->ReportButton()->isEnabled());

    // A meter error limit of 0 sends the operator to its field, naming it.
    Form->Back();
    Put(Form->AdditionalParameters().Uncertainty(UMeterErrorLimit), QStringLiteral("0"));
    Form->Next();
    EXPECT_EQ(Step(), int(StepAdditional));
    EXPECT_EQ(Form->StatusText(), QStringLiteral("   не задан предел погрешности измерителя"));
    EXPECT_EQ(Form->focusWidget(), Form->AdditionalParameters().Uncertainty(UMeterErrorLimit));
}

TEST_F(Wizard, ResultLinesAreShownWhole)
{
    StoreArchiveProcess();
    Process.General.Uncertainty = {0.02, 0.001, 0.001, 0.0, 0.01};   // the laboratory's inputs, stored
    Entry.ClassGiven = 1;
    Open().resize(600, 400);
    Form->show();
    GoTo(StepResults);
    QTreeWidget* view = Form->ResultsPage().ResultView();
    int lines = 0;
    std::function<void(QTreeWidgetItem*)> check = [&](QTreeWidgetItem* item) {
        ++lines;
        EXPECT_GE(view->visualItemRect(item).width(), view->fontMetrics().horizontalAdvance(item->text(0)))
            << item->text(0).toStdString();
        for (int i = 0; i < item->childCount(); ++i)
            check(item->child(i));
    };
    ASSERT_NE(view->topLevelItem(0), nullptr);
    check(view->topLevelItem(0));
    EXPECT_GT(lines, 20);
}

TEST_F(Wizard, VerdictsAndReasonsAreReadableWithoutScrollingOnAWorkstationScreen)
{
    // 1280×1024 at the default font and at one and a half times it (a desktop at 150 %
    // leaves 853×683): the wizard opens as large as the screen allows, and every verdict
    // and reason of the results page lies within the tree's visible width.
    StoreArchiveProcess();
    Process.General.Uncertainty = {0.02, 0.001, 0.001, 0.0, 0.01};
    Entry.ClassGiven = 1;
    const QFont defaultFont = QApplication::font();
    for (double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        QFont font = defaultFont;
        font.setPointSizeF(defaultFont.pointSizeF() * scale);
        QApplication::setFont(font);
        Open();
        Form->show();
        FitIntoArea(*Form, QRect(0, 0, int(1280 / scale), int(1024 / scale)));
        GoTo(StepResults);
        QApplication::processEvents();
        QTreeWidget* view = Form->ResultsPage().ResultView();
        int read = 0;
        std::function<void(QTreeWidgetItem*)> check = [&](QTreeWidgetItem* item) {
            const QString text = item->text(0);
            if (text.startsWith(QStringLiteral("Заключение")) || text.startsWith(QStringLiteral("Причина"))) {
                ++read;
                const QRect shown = view->visualItemRect(item);
                const int textEnd = shown.left() + view->fontMetrics().horizontalAdvance(text) + 8;
                EXPECT_LE(textEnd, view->viewport()->width()) << text.toStdString();
            }
            for (int i = 0; i < item->childCount(); ++i)
                check(item->child(i));
        };
        if (view->topLevelItem(0))
            check(view->topLevelItem(0));
        EXPECT_GE(read, 2);
        Form->hide();
        Form.reset();
    }
    QApplication::setFont(defaultFont);
}

TEST_F(Wizard, ExitSavesTheWholeProcess)
{
    StoreArchiveProcess();
    Process.General.Humidity = 45.0f;
    Process.General.Pressure = 750.0f;
    Process.General.Uncertainty = {0.02, 0.001, 0.001, 0.0, 0.01};
    Open();
    Process.Channels[0].RtdClass = 2;
    Form->show();
    Messages.Answer(TMessageAnswer::Yes);
    Form->ExitClicked();
    ASSERT_EQ(Shown(), QStringList{StringText(800)});
    EXPECT_EQ(Messages.Log[0].Buttons, TMessageButtons::YesNoCancel);
    EXPECT_EQ(Form->result(), int(ConfigSaved));
    EXPECT_FALSE(Form->isVisible());

    // A record from the archive is completed; the row, the channel and the points are stored.
    EXPECT_EQ(PartyColumn(QStringLiteral("Condition")).toInt(), 2);
    EXPECT_EQ(PartyColumn(QStringLiteral("Manager_ID")).toInt(), ManagerId);
    EXPECT_EQ(PartyColumn(QStringLiteral("Device_ID")).toInt(), DeviceId);
    EXPECT_EQ(PartyColumn(QStringLiteral("GenChan_ID")).toInt(), Process.GenChannel.GenChanId);
    EXPECT_EQ(GeneralSetting(3), DeviceId);
    const TSqlParams party{{QStringLiteral("Id"), Process.PartyId}};
    EXPECT_EQ(CountRows(QStringLiteral("Channel_Table"), QStringLiteral("Party_ID=:Id AND Deleted=0"), party), 1);
    EXPECT_EQ(CountRows(QStringLiteral("Point_Param_Table"), QStringLiteral("Party_ID=:Id AND Deleted=0"), party), 3);
    TMeasureChannel stored;
    ASSERT_TRUE(TChannelStore(Db).LoadChannel(stored, Process, Process.Channels[0].ChanId));
    EXPECT_EQ(stored.RtdClass, 2);
    EXPECT_EQ(stored.Measures.size(), 3u);

    // Saved again, the points and the channel are updated, not added; a generation channel
    // that differs from the stored one is written.
    TCalibrator reloaded;
    ASSERT_TRUE(TProcessStore(Db).LoadWholeProcess(reloaded, Process.PartyId));
    EXPECT_EQ(reloaded.Points.size(), 3u);
    Process.GenChannel.GenChanId = uint16_t(AddGenChannel(QStringLiteral("другой")));
    Open();
    Messages.Answer(TMessageAnswer::Yes);
    Form->ReportClicked();
    EXPECT_EQ(Messages.Log.back().Text, StringText(801));
    EXPECT_EQ(Form->result(), int(ConfigSavedForReport));
    EXPECT_EQ(CountRows(QStringLiteral("Point_Param_Table"), QStringLiteral("Party_ID=:Id"), party), 3);
    EXPECT_EQ(CountRows(QStringLiteral("Channel_Table"), QStringLiteral("Party_ID=:Id"), party), 1);
    EXPECT_EQ(PartyColumn(QStringLiteral("GenChan_ID")).toInt(), Process.GenChannel.GenChanId);
}

TEST_F(Wizard, CompletedOnlyWithOperatorUnitConditionsAndVerdicts)
{
    // the class was never entered: the channel stays undetermined
    StoreArchiveProcess();
    Process.General.Uncertainty = {0.02, 0.001, 0.001, 0.0, 0.01};
    Open();
    ASSERT_EQ(Process.ManagerId, ManagerId);   // the only operator and unit are chosen
    ASSERT_EQ(Process.General.DeviceId, DeviceId);

    // No conditions: saved, not completed, and told why.
    Messages.Answer(TMessageAnswer::Yes);
    Form->ExitClicked();
    ASSERT_EQ(Shown().size(), 2);
    EXPECT_TRUE(Shown()[1].contains(StringText(1725))) << Shown()[1].toStdString();
    EXPECT_EQ(PartyColumn(QStringLiteral("Condition")).toInt(), 1);   // "Сохранен"

    // With conditions, one question lists the channel that stays undetermined; "Нет" saves
    // without completing, "Отмена" keeps the wizard open, "Да" completes.
    Process.General.Humidity = 45.0f;
    Process.General.Pressure = 750.0f;
    for (TMessageAnswer answer : {TMessageAnswer::No, TMessageAnswer::Cancel, TMessageAnswer::Yes}) {
        Open();
        Messages.Clear();
        Messages.Answer(TMessageAnswer::Yes);
        Messages.Answer(answer);
        Form->ExitClicked();
        ASSERT_GE(Shown().size(), 2);
        EXPECT_EQ(Shown()[1], QStringLiteral("Каналы без заключения:\nКанал 1: не задан класс допуска\n\n"
                                             "Завершить процесс с каналами без заключения?"));
        // "Нет" is the default: Enter does not complete a process with undetermined channels
        EXPECT_EQ(Messages.Log[1].Buttons, TMessageButtons::YesNoCancelDefaultNo);
        EXPECT_EQ(PartyColumn(QStringLiteral("Condition")).toInt(), answer == TMessageAnswer::Yes ? 2 : 1);
        EXPECT_EQ(Form->result(), answer == TMessageAnswer::Cancel ? int(ConfigStillOpen) : int(ConfigSaved));
    }
}

TEST_F(Wizard, ExitWithoutSavingDiscardsOnlyANewRecord)
{
    StoreArchiveProcess();
    const int genChannel = Process.GenChannel.GenChanId;
    const TSqlParams party{{QStringLiteral("Id"), Process.PartyId}};

    // "Отмена", and "Нет" to the report, keep the wizard open with nothing changed.
    Open();
    Form->show();
    Messages.Answer(TMessageAnswer::Cancel);
    Form->ExitClicked();
    Messages.Answer(TMessageAnswer::No);
    Form->ReportClicked();
    Messages.Answer(TMessageAnswer::Cancel);
    Form->ReportClicked();
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(PartyColumn(QStringLiteral("Deleted")).toInt(), 0);
    EXPECT_EQ(CountRows(QStringLiteral("Point_Param_Table"), QStringLiteral("Party_ID=:Id"), party), 0);

    // A completed process stays as stored.
    Process.Condition = 2;
    Open();
    Messages.Answer(TMessageAnswer::No);
    Form->ExitClicked();
    EXPECT_EQ(Form->result(), int(ConfigClosedWithoutSaving));
    EXPECT_EQ(PartyColumn(QStringLiteral("Deleted")).toInt(), 0);

    // Continued ("Продолжить процесс") and not completed, it keeps what was stored.
    Process.Condition = 0;
    Open(TWizardOpening::Continued);
    Messages.Answer(TMessageAnswer::No);
    Form->ExitClicked();
    EXPECT_EQ(Form->result(), int(ConfigClosedWithoutSaving));
    EXPECT_EQ(PartyColumn(QStringLiteral("Deleted")).toInt(), 0);
    EXPECT_EQ(CountRows(QStringLiteral("Gen_Chan_Table"), QStringLiteral("Deleted=1")), 0);
    EXPECT_EQ(CountRows(QStringLiteral("ETR_Type_Table"), QStringLiteral("Deleted=1")), 0);

    // A new record is discarded: its thermometer copy, settings, generation channel and row
    // are marked deleted; its channel stays in its table.
    Open();
    Messages.Answer(TMessageAnswer::No);
    Form->ExitClicked();
    EXPECT_EQ(Form->result(), int(ConfigClosedWithoutSaving));
    EXPECT_EQ(PartyColumn(QStringLiteral("Deleted")).toInt(), 1);
    EXPECT_EQ(CountRows(QStringLiteral("General_Sett_Table"), QStringLiteral("PartyID=:Id AND Deleted=1"), party), 13);
    EXPECT_EQ(CountRows(QStringLiteral("Gen_Chan_Table"), QStringLiteral("Chan_ID=:Id AND Deleted=1"),
                        {{QStringLiteral("Id"), genChannel}}),
              1);
    EXPECT_EQ(CountRows(QStringLiteral("ETR_Type_Table"), QStringLiteral("ETR_Type_ID=:Id AND Deleted=1"),
                        {{QStringLiteral("Id"), EtrId}}),
              1);
    EXPECT_EQ(CountRows(QStringLiteral("Channel_Table"), QStringLiteral("Party_ID=:Id AND Deleted=0"), party), 1);
    EXPECT_FALSE(Shown().contains(StringText(381)));
    // The process list of the device type no longer shows it.
    TBrowseQuery parties;
    ASSERT_TRUE(TProcessStore(Db).ListParties(parties, Process.DeviceType));
    EXPECT_EQ(parties.RowCount(), 0);
}

TEST_F(Wizard, ExitWithoutSavingLeavesSharedRecordsAlone)
{
    // A process set up on the workstation uses directory records: "Нет" leaves it stored.
    StoreWorkstationProcess();
    Open();
    Messages.Answer(TMessageAnswer::No);
    Form->ExitClicked();
    EXPECT_EQ(Form->result(), int(ConfigClosedWithoutSaving));
    EXPECT_EQ(PartyColumn(QStringLiteral("Deleted")).toInt(), 0);
    EXPECT_EQ(CountRows(QStringLiteral("Gen_Chan_Table"), QStringLiteral("Deleted=1")), 0);
    EXPECT_EQ(CountRows(QStringLiteral("ETR_Type_Table"), QStringLiteral("Deleted=1")), 0);
}

TEST_F(Wizard, ClickingTheTreeRunsTheLeavingRulesFirst)
{
    AddManager(QStringLiteral("Кузнецов"));
    StoreWorkstationProcess();
    Open().show();
    // No operator chosen and "Да": the tree goes back to the root.
    Messages.Answer(TMessageAnswer::Yes);
    Click(EntryOf(6, StepPoints));
    EXPECT_EQ(Step(), int(StepRoot));
    EXPECT_EQ(MarkedEntries(), QList<QTreeWidgetItem*>{Form->CurrentEntry()});
    EXPECT_EQ(Form->PageStack()->currentIndex(), int(TConfigForm::ProcessPage));
    EXPECT_FALSE(Form->BackButton()->isEnabled());

    Choose(Form->ProcessParameters().Manager(), 1);
    Click(EntryOf(6, StepPoints));
    EXPECT_EQ(Step(), int(StepPoints));
    EXPECT_EQ(MarkedEntries(), QList<QTreeWidgetItem*>{Form->CurrentEntry()});
    EXPECT_EQ(Form->PageStack()->currentIndex(), int(TConfigForm::PointPage));
    EXPECT_TRUE(Form->BackButton()->isEnabled());
    EXPECT_NE(Process.ManagerId, 0);
}

TEST_F(Wizard, ClickedResultsThatSendTheOperatorBackMarkTheStepShown)
{
    StoreArchiveProcess();
    Process.General.Uncertainty = {0.02, 0.001, 0.001, 0.0, 0.01};   // the laboratory's inputs, stored
    Open().show();
    GoTo(StepAdditional);
    // The class is not given: the results page sends the operator back.
    Entry.ConfirmChannel = false;
    Click(EntryOf(6, StepResults));
    EXPECT_EQ(Entry.Opened, std::vector<int>{-1});
    EXPECT_EQ(Step(), int(StepAdditional));
    EXPECT_EQ(Form->PageStack()->currentIndex(), int(TConfigForm::AdditionalPage));
    EXPECT_EQ(MarkedEntries(), QList<QTreeWidgetItem*>{EntryOf(6, StepAdditional)});
    EXPECT_TRUE(Form->NextButton()->isEnabled());
}

namespace {

// A 2009 verification read from the calibrator's archive, its own reference thermometer
// shared by the three points of one channel.
// One channel, three points, one reference thermometer.
std::unique_ptr<TCalibrator> SharedReferenceVerification()
{
    return SharedReferenceProcess({0.0, 100.0, 200.0});
}

} // namespace

// The check runs on a worker thread: the window keeps answering, shows the lines when the
// run ends, and its cancel button stops a run between blocks of trials.
TEST(MonteCarloDialog, RunsOffTheWindowThreadAndStopsOnCancel)
{
    TestApp();
    const auto process = SharedReferenceVerification();
    auto store = std::make_unique<TChannelDataStore>();
    EvaluateProcess(*process, *store);
    TMonteCarloOptions options;
    options.FixedTrials = 20'000;
    {
        TMonteCarloDialog dialog(*process, *store, nullptr, options);
        dialog.Start();
        EXPECT_TRUE(dialog.Running());
        while (dialog.Running())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const QString text = dialog.Text();
        EXPECT_TRUE(text.contains(QStringLiteral("Канал 1"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("ΔT в точке 3"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("R0: y ="))) << text.toStdString();
    }
    TMonteCarloDialog dialog(*process, *store, nullptr);     // adaptive: long enough to stop
    dialog.Start();
    static_cast<QDialog&>(dialog).reject();     // Escape: the run stops first, the dialog stays
    while (dialog.Running())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(dialog.Text().contains(QStringLiteral("прервана"))) << dialog.Text().toStdString();
}
