// The road of a verification record as an operator walks it: the calibrator simulator
// holds the record; the archive browser reads it; the process type is confirmed; the main
// window stores the process and opens the setup wizard; the wizard completes operator,
// device, conditions and the additional parameters, shows the results and saves with
// "Отчет"; the main window asks for the protocol template and a shipped template prints
// the protocol to PDF. What the database holds afterwards is checked row by row.
#include "db/directory_store.h"
#include "db/reference_store.h"
#include "gui/main/main_window.h"
#include "gui/main/process_grid.h"
#include "gui/main/process_list_window.h"
#include "gui/main/workflow_hooks.h"
#include "gui/reports/report_commands.h"
#include "gui/reports/report_preview.h"
#include "gui/widgets/numeric_edit.h"
#include "gui/wizard/config_form.h"
#include "gui/wizard/pages/additional_parameters_page.h"
#include "gui/wizard/pages/process_parameters_page.h"
#include "gui/wizard/pages/results_page.h"
#include "gui/wizard/parameter_entry_form.h"
#include "gui/wizard/process_type_form.h"
#include "model/codes.h"
#include "model/string_table.h"
#include "support/sim_fixture.h"
#include "support/archive_reading.h"
#include "support/gui_env.h"
#include "support/pdf_text.h"
#include "support/qstring_printer.h"
#include "support/scripted_messages.h"
#include "support/test_database.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest/QTest>

