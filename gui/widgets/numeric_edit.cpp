/*
 * Provides a line edit that filters what the operator types, plus helpers that write stored values
 * into such fields and read them back, reporting a bad field to the operator.
 */
#include "gui/widgets/numeric_edit.h"

#include "metrology/number_format.h"
#include "model/messages.h"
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
    const bool plainKey = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Only single printable characters without Ctrl, Alt or Meta are filtered, so shortcuts such
    // as Ctrl+V and the editing keys reach QLineEdit. A typed "," or "." is replaced by the
    // locale's separator, whichever key was pressed.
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
        // The comparison is made in single precision, the precision of the stored value. Example:
        // 0.1 with decimals 0…3 gives "0" first, which reads back as 0, so the next pass returns
        // the one-decimal text.
        const QString text = FormatDecimals(minDecimals, decimals, value);
        double back = 0.0;
        if (ParseNumberText(text, back) && float(back) == float(value))
            return text;
    }
    // When no permitted number of decimals reads back the same, to_chars writes the float in fixed
    // notation using the shortest digits that round-trip, so a tiny coefficient is not shown as
    // zero.
    char digits[64];
    const auto written = std::to_chars(digits, digits + sizeof digits, float(value), std::chars_format::fixed);
    if (written.ec != std::errc())
        return FormatDecimals(minDecimals, maxDecimals, value);
    QString text = QString::fromLatin1(digits, written.ptr - digits);
    text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return text;
}

bool ReadNumberField(QLineEdit* edit, const QString& fieldName, double& value)
{
    const auto* numeric = qobject_cast<const TNumericEdit*>(edit);
    // A plain QLineEdit, not a TNumericEdit, accepts negative values.
    const bool allowNegative = !numeric || numeric->Sign() == TNumberSign::Signed;
    const auto problem = ReadFieldNumber(fieldName, edit->text(), allowNegative, value);
    if (!problem)
        return true;
    // ShowFieldCheck always returns false, so a field that fails here makes ReadNumberField return
    // false after the error box.
    return ShowFieldCheck(TFieldCheck::Fail(0, *problem), edit);
}

bool ShowFieldCheck(const TFieldCheck& check, QWidget* field)
{
    ShowError(check.Message);
    if (field) {
        field->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            edit->selectAll();
    }
    return false;
}
