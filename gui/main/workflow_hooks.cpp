/*
 * Default implementations of the workflow hooks. Most methods build their dialog or window on the
 * stack, run it modally and turn its result into the hook's return value. The report hooks forward
 * to the report commands, and opening a document goes to the desktop services.
 * DefaultWorkflowHooks hands out one shared instance, created on first use.
 */
#include "gui/main/workflow_hooks.h"

#include "gui/main/archive_dialog.h"
#include "gui/reports/deviation_panel.h"
#include "gui/reports/report_commands.h"
#include "gui/widgets/file_dialogs.h"
#include "gui/wizard/config_form.h"
#include "gui/wizard/process_type_form.h"
#include "model/messages.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

bool TWorkflowHooks::BrowseArchive(TCalibrator& process, TCalibratorLink& link, TDiagnosticLog& log, QWidget* parent)
{
    TArchiveDialogForm dialog(process, link, log, parent);
    // Both conditions must hold: the operator accepted the dialog and the dialog reports a
    // conversion. Accepting without a converted record still yields false.
    return dialog.exec() == QDialog::Accepted && dialog.Converted();
}

bool TWorkflowHooks::ChooseProcessType(TCalibrator& process, QWidget* parent)
{
    TProcessTypeForm form(process, parent);
    return form.exec() == QDialog::Accepted;
}

bool TWorkflowHooks::RunSetupWizard(TCalibrator& process, TDatabase& database, TDiagnosticLog& log,
                                    TWizardOpening opening, QWidget* parent)
{
    return RunConfigForm(process, database, log, opening, parent);
}

void TWorkflowHooks::PreviewReport(TCalibrator& process, TChannelDataStore& results, const QString& templateFile,
                                   TDatabase& database, QWidget* parent)
{
    // No show function is passed, so the preview runs modally. The database is passed so the
    // protocol can be numbered.
    ReportCommands::PreviewProtocol(process, results, templateFile, parent, {}, &database);
}

void TWorkflowHooks::ShowDeviationChart(const TCalibrator& process, const TChannelDataStore& results, QWidget* parent)
{
    TDeviationWindow window(process, results, parent);
    window.exec();
}

void TWorkflowHooks::DesignReport(TCalibrator& process, TChannelDataStore& results, const QString& templateFile,
                                  QWidget* parent)
{
    ReportCommands::DesignTemplate(process, results, templateFile, parent);
}

QString TWorkflowHooks::ChooseFile(TFileChoice choice, const QString& nameFilter, const QString& startFolder,
                                   QWidget* parent)
{
    QFileDialog dialog(parent, QString(), startFolder, nameFilter);
    // Only a new database accepts any file name, in save mode, and gets the fdb suffix when the
    // operator typed none. The other two choices need an existing file.
    if (choice == TFileChoice::NewDatabase) {
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("fdb"));
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
    }
    // A report template gets fr3 as its default suffix; an existing database gets none.
    if (choice == TFileChoice::ReportTemplate)
        dialog.setDefaultSuffix(QStringLiteral("fr3"));
    PrepareFileDialog(dialog);
    // Both database choices map to TFileKind::Database; only a template uses TFileKind::Template.
    return RunFileDialog(dialog, choice == TFileChoice::ReportTemplate ? TFileKind::Template : TFileKind::Database);
}

bool TWorkflowHooks::OpenDocument(const QString& path)
{
    // The path is turned into a file URL so the desktop opens it with its associated viewer. The
    // result is what openUrl reports.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

TWorkflowHooks& DefaultWorkflowHooks()
{
    // A function-local static is created on the first call and shared by every later caller; the
    // language makes its initialisation thread-safe.
    static TWorkflowHooks hooks;
    return hooks;
}
