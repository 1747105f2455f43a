#pragma once
// The designer's "save as" dialog for template files: the filter of string 45
// ("Файл шаблона (*.fr3)") and the default extension fr3, as the main window's dialog
// that opens templates for the report commands.

#include <QString>

class QWidget;

// The file to save a template to, starting at `start` (a folder or a file); empty when
// cancelled. A name typed without extension gets ".fr3".
QString ChooseTemplateFileToSave(QWidget* parent, const QString& start);
