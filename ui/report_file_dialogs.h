#pragma once
// The file dialogs of the report path: choosing a template to print or change (filter
// "Файл шаблона (*.fr3)", default extension fr3, starting in the shipped Template folder)
// and naming the file a template is saved to.

#include <QString>

class QWidget;

// The filter of string 45 in the form of the Qt file dialogs, and the extension.
QString TemplateDialogFilter();
QString TemplateExtension();
// The shipped templates: where the open dialog starts.
QString ReportTemplateFolder();

// An existing template file, or empty when the operator cancelled.
QString ChooseTemplateFileToOpen(QWidget* parent);
// The file to save a template to, starting at `start` (a folder or a file); empty when
// cancelled. A name typed without extension gets ".fr3".
QString ChooseTemplateFileToSave(QWidget* parent, const QString& start);
