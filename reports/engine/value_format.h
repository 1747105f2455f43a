#pragma once
// How report values become text: numbers as the operator's system writes them,
// Delphi-style format strings of templates (Format "%2.2f", FormatFloat "0.000",
// FormatDateTime "dd.mm.yyyy hh:nn") and the display formats of memos.

#include "reports/engine/template_model.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

struct TFormatSettings {
    QString DecimalSeparator;    // default: the current locale's
    QString ThousandSeparator;   // default: the current locale's group separator
    static TFormatSettings System();
};

// Plain text of a value: null is empty, numbers with up to 15 significant digits (a
// single-precision number with the digits it really has), dates as dd.MM.yyyy and
// hh:mm:ss (the time left out at midnight), booleans as True/False.
QString ValueToText(const QVariant& value, const TFormatSettings& settings);

// The value as a number, date or boolean, when it is one (texts are not converted).
bool IsNumeric(const QVariant& value);
std::optional<QDateTime> ValueToDateTime(const QVariant& value);

QString FormatFloatPattern(const QString& pattern, double value, const TFormatSettings& settings);
QString FormatDateTimePattern(const QString& pattern, const QDateTime& value);
// Delphi Format with one argument: %d %u %e %f %g %n %m %s %x, width and precision.
// False when the format does not suit the value (a text given to %f).
bool FormatPercent(const QString& format, const QVariant& value, const TFormatSettings& settings, QString* out);

// A memo's display format applied to one value; values the format does not suit are
// shown as plain text.
QString ApplyDisplayFormat(const TDisplayFormat& format, const QVariant& value, const TFormatSettings& settings);
