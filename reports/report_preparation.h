#pragma once
// Preparing a protocol: the report engine with the nine data sets over the process in
// memory and the result store, the variables, and the evaluation of every channel, done
// afresh before each preview or designer session. The windows (file dialog, preview,
// designer) belong to the widgets layer; what is here shows nothing.
//
//   TProtocolReport protocol(process);           // lives as long as the main window
//   TReportCommandResult r = RunReportCommand(TReportCommand::ChooseTemplate, db, protocol,
//                                              db.CurrentPartyId(), chosenFile);
//   if (!r.Message.isEmpty()) Messages().Show(ApplicationTitle(), r.Message, r.Icon, TMessageButtons::Ok);
//   if (r.Window == TReportWindow::Preview) open the preview on protocol.Report();

#include "evaluation/channel_data.h"
#include "evaluation/channel_evaluation.h"
#include "model/messages.h"
#include "reports/engine/report.h"
#include "reports/report_data_sets.h"

#include <QString>
#include <QStringList>
#include <memory>

class TAdditionalParameterEntry;
class TCalibrator;
class TDataModuleForm;

// What a preparation did.
struct TReportPreparation {
    // False when nothing was prepared: the device type is not 1 (the engine keeps the report
    // it had), or the template could not be read (Error says why).
    bool Prepared = false;
    QString Error;
    // What the template's reading noticed (encoding repaired, script kept but not run).
    QStringList Warnings;
    // The evaluation of the channels; Limited() when the process exceeds the result store
    // (EvaluationLimitText() tells the operator).
    TProcessEvaluation Evaluation;
};

// The report engine, the data sets and the result store of one process object.
class TProtocolReport
{
public:
    explicit TProtocolReport(TCalibrator& process);
    ~TProtocolReport();
    TProtocolReport(const TProtocolReport&) = delete;
    TProtocolReport& operator=(const TProtocolReport&) = delete;

    TCalibrator& Process() { return ProcessObject; }
    TReport& Report() { return Engine; }
    TReportDataSets& DataSets() { return *Sets; }
    TChannelDataStore& Results() { return *Store; }

    // For device type 1: an empty template when `templatePath` is empty; the row counts;
    // the nine data sets registered in their order; the template read from the file; the
    // variables published anew (the file's own are replaced); every channel cleared,
    // filled, evaluated and concluded. `entry` asks for missing budget inputs of a
    // kind-4 archive process; without it the evaluation warns and goes on.
    TReportPreparation PrepareReport(const QString& templatePath, TAdditionalParameterEntry* entry = nullptr);

private:
    TCalibrator& ProcessObject;
    std::unique_ptr<TChannelDataStore> Store;
    std::unique_ptr<TReportDataSets> Sets;
    TReport Engine;
};

// Loads process `partyId` whole for a report; a process read from the calibrator's archive
// is marked ArchiveOpened, so its channels appear in the data sets.
bool LoadProcessForReport(TDataModuleForm& db, TCalibrator& process, int partyId);

// The report commands of the main window and the report path after the setup wizard.
enum class TReportCommand {
    ChooseTemplate,   // "&Выбрать шаблон": the selected process, a chosen file, the preview
    ChangeTemplate,   // "&Изменить шаблон": the selected process, a chosen file, the designer
    CreateTemplate,   // "С&оздать шаблон": the last opened process, an empty report, the designer
    AfterWizard,      // "Отчет" of the wizard: the wizard's process, a chosen file, the preview
};

enum class TReportWindow { None, Preview, Designer };

struct TReportCommandResult {
    bool Ok = false;
    TReportWindow Window = TReportWindow::None;   // what to open now
    QString Message;                              // for the operator when not empty
    TMessageIcon Icon = TMessageIcon::Information; // how to show Message
    TReportPreparation Preparation;
};

// The file dialog's filter "Файл шаблона (*.fr3)|*.fr3" as Qt writes it, and the default
// extension of template files.
QString TemplateFileFilter();
QString TemplateFileExtension();
// What the operator is told when the process cannot be loaded for a report.
QString ReportLoadFailureText();

// Runs a command after its file dialog (a cancelled dialog runs nothing): loads process
// `partyId` afresh (the selected one for choose and change, the process object's
// PartyId for create and after the wizard), prepares with `templatePath` (ignored for
// create) and says which window to open. Never shows anything itself.
TReportCommandResult RunReportCommand(TReportCommand command, TDataModuleForm& db, TProtocolReport& protocol,
                                      int partyId, const QString& templatePath = QString(),
                                      TAdditionalParameterEntry* entry = nullptr);
