/*
 * Gives the setup dialogs their number fields. It provides a line edit that filters typed
 * characters by its sign setting, the text that shows a stored value, and a reader that parses a
 * field back and shows an error box naming the field. NumberFieldText and ReadNumberField both go
 * through ParseNumberText, so a value that is shown and read back unchanged returns as the same
 * single-precision number.
 */
#include "setup/numeric_edit.h"

#include "metrology/number_format.h"
#include "model/messages.h"
#include "model/string_ids.h"
#include "model/string_table.h"

#include <QKeyEvent>
#include <QLocale>
#include <charconv>
#include <cmath>

TNumericEdit::TNumericEdit(TNumberSign sign, QWidget* parent)
    : QLineEdit(parent)
    , AllowedSign(sign)
{
}

void TNumericEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    // Keys pressed with Ctrl, Alt or Meta, and non-printing keys, go to QLineEdit untouched, so
    // shortcuts and editing keys keep working.
    const bool plainKey = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plainKey && typed.size() == 1 && typed.at(0).isPrint()) {
        const QChar c = typed.at(0);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            QLineEdit::keyPressEvent(event);
        else if (c == QLatin1Char(',') || c == QLatin1Char('.'))
            insert(QLocale().decimalPoint());
        else if (c == QLatin1Char('-') && AllowedSign == TNumberSign::Signed)
            QLineEdit::keyPressEvent(event);
        else
            event->accept();   // any other character is dropped
        return;
    }
    QLineEdit::keyPressEvent(event);
}

QString NumberFieldText(double value, int maxDecimals, int minDecimals)
{
    if (!std::isfinite(value))
        return FormatDecimals(minDecimals, maxDecimals, value);
    // The fewest decimals of the pattern that give the value back as it is stored.
    for (int decimals = minDecimals; decimals <= maxDecimals; ++decimals) {
        const QString text = FormatDecimals(minDecimals, decimals, value);
        double back = 0.0;
        // The comparison is done in float because the stored values are single precision. For
        // example, if the one-decimal text of 0.1 reads back as 0.1f, it is returned and wider
        // patterns are never tried.
        if (ParseNumberText(text, back) && float(back) == float(value))
            return text;
    }
    // Reached when no pattern up to maxDecimals gives the value back. to_chars without a precision
    // writes the shortest fixed text that reads back as the same float.
    char digits[64];
    const auto written = std::to_chars(digits, digits + sizeof digits, float(value), std::chars_format::fixed);
    if (written.ec != std::errc())
        return FormatDecimals(minDecimals, maxDecimals, value);
    QString text = QString::fromLatin1(digits, written.ptr - digits);
    text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return text;
}

QString FieldName(const QString& label)
{
    // simplified() turns line breaks and runs of blanks into single spaces. The final trim removes
    // a blank left in front of a chopped colon.
    QString name = label.simplified();
    while (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.trimmed();
}

QString MissingValueText(const QString& fieldName)
{
    return StringText(StringId::kMsgParameterMissing) + QStringLiteral(": «") + fieldName + QStringLiteral("»");
}

QString NotANumberText(const QString& fieldName, const QString& text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("Поле «%1»: значение не задано").arg(fieldName);
    return QStringLiteral("Поле «%1»: «%2» не является числом").arg(fieldName, text.trimmed());
}

bool ReadNumberField(QLineEdit* edit, const QString& fieldName, double& value)
{
    double parsed = 0.0;
    QString problem;
    // This is null for a plain QLineEdit, which then gets no sign check.
    const auto* numeric = qobject_cast<const TNumericEdit*>(edit);
    if (!ParseNumberText(edit->text(), parsed))
        problem = NotANumberText(fieldName, edit->text());
    else if (parsed < 0.0 && numeric && numeric->Sign() == TNumberSign::Unsigned)
        problem = QStringLiteral("Поле «%1»: значение не может быть отрицательным").arg(fieldName);
    // On failure `value` keeps whatever it held before the call.
    if (problem.isEmpty()) {
        value = parsed;
        return true;
    }
    ShowError(problem);
    edit->setFocus();
    edit->selectAll();
    return false;
}