namespace {

// The program's own windows, except that the template file is chosen by the test and the
// preview exports the protocol to a PDF file instead of waiting for the operator.
class TRoadHooks : public TWorkflowHooks
{
public:
    QString ChooseFile(TFileChoice choice, const QString&, const QString&, QWidget*) override
    {
        if (choice == TFileChoice::ReportTemplate)
            ++TemplateRequests;
        return Template;
    }
    void PreviewReport(TCalibrator& process, TChannelDataStore& results, const QString& templateFile,
                       TDatabase& database, QWidget* parent) override
    {
        ReportCommands::PreviewProtocol(
            process, results, templateFile, parent,
            [this](TReportPreviewForm& preview) { Printed = preview.ExportTo(TReportExportFormat::Pdf, Pdf); },
            &database);
    }
    int TemplateRequests = 0;
    QString Template;
    QString Pdf;
    bool Printed = false;
};

// Answers every "Введите параметр" that opens, as the operator would, until destroyed.
class TEntryResponder
{
public:
    explicit TEntryResponder(std::function<void(TParameterEntryForm*)> answer)
    {
        QObject::connect(&Timer, &QTimer::timeout, [this, answer] {
            auto* form = qobject_cast<TParameterEntryForm*>(QApplication::activeModalWidget());
            if (!form || !form->isVisible() || form->property("answered").toBool())
                return;
            form->setProperty("answered", true);
            ++Answered;
            answer(form);
        });
        Timer.start(5);
    }
    int Answered = 0;

private:
    QTimer Timer;
};

// What the wizard showed, kept for the checks after it closed.
struct TWizardSeen {
    QStringList Entries;
    QStringList ResultLines;
    bool ReportVisible = false;
};

QStringList TreeLines(QTreeWidget* tree)
{
    QStringList lines;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        lines << QString(depth * 2, QLatin1Char(' ')) + item->text(0);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return lines;
}

class Road : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        ASSERT_TRUE(Seed.Ready());
        Path = Seed.Path();
        User.Store(SettingNames::DefaultDevice, 1);
        User.Store(SettingNames::DBPath, Path);
        // The laboratory's directories: one operator, one calibrator unit, the newest
        // reference thermometer of which a 2009 verification keeps a copy.
        ASSERT_TRUE(TDirectoryStore(Db).InsertManager({QStringLiteral("Сидоров"), QStringLiteral("Пётр"), QStringLiteral("Ильич")}));
        ManagerId = TDirectoryStore(Db).ManagerPickList().Ids.front();
        TCalibrator lab;
        lab.DeviceType = Codes::DeviceFerida;
        ASSERT_TRUE(TDirectoryStore(Db).InsertDevice(lab, {QStringLiteral("1041"), QStringLiteral("поверочная"),
                                                              {QStringLiteral("К-12/2013"), QDate(2014, 12, 31), QStringLiteral("3.1.ZZZ.0001.2013")}}));
        DeviceId = TDirectoryStore(Db).DevicePickList(lab).Ids.front();
        TEtalon thermometer;
        thermometer.ResetThermistor();
        thermometer.Thermistor.Name = QStringLiteral("ЭТС-100 № 12");
        thermometer.Thermistor.Coeffs = {25.5012, -1.6e-4, 2.1e-5, 0.0, 0.0, 0.0, 0.0};
        ASSERT_TRUE(TReferenceStore(Db).InsertEtr(thermometer));
        DirectoryEtrId = thermometer.EtrId;
    }
    void TearDown() override
    {
        Form.reset();
        Simulator.reset();
        QLocale::setDefault(QLocale::c());
    }

    // `templateName`: the shipped template the operator chooses for the protocol.
    void StartWith(const TSimArchive& archive, const QString& templateName)
    {
        Hooks.Template = QStringLiteral(PELICOR_SOURCE_DIR "/templates/") + templateName;
        Hooks.Pdf = User.Folder.File(QStringLiteral("protocol.pdf"));
        Simulator = std::make_unique<TCalibratorSimulator>(archive);
        QString error;
        ASSERT_TRUE(Simulator->Start(error)) << error.toStdString();
        User.Store(SettingNames::DefaultDevicePort, Simulator->PortName());
        Form = std::make_unique<TMainForm>(&Hooks);
        Form->FormShow();
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Messages.Clear();
    }

    // "Читать архив": lists the archive of `type` (0 verification, 1 series), reads place
    // `row` and confirms the proposed process type; the wizard is then left to `walk`.
    void ReadAndWalk(int type, int row, std::function<void(TConfigForm*)> walk)
    {
        WhenArchiveBrowserOpensReadPlace(type, row, [this, walk](TProcessTypeForm* typeForm) {
            ProposedType = typeForm->TypeChoice()->checkedId();
            ProposedKind = typeForm->KindChoice()->checkedId();
            WhenModal<TConfigForm>(walk, SimTest::kWaitMs);
        });
        QTest::mouseClick(Form->ProcessList().ReadArchiveButton(), Qt::LeftButton);
    }

    // The wizard's first page as the operator fills it.
    static void FillConditions(TConfigForm* wizard)
    {
        Put(wizard->ProcessParameters().AirTemperature(), QStringLiteral("21,5"));
        Put(wizard->ProcessParameters().Humidity(), QStringLiteral("48"));
        Put(wizard->ProcessParameters().Pressure(), QStringLiteral("751,2"));
    }
    static void Put(QLineEdit* field, const QString& text) { field->setText(text); }
    void See(TConfigForm* wizard)
    {
        Seen.Entries.clear();
        for (QTreeWidgetItem* item = wizard->Steps()->topLevelItem(0); item; item = wizard->Steps()->itemBelow(item))
            Seen.Entries << item->text(0);
        Seen.ResultLines = TreeLines(wizard->ResultsPage().ResultView());
        Seen.ReportVisible = !wizard->ReportButton()->isHidden() && wizard->ReportButton()->isEnabled();
    }

    QVariant Value(const QString& sql, const TSqlParams& params = {})
    {
        const auto value = Db.SelectValue(sql, params);
        return value ? *value : QVariant();
    }
    QVariant PartyColumn(const QString& column)
    {
        return Value(QStringLiteral("SELECT %1 FROM Party_Table WHERE ID=:Id").arg(column), {{QStringLiteral("Id"), PartyId()}});
    }
    double GeneralSetting(int number)
    {
        return Value(QStringLiteral("SELECT Param_Value FROM General_Sett_Table WHERE PartyID=:Id AND Param_Number=:N"),
                     {{QStringLiteral("Id"), PartyId()}, {QStringLiteral("N"), number}})
            .toDouble();
    }
    double ChannelParam(int chanId, int number)
    {
        return Value(QStringLiteral("SELECT Param_Value FROM Chan_Param_Table WHERE Chan_ID=:Id AND Param_Number=:N"),
                     {{QStringLiteral("Id"), chanId}, {QStringLiteral("N"), number}})
            .toDouble();
    }
    int Count(const QString& table, const QString& condition, const TSqlParams& params)
    {
        return Value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, condition), params).toInt();
    }
    int PartyId() { return Form->Calibrator().PartyId; }
    TSqlParams Party() { return {{QStringLiteral("Id"), PartyId()}}; }
    // The result line "label: value" under the tree.
    bool ShowsLine(const QString& line) const
    {
        return std::any_of(Seen.ResultLines.begin(), Seen.ResultLines.end(),
                           [&](const QString& shown) { return shown.trimmed() == line; });
    }
    // The text of the printed protocol.
    QString Protocol()
    {
        EXPECT_TRUE(Hooks.Printed);
        QString error;
        const QString text = PdfToText(Hooks.Pdf, &error, true);
        EXPECT_FALSE(text.isEmpty()) << error.toStdString();
        return text;
    }

    // The conclusion for the whole process: the last line right under the root.
    QString Conclusion() const
    {
        const QString prefix = QStringLiteral("  ") + StringText(566) + QStringLiteral(": ");
        for (const QString& line : Seen.ResultLines) {
            if (line.startsWith(prefix))
                return line.mid(prefix.size());
        }
        return QString();
    }

    // The stored rows every verification record gets.
    void CheckVerificationRows(uint8_t kind, int points)
    {
        EXPECT_EQ(PartyColumn(QStringLiteral("Deleted")).toInt(), 0);
        EXPECT_EQ(PartyColumn(QStringLiteral("Device_Type")).toInt(), 1);
        EXPECT_EQ(PartyColumn(QStringLiteral("Condition")).toInt(), 2);
        EXPECT_EQ(PartyColumn(QStringLiteral("It_Is_ArchiveData")).toInt(), 1);
        EXPECT_EQ(PartyColumn(QStringLiteral("Process_Type")).toInt(), Codes::Verification);
        EXPECT_EQ(PartyColumn(QStringLiteral("Process_Kind")).toInt(), kind);
        EXPECT_EQ(PartyColumn(QStringLiteral("Manager_ID")).toInt(), ManagerId);
        EXPECT_EQ(PartyColumn(QStringLiteral("Device_ID")).toInt(), DeviceId);
        EXPECT_EQ(PartyColumn(QStringLiteral("Common_Etalon")).toInt(), Codes::EtalonGeneration);
        EXPECT_EQ(PartyColumn(QStringLiteral("PartyDate")).toDate(), QDate(2014, 3, 5));

        // The conditions and the identifiers of the general settings.
        EXPECT_EQ(Count(QStringLiteral("General_Sett_Table"), QStringLiteral("PartyID=:Id AND Deleted=0"), Party()), 13);
        EXPECT_FLOAT_EQ(float(GeneralSetting(0)), 21.5f);
        EXPECT_FLOAT_EQ(float(GeneralSetting(1)), 48.0f);
        EXPECT_FLOAT_EQ(float(GeneralSetting(2)), 751.2f);
        EXPECT_EQ(GeneralSetting(3), DeviceId);
        EXPECT_EQ(GeneralSetting(5), Codes::Verification);
        EXPECT_EQ(GeneralSetting(6), kind);

        // Its own generation channel, named as the calibrator's output.
        const int genChannel = PartyColumn(QStringLiteral("GenChan_ID")).toInt();
        EXPECT_NE(genChannel, 0);
        EXPECT_EQ(Value(QStringLiteral("SELECT Serial FROM Gen_Chan_Table WHERE Chan_ID=:Id AND Deleted=0"),
                        {{QStringLiteral("Id"), genChannel}})
                      .toString(),
                  StringText(530));
        EXPECT_EQ(Count(QStringLiteral("Gen_Chan_Param_Table"), QStringLiteral("Gen_Chan_ID=:Id"), {{QStringLiteral("Id"), genChannel}}),
                  10);

        // One channel with its 24 parameters and one reading per point (plus the cold
        // junction and the deviation rows); the points with the generated values as targets
        // and the generation channel as their reference.
        ASSERT_EQ(Count(QStringLiteral("Channel_Table"), QStringLiteral("Party_ID=:Id AND Deleted=0"), Party()), 1);
        ChanId = Value(QStringLiteral("SELECT Chan_ID FROM Channel_Table WHERE Party_ID=:Id"), Party()).toInt();
        EXPECT_EQ(Value(QStringLiteral("SELECT Serial FROM Channel_Table WHERE Chan_ID=:Id"), {{QStringLiteral("Id"), ChanId}}).toString(),
                  QStringLiteral("1000"));
        EXPECT_EQ(Count(QStringLiteral("Chan_Param_Table"), QStringLiteral("Chan_ID=:Id"), {{QStringLiteral("Id"), ChanId}}), 24);
        EXPECT_EQ(Count(QStringLiteral("Measure_Table"), QStringLiteral("Chan_ID=:Id AND Value_Type=0"), {{QStringLiteral("Id"), ChanId}}),
                  points);
        EXPECT_EQ(Count(QStringLiteral("Measure_Table"), QStringLiteral("Chan_ID=:Id"), {{QStringLiteral("Id"), ChanId}}), 3 * points);
        EXPECT_EQ(Count(QStringLiteral("Point_Param_Table"), QStringLiteral("Party_ID=:Id AND Stage_ID=6"), Party()),
                  points);
        EXPECT_FLOAT_EQ(Value(QStringLiteral("SELECT Target_Value FROM Point_Param_Table WHERE Party_ID=:Id AND Point_Number=2"), Party())
                            .toFloat(),
                        50.0f);
    }

    TIsolatedUser User;             // first: the widget application before the database
    TTestDatabase Seed;
    QString Path;
    TDatabase& Db = Seed.Db(); // the test's own view of the database
    TScriptedMessages Messages;
    TRoadHooks Hooks;
    std::unique_ptr<TCalibratorSimulator> Simulator;
    std::unique_ptr<TMainForm> Form;
    int ManagerId = 0;
    int DeviceId = 0;
    int DirectoryEtrId = 0;
    int ChanId = 0;
    int ProposedType = -1;
    int ProposedKind = -1;
    TWizardSeen Seen;
};

