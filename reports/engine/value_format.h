#pragma once
// How report values become text: numbers in the conventions of the protocol (Russian
// unless a report says otherwise), Delphi-style format strings of templates (Format
// "%2.2f", FormatFloat "0.000", FormatDateTime "dd.mm.yyyy hh:nn") and the display formats
// of memos.

#include "reports/engine/template_model.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

struct TFormatSettings {
    QString DecimalSeparator;
    QString ThousandSeparator;
    // As protocols in Russian write numbers: a decimal comma and thousands set apart by a
    // narrow no-break space. The locale the program runs under plays no part: a service
    // or a scheduled job started with the C locale prints the same protocol.
    static TFormatSettings Russian();
};

// Plain text of a value: null is empty, numbers with up to 15 significant digits (a
// single-precision number with the digits it really has, also when it comes as a double
// that holds exactly a single-precision value, as a FLOAT column gives it), dates as
// dd.MM.yyyy and hh:mm:ss (the time left out at midnight), booleans as True/False.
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
