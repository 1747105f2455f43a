/*
 * File dialogs for report templates. Opening and saving both go through RunDialog, which gets the
 * same name filter and default suffix. The open mode accepts only an existing file, and the save
 * mode accepts any name. Each returns an empty string when the dialog is cancelled or nothing is
 * selected.
 */
#include "ui/report_file_dialogs.h"

#include "app/main_window.h"
#include "app/paths.h"
#include "model/string_table.h"

#include <QFileDialog>

QString TemplateDialogFilter()
{
    return QtNameFilter(StringText(45));
}

QString TemplateExtension()
{
    return QStringLiteral("fr3");
}

QString ReportTemplateFolder()
{
    return Paths::TemplateFolder();
}

namespace {

QString RunDialog(QWidget* parent, const QString& start, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, QString(), start, TemplateDialogFilter());
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(TemplateExtension());
    // An accepted dialog with no selected file is treated as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString ChooseTemplateFileToOpen(QWidget* parent)
{
    return RunDialog(parent, ReportTemplateFolder(), QFileDialog::AcceptOpen);
}

QString ChooseTemplateFileToSave(QWidget* parent, const QString& start)
{
    return RunDialog(parent, start, QFileDialog::AcceptSave);
}