// A record of three points at 0, 50 and 100 °C of the generator, measured as given.
TSimArchive RecordArchive(uint8_t outSignal, uint8_t outDetail1, uint8_t inSignal, uint8_t inDetail1, float outLow,
                          float outHigh, float inLow, float inHigh, std::array<float, 3> measured)
{
    TSimArchive archive;
    TSimArchive::TRecord record;
    record.Header = SimTest::Header(1000, 3, outSignal, inSignal);
    record.Header.OutputDetail1 = outDetail1;
    record.Header.InputDetail1 = inDetail1;
    record.Header.OutputLow = outLow;
    record.Header.OutputHigh = outHigh;
    record.Header.InputLow = inLow;
    record.Header.InputHigh = inHigh;
    for (int k = 0; k < 3; ++k)
        record.Points.push_back({50.0f * float(k), measured[size_t(k)]});
    archive.Records[0] = record;
    return archive;
}

} // namespace

TEST_F(Road, ResistanceThermometerByTheNewStandard)
{
    // Archive code 1: a platinum thermometer "Pt 1,3910(6651-2009)", 100 Ω, four wires.
    StartWith(RecordArchive(Codes::Sig1Rtd, 1, Codes::Sig1Rtd, 1, -50.0f, 200.0f, -50.0f, 200.0f, {0.04f, 50.06f, 100.05f}),
              QStringLiteral("Протокол ТС ГОСТ 6651-2009.fr3"));
    TEntryResponder responder([](TParameterEntryForm* entry) {
        if (entry->IsShown(entry->Ui.Class)) {
            entry->Ui.Class->setCurrentIndex(1);            // class A
            entry->Ui.Make->setCurrentIndex(0);
        } else {
            if (entry->IsShown(entry->Ui.Instability)) {
                entry->Ui.Instability->setText(QStringLiteral("0,003"));
                entry->Ui.Calibration->setText(QStringLiteral("0,005"));
            }
            entry->Ui.Sensitivity->setText(QStringLiteral("0,39"));
            entry->Ui.RandomRtd->setText(QStringLiteral("0,001"));
            entry->Ui.RandomThermostat->setText(QStringLiteral("0,002"));
        }
        entry->accept();
    });
    ReadAndWalk(0, 0, [this](TConfigForm* wizard) {
        FillConditions(wizard);
        // the protocol: numbered at the first print, the owner typed here
        EXPECT_EQ(wizard->ProcessParameters().ProtocolNumberShown()->text(), QStringLiteral("присваивается при первой печати"));
        Put(wizard->ProcessParameters().OwnerName(), QStringLiteral("АО «Уралхим»"));
        wizard->Next();                                     // "Дополнительно"
        EXPECT_FALSE(wizard->AdditionalParameters().UncertaintyGroup()->isHidden());
        // nothing stored and no process before: the usual inputs are proposed, the operator types
        EXPECT_EQ(wizard->AdditionalParameters().Uncertainty(UMeterErrorLimit)->text(), QStringLiteral("0,001"));
        EXPECT_FALSE(wizard->AdditionalParameters().UncertaintyProposed()->isHidden());
        const QStringList inputs = {QStringLiteral("0,01"), QStringLiteral("0,001"), QStringLiteral("0,001"),
                                    QStringLiteral("0"), QStringLiteral("0,01")};
        for (int i = 0; i < kUncertaintyCount; ++i)
            wizard->AdditionalParameters().Uncertainty(size_t(i))->setText(inputs[i]);
        wizard->Next();                                     // "Результаты процесса"
        See(wizard);
        wizard->ReportClicked();
    });
    EXPECT_EQ(ProposedType, Codes::Verification);
    EXPECT_EQ(ProposedKind, Codes::Rtd2009);
    EXPECT_EQ(responder.Answered, 4);       // the class, then the sensitivity at each of the three points
    EXPECT_EQ(Seen.Entries, (QStringList{StringText(270), StringText(276), StringText(278)}));
    EXPECT_TRUE(Seen.ReportVisible);
    // Nothing went wrong on the way; "Отчет" saved and asked for the protocol's template.
    EXPECT_EQ(Messages.Texts(), QStringList{StringText(801)});
    EXPECT_EQ(Hooks.TemplateRequests, 1);


    // The channel's numbers and verdict on the results page.
    EXPECT_TRUE(ShowsLine(StringText(540) + QStringLiteral(": 50,000 °C"))) << Seen.ResultLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ShowsLine(StringText(547) + QStringLiteral(": 50,060 °C")));
    EXPECT_TRUE(ShowsLine(StringText(548) + QStringLiteral(": 0,060 °C")));
    EXPECT_EQ(Conclusion(), StringText(261));

    // The protocol printed through the shipped template.
    const QString protocol = Protocol();
    EXPECT_TRUE(InOrder(protocol, {"Поверка: ТС (ГОСТ 6651-2009)", "05.03.2014", "зав. № 1041", "Сидоров П.И.", "21,5 °C",
                                   "48 %", "751,2 мм рт. ст.", "приёмка с защитной полосой", "Канал № 1", "зав. № датчика: 1000",
                                   "класс допуска: A", "50,000", "50,000", "50,060", "0,060", "0,250", "в допуске",
                                   "Заключение: Годен", "Сводные результаты", "1000", "Годен"}))
        << protocol.toStdString();
    EXPECT_TRUE(InOrder(protocol, {"ПРОТОКОЛ ПОВЕРКИ № 1/2014", "Эталоны:", "Калибратор", "зав. № 1041",
                                   "свидетельство № К-12/2013", "рег. № 3.1.ZZZ.0001.2013", "Владелец:", "АО «Уралхим»"}))
        << protocol.toStdString();
    // The reference thermometer of the process was not the standard its points used.
    EXPECT_FALSE(protocol.contains(QStringLiteral("ЭТС-100 № 12"))) << protocol.toStdString();

    CheckVerificationRows(Codes::Rtd2009, 3);
    EXPECT_EQ(ChannelParam(ChanId, 17), 1);             // class A from the entry
    EXPECT_EQ(ChannelParam(ChanId, 15), 5);             // the thermometer type
    EXPECT_DOUBLE_EQ(GeneralSetting(7 + UThermostatInstability), 0.01);
    EXPECT_DOUBLE_EQ(GeneralSetting(7 + UMeterResolution), 0.001);
    // The budget inputs of every point.
    EXPECT_EQ(Count(QStringLiteral("Point_Param_Table"), QStringLiteral("Party_ID=:Id AND ETR_Sense=0.39"), Party()), 3);
    // The process keeps its own copy of the reference thermometer, with the values entered.
    const int copy = int(GeneralSetting(12));
    EXPECT_GT(copy, DirectoryEtrId);
    EXPECT_EQ(Value(QStringLiteral("SELECT ETR_Type_Name FROM ETR_Type_Table WHERE ETR_Type_ID=:Id"), {{QStringLiteral("Id"), copy}})
                  .toString(),
              QStringLiteral("ЭТС-100 № 12"));
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT ETR_Param_Value FROM ETR_Param_Table WHERE ETR_Type=:Id AND ETR_Param_Number=5"),
                           {{QStringLiteral("Id"), copy}})
                         .toDouble(),
                     0.003);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT ETR_Param_Value FROM ETR_Param_Table WHERE ETR_Type=:Id AND ETR_Param_Number=5"),
                           {{QStringLiteral("Id"), DirectoryEtrId}})
                         .toDouble(),
                     0.0);
    // The list shows it completed.
    EXPECT_EQ(Form->ProcessList().Grid()->model()->rowCount(), 1);
}

