#pragma once
// Low-level text forms of report template files: the encoding repair, numbers with
// either decimal separator, colour integers and the attribute escapes the format uses.

#include <QByteArray>
#include <QColor>
#include <QString>
#include <optional>

// Template files are UTF-8, but some were saved with attributes (printer names, ini
// paths) in the Windows-1251 code page. Every byte sequence that is not valid UTF-8 is
// read as Windows-1251 and re-encoded; valid input comes back unchanged. `repaired`
// tells whether anything was changed.
QByteArray RepairTemplateEncoding(const QByteArray& bytes, bool* repaired = nullptr);

// Windows-1251 bytes to text (the lists of the binary property stream use it too).
QString DecodeWindows1251(const QByteArray& bytes);

// A number as templates store it: decimal comma or point, optional sign.
std::optional<double> ParseTemplateNumber(QStringView text);
// A number as our writer stores it: point, at most 5 decimals, trailing zeros trimmed.
QString FormatTemplateNumber(double value);

// Colours are stored as integers 0x00BBGGRR; 536870911 is "none" (transparent) and
// negative values are Windows system colours. "None" gives an invalid QColor.
constexpr qint64 kTransparentColor = 536870911;
QColor ColorFromTemplate(qint64 value);
qint64 ColorToTemplate(const QColor& color);

// Attribute value escaped the way template files do it: &#34; &#60; &#62; &#38; and
// CR, LF, TAB as character references (a raw line break would be normalised away).
QString EscapeTemplateAttribute(const QString& value);
