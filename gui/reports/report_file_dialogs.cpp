/*
 * Builds a save dialog for template files with the template filter, lets the shared helpers
 * prepare and run it, and returns the chosen path.
 */
#include "gui/reports/report_file_dialogs.h"

#include "gui/widgets/file_dialogs.h"
#include "gui/widgets/name_filter.h"
#include "model/string_ids.h"
#include "model/string_table.h"

#include <QFileDialog>

QString ChooseTemplateFileToSave(QWidget* parent, const QString& start)
{
    QFileDialog dialog(parent, QString(), start, QtNameFilter(StringText(StringId::kTemplateFileFilter)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets this suffix, so "report" becomes "report.fr3".
    dialog.setDefaultSuffix(QStringLiteral("fr3"));
    PrepareFileDialog(dialog);
    return RunFileDialog(dialog, TFileKind::Template);
}
