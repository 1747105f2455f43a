#include "gui/reports/report_commands.h"

#include "gui/reports/report_designer.h"
#include "gui/reports/report_preview.h"
#include "gui/reports/report_window_texts.h"
#include "db/database.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/device_profile.h"
#include "model/laboratory.h"
#include "model/messages.h"
#include "model/string_table.h"
#include "reports/engine/render.h"
#include "process/process_actions.h"
#include "reports/engine/engine_texts.h"
#include "reports/report_preparation.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace ReportCommands {

namespace {

// "копия": the title of a protocol shown again after it was issued.
constexpr int kCopyWord = 1416;
// "Протокол № %1 не сохранён как выданный"
constexpr int kMsgNotIssued = 1414;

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
    // An issued protocol is shown as a copy; its PDF is the one issued.
    std::optional<TIssuedProtocol> issued;
    bool issuing = false;
    const bool annex = !TemplateScopeOfFile(templateFile).IssuesProtocol();
    if (database && DeviceProfileOf(process.DeviceType).HasResults) {
        if (!annex) {
            const TStoreOutcome numbered = AssignProtocolNumber(*database, process, protocol.Identity.Laboratory.NumberPattern);
            if (!numbered) {
                ShowError(numbered.Text());
                return false;
            }
        }
        std::optional<TIssuedProtocol> replaced;
        if (!process.Protocol.Number.isEmpty() &&
            (!IssuedProtocolOf(*database, process.PartyId, issued) ||
             (!issued && !ReplacedProtocolOf(*database, process.PartyId, replaced)))) {
            ShowError(StringText(kMsgNotIssued).arg(process.Protocol.Number) + QStringLiteral(": ") + database->LastError());
            return false;
        }
        if (annex || (issued && issued->Number != process.Protocol.Number))
            issued.reset();
        issuing = !annex && !issued && !process.Protocol.Number.isEmpty();
        const QString numberText = IssuedNumberText(process.Protocol.Number, replaced);
        if (protocol.Identity.Number != numberText || protocol.Identity.IssueDate != process.Protocol.IssueDate) {
            protocol.Identity.Number = numberText;
            protocol.Identity.IssueDate = process.Protocol.IssueDate;
            PublishProtocolIdentity(protocol.Identity, protocol.Report().Variables());
        }
    }
    TPreparedReport prepared = protocol.Report().Prepare();
    const QString title = ProtocolTitle(process, process.Protocol.Number);
    QByteArray issuedPdf;
    if (issued) {
        issuedPdf = issued->Pdf;
    } else if (issuing) {
        // The protocol as issued now: its PDF is stored, and every later print gives it back.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("issued.pdf"));
        QString error;
        QFile file(path);
        if (!folder.isValid() || !ExportPdf(prepared, path, &error, title) || !file.open(QIODevice::ReadOnly)) {
            ShowError(error.isEmpty() ? file.errorString() : error);
            return false;
        }
        issuedPdf = file.readAll();
        const TStoreOutcome stored = StoreIssuedProtocol(*database, process, issuedPdf);
        if (!stored) {
            ShowError(stored.Text());
            return false;
        }
    }
    for (const QString& w : prepared.Warnings)
        if (!remarks.contains(w))
            remarks.append(w);
    prepared.Warnings = remarks;
    QString windowName = QFileInfo(templateFile).completeBaseName();
    if (issued)
        windowName += QStringLiteral(" (") + StringText(kCopyWord) + QLatin1Char(')');
    TReportPreviewForm form(std::move(prepared), windowName, parent);
    form.SetDocument(title, ProtocolFileBaseName(process, process.Protocol.Number));
    form.SetIssuedPdf(issuedPdf);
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
