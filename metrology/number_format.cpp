#include "metrology/number_format.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

int ClampDecimals(int decimals)
{
    return std::clamp(decimals, 0, kMaxDecimals);
}

// Digits grouped by three, from the separator outwards, when a side has more than four.
QString GroupDigits(const QString& digits, bool fromLeft)
{
    if (digits.size() <= 4)
        return digits;
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype position = fromLeft ? i : n - i;
        if (i > 0 && position % 3 == 0)
            out += QChar(0x202F);
        out += digits.at(i);
    }
    return out;
}

// `value` with `decimals` digits after the separator (a negative count rounds to tens,
// hundreds, ...), in the locale's digits, grouped.
QString FixedText(double value, int decimals)
{
    if (decimals < 0) {
        const double step = std::pow(10.0, -decimals);
        value = std::round(value / step) * step;
        decimals = 0;
    }
    QString text = QString::number(value, 'f', decimals);
    bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    // A value that rounds to zero carries no sign.
    if (negative && text.count(QLatin1Char('0')) + text.count(QLatin1Char('.')) == text.size())
        negative = false;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QLocale locale;
    QString out = GroupDigits(dot < 0 ? text : text.left(dot), false);
    if (dot >= 0)
        out += locale.decimalPoint() + GroupDigits(text.mid(dot + 1), true);
    return negative ? locale.negativeSign() + out : out;
}

// The decimal exponent of the leading digit of |x| once rounded to `digits` significant digits.
int LeadingExponent(double x, int digits)
{
    x = std::fabs(x);
    int e = int(std::floor(std::log10(x)));
    const double scaled = std::round(x / std::pow(10.0, e - digits + 1));
    if (scaled >= std::pow(10.0, digits))
        ++e;
    return e;
}

} // namespace

TStatedValueText FormatWithUncertainty(double value, double uncertainty, int significant)
{
    // Beyond this many decimals a coefficient says nothing a protocol could use.
    constexpr int kMostDecimals = 24;
    TStatedValueText text;
    if (!std::isfinite(value))
        return text;
    if (std::isfinite(uncertainty) && uncertainty > 0) {
        const int decimals = std::min(1 - LeadingExponent(uncertainty, 2), kMostDecimals);
        text.Value = FixedText(value, decimals);
        text.Uncertainty = FixedText(uncertainty, decimals);
        return text;
    }
    significant = std::max(significant, 1);
    const int decimals = value == 0 ? 0 : std::min(significant - 1 - LeadingExponent(value, significant), kMostDecimals);
    text.Value = FixedText(value, decimals);
    return text;
}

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