TEST_F(Road, Thermocouple)
{
    // A type K thermocouple of class 2 measured against the calibrator's output.
    StartWith(RecordArchive(Codes::Sig1Tc, 4, Codes::Sig1Tc, 4, -50.0f, 1000.0f, -50.0f, 1000.0f, {0.8f, 51.1f, 99.2f}),
              QStringLiteral("Протокол ТП.fr3"));
    TEntryResponder responder([](TParameterEntryForm* entry) {
        EXPECT_EQ(entry->Ui.ClassLabel->text(), StringText(77));
        entry->Ui.Class->setCurrentIndex(1);
        entry->accept();
    });
    ReadAndWalk(0, 0, [this](TConfigForm* wizard) {
        FillConditions(wizard);
        wizard->Next();
        EXPECT_TRUE(wizard->AdditionalParameters().UncertaintyGroup()->isHidden());
        wizard->Next();
        See(wizard);
        wizard->ReportClicked();
    });
    EXPECT_EQ(ProposedKind, Codes::Thermocouple);
    EXPECT_EQ(responder.Answered, 1);
    // Nothing went wrong on the way; "Отчет" saved and asked for the protocol's template.
    EXPECT_EQ(Messages.Texts(), QStringList{StringText(801)});
    EXPECT_EQ(Hooks.TemplateRequests, 1);

    EXPECT_TRUE(ShowsLine(StringText(615) + QStringLiteral(": 50,000 °C"))) << Seen.ResultLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ShowsLine(StringText(618) + QStringLiteral(": 51,100 °C")));
    EXPECT_TRUE(ShowsLine(StringText(619) + QStringLiteral(": 1,100 °C")));
    EXPECT_EQ(Conclusion(), StringText(261));
    const QString protocol = Protocol();
    EXPECT_TRUE(InOrder(protocol, {"Поверка: ТП", "Канал № 1", "зав. № датчика: 1000", "K (ТХА)", "класс допуска: 2",
                                   "50,0", "50,00", "51,10", "1,10", "2,50", "в допуске", "Заключение: Годен"}))
        << protocol.toStdString();
    CheckVerificationRows(Codes::Thermocouple, 3);
    EXPECT_EQ(ChannelParam(ChanId, 12), 1);             // class 2 from the entry
    EXPECT_EQ(ChannelParam(ChanId, 11), 4);
}

