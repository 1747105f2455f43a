#include "gui/reports/report_commands.h"

#include "gui/reports/report_designer.h"
#include "gui/reports/report_preview.h"
#include "gui/reports/report_window_texts.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/device_profile.h"
#include "model/laboratory.h"
#include "model/messages.h"
#include "process/process_actions.h"
#include "reports/engine/engine_texts.h"
#include "reports/report_preparation.h"

#include <QFileInfo>

namespace ReportCommands {

namespace {

// Prepares the protocol; false (the operator told why) when the template could not be
// read. `remarks` gets what the operator should know beside the pages.
bool Prepare(TProtocolReport& protocol, const QString& templateFile, QStringList* remarks, QWidget* parent,
             bool printing)
{
    protocol.Identity = ProtocolIdentityOf(protocol.Process(), LoadLaboratoryIdentity());
    const TReportPreparation r = protocol.PrepareReport(templateFile);
    if (!r.Error.isEmpty()) {
        ShowError(r.Error);
        return false;
    }
    // A template made for other processes prints dashes and a verdict nobody checked:
    // the operator decides before anything is shown.
    if (printing && r.Prepared && !r.Fits) {
        const TGeneralSettings& general = protocol.Process().General;
        const QString question = TemplateMismatchQuestion(QFileInfo(templateFile).completeBaseName(), r.Scope,
                                                          general.ProcessType, general.ProcessKind);
        if (AskQuestion(question) != TMessageAnswer::Yes)
            return false;
    }
    if (!r.Prepared) {
        // Only processes of the calibrator family the program reads are prepared; the
        // window still opens, on the report as it stands.
        remarks->append(ReportWindowText::NotPrepared(DeviceNamesWith(&TDeviceProfile::HasResults)));
    }
    if (r.Evaluation.Limited())
        ShowWarning(EvaluationLimitText());
    // Scripts are kept but never run: said once, before the window opens.
    if (protocol.Report().ContainsScript())
        ShowWarning(EngineText::ScriptNotRun());
    for (const QString& w : r.Warnings)
        if (w != EngineText::ScriptNotRun())
            remarks->append(w);
    return true;
}

} // namespace

bool PreviewProtocol(TCalibrator& process, TChannelDataStore& results, const QString& templateFile, QWidget* parent,
                     const TShowPreview& show, TDatabase* database)
{
    TProtocolReport protocol(process, results);
    QStringList remarks;
    if (!Prepare(protocol, templateFile, &remarks, parent, true))
        return false;
    if (const QString expired = ExpiredReferenceQuestion(process); !expired.isEmpty()) {
        if (AskQuestion(expired, TMessageButtons::YesNoDefaultNo) != TMessageAnswer::Yes)
            return false;
    }
    // The number is given only when a prepared protocol is about to be shown, and stays once given.
    if (database && DeviceProfileOf(process.DeviceType).HasResults) {
        const TStoreOutcome numbered = AssignProtocolNumber(*database, process, protocol.Identity.Laboratory.NumberPattern);
        if (!numbered) {
            ShowError(numbered.Text());
            return false;
        }
        if (protocol.Identity.Number != process.Protocol.Number ||
            protocol.Identity.IssueDate != process.Protocol.IssueDate) {
            protocol.Identity.Number = process.Protocol.Number;
            protocol.Identity.IssueDate = process.Protocol.IssueDate;
            PublishProtocolIdentity(protocol.Identity, protocol.Report().Variables());
        }
    }
    TPreparedReport prepared = protocol.Report().Prepare();
    for (const QString& w : prepared.Warnings)
        if (!remarks.contains(w))
            remarks.append(w);
    prepared.Warnings = remarks;
    TReportPreviewForm form(std::move(prepared), QFileInfo(templateFile).completeBaseName(), parent);
    form.SetDocument(ProtocolTitle(process, protocol.Identity.Number),
                     ProtocolFileBaseName(process, protocol.Identity.Number));
    if (show)
        show(form);
    else
        form.exec();
    return true;
}

bool DesignTemplate(TCalibrator& process, TChannelDataStore& results, const QString& templateFile, QWidget* parent,
                    const TShowDesigner& show)
{
    TProtocolReport protocol(process, results);
    QStringList remarks;
    if (!Prepare(protocol, templateFile, &remarks, parent, false))
        return false;
    TReportDesignerForm form(protocol.Report(), templateFile, parent);
    if (show)
        show(form);
    else
        form.exec();
    return true;
}

} // namespace ReportCommands
