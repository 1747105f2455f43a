#include "metrology/number_format.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

int ClampDecimals(int decimals)
{
    return std::clamp(decimals, 0, kMaxDecimals);
}

} // namespace

void UseProgramNumberConventions()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

QString FormatDecimals(int minDecimals, int maxDecimals, double value)
{
    maxDecimals = ClampDecimals(maxDecimals);
    minDecimals = std::min(ClampDecimals(minDecimals), maxDecimals);
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(value, 'f', maxDecimals);

    const QString separator = locale.decimalPoint();
    const QString zero = locale.zeroDigit();
    // Optional digits: trailing zeros beyond the mandatory ones go.
    int optional = maxDecimals - minDecimals;
    while (optional > 0 && text.endsWith(zero)) {
        text.chop(zero.size());
        --optional;
    }
    if (text.endsWith(separator))
        text.chop(separator.size());

    // A value that rounds to zero carries no sign ("-0,000" reads as a real negative).
    const QString minus = locale.negativeSign();
    if (text.startsWith(minus)) {
        QString digits = text.mid(minus.size());
        digits.remove(separator);
        digits.remove(zero);
        if (digits.isEmpty())
            text.remove(0, minus.size());
    }
    return text;
}

QString FormatValue(int decimals, double value)
{
    // The display pattern of 6 decimals is "0.0000##".
    const int d = ClampDecimals(decimals);
    return FormatDecimals(d == 6 ? 4 : d, d, value);
}

QString FormatPlain(int decimals, double value)
{
    return FormatDecimals(decimals, decimals, value);
}

QString FormatValueUnit(int decimals, const QString& unit, double value)
{
    return FormatValue(decimals, value) + QLatin1Char(' ') + unit;
}

QString FormatPlainUnit(int decimals, const QString& unit, double value)
{
    return FormatPlain(decimals, value) + QLatin1Char(' ') + unit;
}

bool ParseNumberText(const QString& text, double& value)
{
    QString normal = text.trimmed();
    if (normal.isEmpty())
        return false;
    normal.replace(QLatin1Char(','), QLatin1Char('.'));
    // Only a plain decimal number: an optional sign, digits and one separator.
    int digits = 0;
    int separators = 0;
    for (qsizetype i = 0; i < normal.size(); ++i) {
        const QChar c = normal.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else if (c == QLatin1Char('.'))
            ++separators;
        else if (!(i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'))))
            return false;
    }
    if (digits == 0 || separators > 1)
        return false;
    bool ok = false;
    const double parsed = QLocale::c().toDouble(normal, &ok);
    if (!ok || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}