TEST_F(Road, UnifiedSignal)
{
    // A 4-20 mA transmitter over 0-100 °C; its last point is 0,7 % off.
    StartWith(RecordArchive(Codes::Sig1Current, 0, Codes::Sig1Rtd, 1, 4.0f, 20.0f, 0.0f, 100.0f, {4.01f, 12.02f, 20.112f}),
              QStringLiteral("Протокол унифицированный сигнал.fr3"));
    TEntryResponder responder([](TParameterEntryForm* entry) {
        EXPECT_TRUE(entry->IsShown(entry->Ui.Tolerance));
        entry->Ui.Tolerance->setText(QStringLiteral("0,5"));
        entry->accept();
    });
    ReadAndWalk(0, 0, [this](TConfigForm* wizard) {
        FillConditions(wizard);
        wizard->Next();
        wizard->Next();
        See(wizard);
        wizard->ReportClicked();
    });
    EXPECT_EQ(ProposedKind, Codes::UnifiedInput);
    EXPECT_EQ(responder.Answered, 1);
    // Nothing went wrong on the way; "Отчет" saved and asked for the protocol's template.
    EXPECT_EQ(Messages.Texts(), QStringList{StringText(801)});
    EXPECT_EQ(Hooks.TemplateRequests, 1);

    EXPECT_TRUE(ShowsLine(StringText(313) + QStringLiteral(": 0,13 %"))) << Seen.ResultLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ShowsLine(StringText(313) + QStringLiteral(": 0,70 %")));
    EXPECT_EQ(Conclusion(), StringText(262));
    const QString protocol = Protocol();
    EXPECT_TRUE(InOrder(protocol, {"Поверка: универсальный вход", "Канал № 1", "зав. № датчика: 1000", "±0,5 %", "4,0100",
                                   "20,1120", "0,70", "Заключение: Не годен", "Сводные результаты", "1000", "Не годен"}))
        << protocol.toStdString();
    CheckVerificationRows(Codes::UnifiedInput, 3);
    EXPECT_DOUBLE_EQ(ChannelParam(ChanId, 8), 0.5);     // the tolerance from the entry
}

