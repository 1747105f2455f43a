#pragma once
// Reading and writing report template files. The reader accepts both forms of the data
// set and variable lists (the binary PropData attribute and child elements), repairs
// Windows-1251 bytes, and keeps every element and attribute; the writer emits the model
// back with the format's escapes, keeping the list form the file had.

#include "reports/engine/template_model.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

struct TTemplateReadResult {
    std::unique_ptr<TReportTemplate> Template;   // null when the file could not be read
    QString Error;                               // why, for the operator
    QStringList Warnings;                        // read, but something was off
};

TTemplateReadResult ReadTemplate(const QByteArray& bytes);
TTemplateReadResult ReadTemplateFile(const QString& path);

// The model as file bytes (UTF-8 XML).
QByteArray WriteTemplate(const TReportTemplate& report);
// Saves through a temporary file, so a failed save leaves the old file whole; refreshes
// the change date (and sets the creation date of a new template). False with a reason.
bool SaveTemplateFile(TReportTemplate& report, const QString& path, QString* error);

// A variable value as the file keeps it: an expression text.
QString VariableValueText(const QVariant& value);