TEST_F(Road, SeriesOfMeasurements)
{
    StartWith(SimTest::MakeArchive(0, 0, 1, 3), QStringLiteral("Серия измерений.fr3"));
    TEntryResponder responder([](TParameterEntryForm* entry) { entry->accept(); });
    ReadAndWalk(1, 0, [this](TConfigForm* wizard) {
        FillConditions(wizard);
        wizard->Next();
        See(wizard);
        wizard->ReportClicked();
    });
    EXPECT_EQ(ProposedType, Codes::Series);
    EXPECT_EQ(responder.Answered, 0);       // a series asks for nothing
    EXPECT_EQ(Seen.Entries, (QStringList{StringText(270), StringText(278)}));
    // Nothing went wrong on the way; "Отчет" saved and asked for the protocol's template.
    EXPECT_EQ(Messages.Texts(), QStringList{StringText(801)});
    EXPECT_EQ(Hooks.TemplateRequests, 1);

    // Every item is a point of its own with its sensor and value.
    EXPECT_TRUE(ShowsLine(StringFormat(392, {3}))) << Seen.ResultLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ShowsLine(StringText(72) + QStringLiteral(": 502")));
    EXPECT_TRUE(ShowsLine(StringText(671) + QStringLiteral(": 6,0000 мА")));

    const QString protocol = Protocol();
    EXPECT_TRUE(InOrder(protocol, {"ПРОТОКОЛ СЕРИИ ИЗМЕРЕНИЙ", "Сидоров П.И.", "500", "4,0000", "мА", "05.03.2014 10:20:30",
                                   "502", "6,0000", "мА", "05.03.2014 10:20:32"}))
        << protocol.toStdString();
    // readings without a verdict: a series has no criterion
    EXPECT_FALSE(protocol.contains(QStringLiteral("Годен"))) << protocol.toStdString();

    // The series' channels are stored when the wizard saves.
    EXPECT_EQ(PartyColumn(QStringLiteral("Condition")).toInt(), 2);
    EXPECT_EQ(PartyColumn(QStringLiteral("It_Is_ArchiveData")).toInt(), 17);
    EXPECT_EQ(PartyColumn(QStringLiteral("Process_Type")).toInt(), Codes::Series);
    EXPECT_EQ(PartyColumn(QStringLiteral("Manager_ID")).toInt(), ManagerId);
    EXPECT_FLOAT_EQ(float(GeneralSetting(0)), 21.5f);
    EXPECT_EQ(Count(QStringLiteral("Channel_Table"), QStringLiteral("Party_ID=:Id AND Deleted=0"), Party()), 3);
    EXPECT_EQ(Count(QStringLiteral("Measure_Table"),
                    QStringLiteral("Value_Type=0 AND Chan_ID IN (SELECT Chan_ID FROM Channel_Table WHERE Party_ID=:Id)"), Party()),
              3);
    EXPECT_EQ(Count(QStringLiteral("Point_Param_Table"), QStringLiteral("Party_ID=:Id"), Party()), 0);
}
