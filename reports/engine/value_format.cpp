/*
 * Turns report values into text in four ways: plain text for any value, picture patterns such as
 * "#,##0.00" with positive, negative and zero sections, date-time letter patterns, and percent
 * directives that format one value. ApplyDisplayFormat chooses one of these by the display
 * format's kind and falls back to plain text when the value does not suit it. Numbers go through
 * shared helpers: FixedDigits rounds from the shortest decimal text, then GroupThousands and
 * Localize add the separators. Decimal and thousands separators always come from the
 * TFormatSettings passed in. A fixed Russian locale is used only for day and month names, the long
 * date and the currency symbol.
 */
#include "reports/engine/value_format.h"

#include "model/datetime.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Digits of |value| with `decimals` decimals, point as separator. Rounds the digits
// the number shows (its shortest exact text) half away from zero, so 2.675 gives 2.68
// as on paper, not 2.67 from the binary value just below it.
QString FixedDigits(double value, int decimals)
{
    decimals = std::clamp(decimals, 0, 18);
    char buf[400];
    // Without a precision, fixed to_chars gives the shortest text that reads back as the same
    // double. The buffer is large enough for the largest finite double written out in full.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::abs(value), std::chars_format::fixed);
    if (res.ec != std::errc())
        return QString::number(std::abs(value), 'f', decimals);
    const std::string text(buf, res.ptr);
    const size_t dot = text.find('.');
    std::string intPart = dot == std::string::npos ? text : text.substr(0, dot);
    std::string frac = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    bool up = false;
    if (frac.size() > size_t(decimals)) {
        // Only the first dropped digit decides, so rounding is half away from zero on the decimal
        // text: with 2 decimals, "2.6749" drops "49" and stays "2.67".
        up = frac[size_t(decimals)] >= '5';
        frac.resize(size_t(decimals));
    }
    frac.append(size_t(decimals) - frac.size(), '0');
    std::string digits = intPart + frac;
    // The carry runs from the last digit leftward. For example, 9.995 with 2 decimals gives digits
    // "999", which become "000" and then "1000", so the result is "10.00".
    if (up) {
        size_t i = digits.size();
        while (i > 0) {
            --i;
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
            if (i == 0)
                digits.insert(digits.begin(), '1');
        }
    }
    // The integer part can grow by one digit from the carry, so it is measured from the end rather
    // than taken from the original dot position.
    const size_t intLen = digits.size() - size_t(decimals);
    QString out = QString::fromLatin1(digits.substr(0, intLen));
    if (decimals > 0)
        out += QLatin1Char('.') + QString::fromLatin1(digits.substr(intLen));
    return out;
}

// Expects digits only, with no sign. A separator goes before each digit whose remaining count is a
// multiple of three: "1234567" becomes "1 234 567" and "123" stays unchanged.
QString GroupThousands(const QString& integerDigits, const QString& separator)
{
    QString out;
    const qsizetype n = integerDigits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += integerDigits[i];
    }
    return out;
}

// "1234.5" with the settings' separators, optionally grouped.
QString Localize(const QString& plain, const TFormatSettings& s, bool group)
{
    // Splits at the first '.', so only text shaped like FixedDigits or the non-exponent 'g' output
    // fits here.
    const qsizetype dot = plain.indexOf(QLatin1Char('.'));
    QString intPart = dot < 0 ? plain : plain.left(dot);
    const QString frac = dot < 0 ? QString() : plain.mid(dot + 1);
    if (group)
        intPart = GroupThousands(intPart, s.ThousandSeparator);
    return frac.isEmpty() ? intPart : intPart + s.DecimalSeparator + frac;
}

QString GeneralNumber(double value, int digits, const TFormatSettings& s)
{
    // Infinity and NaN give empty text instead of Qt's "inf" or "nan".
    if (!std::isfinite(value))
        return QString();
    QString t = QString::number(value, 'g', digits);
    // Exponent forms such as "1.5e+20" keep their sign and digits as they are and are never
    // grouped. Only the letter is raised and the decimal point replaced: "1,5E+20".
    if (t.contains(QLatin1Char('e'))) {
        t.replace(QLatin1Char('e'), QLatin1Char('E'));
        t.replace(QLatin1Char('.'), s.DecimalSeparator);
        return t;
    }
    // The sign is split off so that Localize sees only the digits and the point.
    const bool negative = t.startsWith(QLatin1Char('-'));
    return (negative ? QStringLiteral("-") : QString()) + Localize(negative ? t.mid(1) : t, s, false);
}

QString FloatText(float value, const TFormatSettings& s)
{
    // The shortest text that reads back as the same single-precision number.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    // Read back as a double, the shortest float text such as "0.1" gives the double nearest 0.1,
    // not the widened float value.
    const QString shortest = QString::fromLatin1(buf, res.ptr - buf);
    bool ok = false;
    const double d = shortest.toDouble(&ok);
    // Nine significant digits are enough for any float's shortest text, so 'g' does not cut it. If
    // reading back fails, the widened value is used instead.
    return GeneralNumber(ok ? d : double(value), 9, s);
}

QString DoubleText(double value, const TFormatSettings& s)
{
    // A double that holds exactly a single-precision value (a FLOAT column, a setting the
    // calibrator keeps in single precision) carries only the digits single precision has:
    // 0.1f is shown as 0,1, not as 0,100000001490116.
    const float single = float(value);
    // Zero is excluded, so 0 and -0 go to GeneralNumber. Values such as 1e300 turn into infinity
    // as floats, fail the equality test and also go to GeneralNumber.
    if (std::isfinite(value) && double(single) == value && value != 0)
        return FloatText(single, s);
    return GeneralNumber(value, 15, s);
}

QString DateTimeText(const QDateTime& dt)
{
    // Only an exact midnight drops the time, so a date-time at 00:00:00 cannot be told apart from
    // a plain date.
    if (dt.time() == QTime(0, 0))
        return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
    return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

} // namespace

TFormatSettings TFormatSettings::Russian()
{
    // The initializer follows the field order: the decimal separator first, then the thousands
    // separator.
    return {QStringLiteral(","), QString(QChar(0x202F))};
}

bool IsNumeric(const QVariant& v)
{
    // Bool is not in the list, so booleans never count as numeric here. Text holding digits is not
    // numeric either.
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::UChar: case QMetaType::SChar:
    case QMetaType::Char: case QMetaType::Double: case QMetaType::Float: case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

std::optional<QDateTime> ValueToDateTime(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime();
    // A date alone becomes that day at midnight, which DateTimeText then shows without a time.
    case QMetaType::QDate: return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QTime: return QDateTime(QDate(1899, 12, 30), v.toTime());
    default:
        if (IsNumeric(v))
            return FromDayCount(v.toDouble());
        return std::nullopt;
    }
}

QString ValueToText(const QVariant& v, const TFormatSettings& s)
{
    // Null and invalid values both give empty text before any type dispatch.
    if (v.isNull() || !v.isValid())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString();
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double: return DoubleText(v.toDouble(), s);
    case QMetaType::Float: return FloatText(v.toFloat(), s);
    case QMetaType::QDateTime: return DateTimeText(v.toDateTime());
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    // The character types are printed as their numeric code instead of as a character.
    case QMetaType::UChar: case QMetaType::SChar: case QMetaType::Char: return QString::number(v.toInt());
    default:
        if (IsNumeric(v))
            return QString::number(v.toLongLong());
        return v.toString();
    }
}

// --- FormatFloat ---------------------------------------------------------------------

namespace {

// Holds one parsed picture section. IntZeros counts the '0' digits before the point, since '#'
// there adds nothing. FracZeros is the position of the last '0' after the point, so "0.0#" gives
// FracZeros 1 and FracMax 2.
struct TFloatSection {
    QString Prefix, Suffix;
    int IntZeros = 0;        // minimum integer digits
    int FracZeros = 0;       // minimum decimals
    int FracMax = 0;         // maximum decimals
    bool HasPoint = false;
    bool Group = false;
    bool Exponent = false;
    bool ExpPlus = false;    // E+ shows the sign of positive exponents
    int ExpDigits = 0;
};

// Text before the first digit placeholder becomes the prefix, and anything after the digits ends
// the number part and becomes the suffix. For example, "#,##0.0# 'kg'" gives Group true, IntZeros
// 1, FracZeros 1, FracMax 2 and suffix " kg".
TFloatSection ParseSection(const QString& p)
{
    TFloatSection s;
    bool seenDigit = false, afterPoint = false, ended = false;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        // A quote without a closing quote takes the rest of the pattern as literal text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = p.indexOf(c, i + 1);
            const QString lit = p.mid(i + 1, (close < 0 ? p.size() : close) - i - 1);
            (seenDigit ? s.Suffix : s.Prefix) += lit;
            i = close < 0 ? p.size() : close;
            if (seenDigit)
                ended = true;
            continue;
        }
        if (!ended && (c == QLatin1Char('0') || c == QLatin1Char('#'))) {
            seenDigit = true;
            if (afterPoint) {
                ++s.FracMax;
                if (c == QLatin1Char('0'))
                    s.FracZeros = s.FracMax;
            } else if (c == QLatin1Char('0')) {
                ++s.IntZeros;
            }
            continue;
        }
        if (!ended && c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
            s.HasPoint = true;
            // A leading point counts as a digit, so in ".00" the point starts the number rather
            // than the prefix.
            seenDigit = true;
            continue;
        }
        // A comma anywhere in the integer part turns grouping on. Its position does not set the
        // group size, which is always three.
        if (!ended && c == QLatin1Char(',') && !afterPoint) {
            s.Group = true;
            continue;
        }
        if (!ended && seenDigit && (c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < p.size() &&
            (p[i + 1] == QLatin1Char('+') || p[i + 1] == QLatin1Char('-'))) {
            s.Exponent = true;
            s.ExpPlus = p[i + 1] == QLatin1Char('+');
            i += 2;
            while (i < p.size() && p[i] == QLatin1Char('0')) {
                ++s.ExpDigits;
                ++i;
            }
            --i;
            ended = true;
            continue;
        }
        // After the number has ended, any further '0', '#', '.' or ',' is copied into the suffix
        // as plain text.
        if (seenDigit) {
            ended = true;
            s.Suffix += c;
        } else {
            s.Prefix += c;
        }
    }
    return s;
}

QString FormatSection(const TFloatSection& s, double value, bool withMinus, const TFormatSettings& fs)
{
    // Works on the magnitude. The sign is added at the end, and only when the caller asks for it.
    double v = std::abs(value);
    int exponent = 0;
    if (s.Exponent && v != 0) {
        const int intDigits = std::max(1, s.IntZeros);
        // The exponent is chosen so that the mantissa has as many integer digits as the pattern
        // requires, at least one. For example, 12345 with "0.00E+00" gives exponent 4 and mantissa
        // 1.2345, written as "1,23E+04".
        exponent = int(std::floor(std::log10(v))) - (intDigits - 1);
        v /= std::pow(10.0, exponent);
        // Rounding may carry into another digit.
        if (std::stod(FixedDigits(v, s.FracMax).toStdString()) >= std::pow(10.0, intDigits)) {
            v /= 10;
            ++exponent;
        }
    }
    QString digits = FixedDigits(v, s.FracMax);
    QString intPart = digits.section(QLatin1Char('.'), 0, 0);
    QString frac = digits.section(QLatin1Char('.'), 1);
    // Trailing zeros are dropped down to the count the '0's require, so 1.5 with "0.0##" gives
    // "1,5" and 2 gives "2,0".
    while (frac.size() > s.FracZeros && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // A pattern with no integer '0' leaves out a lone zero: 0.5 with "#.##" gives ",5".
    if (intPart == QLatin1String("0") && s.IntZeros == 0)
        intPart.clear();
    while (intPart.size() < s.IntZeros)
        intPart.prepend(QLatin1Char('0'));
    if (s.Group)
        intPart = GroupThousands(intPart, fs.ThousandSeparator);
    QString out = intPart;
    if (!frac.isEmpty())
        out += fs.DecimalSeparator + frac;
    if (s.Exponent) {
        // The exponent is padded to the number of '0's after the E. Its minus always shows, while
        // a plus shows only for "E+".
        QString e = QString::number(std::abs(exponent)).rightJustified(std::max(1, s.ExpDigits), QLatin1Char('0'));
        out += QLatin1Char('E') + (exponent < 0 ? QStringLiteral("-") : (s.ExpPlus ? QStringLiteral("+") : QString())) + e;
    }
    // Text that is all zeros and a point means the value rounded to zero, so -0.001 with "0.00"
    // gives "0,00" without a minus.
    const bool roundsToZero = digits.count(QLatin1Char('0')) + digits.count(QLatin1Char('.')) == digits.size();
    if (withMinus && value < 0 && !roundsToZero)
        out.prepend(QLatin1Char('-'));
    return s.Prefix + out + s.Suffix;
}

} // namespace

QString FormatFloatPattern(const QString& pattern, double value, const TFormatSettings& settings)
{
    // Infinity and NaN give empty text, whatever the pattern.
    if (!std::isfinite(value))
        return QString();
    // A number that came from single precision (it survives the round trip exactly) is
    // written from its shortest single-precision text, so that digits it never had do
    // not show: -0.001 kept as single precision reads back as -0.00100000005.
    if (const float single = float(value); std::isfinite(single) && double(single) == value) {
        char buf[64];
        const auto res = std::to_chars(buf, buf + sizeof buf, single);
        bool ok = false;
        const double shortest = QString::fromLatin1(buf, res.ptr - buf).toDouble(&ok);
        if (ok)
            value = shortest;
    }
    // A blank pattern falls back to general formatting with up to 15 significant digits.
    if (pattern.trimmed().isEmpty())
        return GeneralNumber(value, 15, settings);
    QStringList sections;
    QString current;
    QChar quote;
    // Splits the pattern at each ';' that is outside quotes. The quote characters stay in the
    // section text so that ParseSection can still find the literals.
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    // The zero section is used only when there are three sections and the third is not empty.
    // Otherwise zero uses the first section.
    if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        return FormatSection(ParseSection(sections[2]), 0, false, settings);
    // A negative section carries its own sign text, so no minus is added: -5 with "0;(0)" gives
    // "(5)".
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return FormatSection(ParseSection(sections[1]), value, false, settings);
    return FormatSection(ParseSection(sections[0]), value, true, settings);
}

// --- FormatDateTime --------------------------------------------------------------------

namespace {

const QLocale& RussianLocale()
{
    // Built once on first use and shared by every later call.
    static const QLocale russian(QLocale::Russian, QLocale::Russia);
    return russian;
}

QString TwoDigits(int v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

// How many times the letter `lower` repeats from position i, in either case.
int LetterRun(const QString& p, qsizetype i, QChar lower)
{
    qsizetype n = 0;
    // Letters are compared in lower case, so "DD" and "dd" are the same field.
    while (i + n < p.size() && p[i + n].toLower() == lower)
        ++n;
    return int(n);
}

bool HasTwelveHourMarker(const QString& p)
{
    // Any of the three markers anywhere in the pattern switches every hour field to the 12-hour
    // clock.
    return p.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
           p.contains(QLatin1String("a/p"), Qt::CaseInsensitive) ||
           p.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
}

// The morning/afternoon marker at position i: appends its text and returns its length,
// or 0 when none starts there.
qsizetype AmPmMarker(const QString& p, qsizetype i, const QTime& t, QString* out)
{
    // Hours 0 to 11 count as morning, so noon is "pm".
    const bool morning = t.hour() < 12;
    if (p.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
        *out += morning ? QStringLiteral("am") : QStringLiteral("pm");
        return 5;
    }
    if (p.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
        *out += morning ? QStringLiteral("a") : QStringLiteral("p");
        return 3;
    }
    if (p.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
        *out += morning ? QStringLiteral("AM") : QStringLiteral("PM");
        return 4;
    }
    return 0;
}

// "d" .. "dddddd" (n letters): the day, the day of the week, the short or the long date.
// Returns the letters taken.
int DayField(const QDate& d, int n, QString* out)
{
    const QLocale& russian = RussianLocale();
    // Six or more letters give the locale's long date. Only six letters are taken, so with seven
    // the last 'd' is read again as the day of the month.
    if (n >= 6) *out += russian.toString(d, QLocale::LongFormat);
    else if (n == 5) *out += d.toString(QStringLiteral("dd.MM.yyyy"));
    else if (n == 4) *out += russian.dayName(d.dayOfWeek(), QLocale::LongFormat);
    else if (n == 3) *out += russian.dayName(d.dayOfWeek(), QLocale::ShortFormat);
    else if (n == 2) *out += TwoDigits(d.day());
    else *out += QString::number(d.day());
    return std::min(n, 6);
}

// "m" right after an hour is the minute; otherwise the month as a number or a name.
int MonthOrMinuteField(const QDateTime& dt, int n, bool afterHour, QString* out)
{
    const QLocale& russian = RussianLocale();
    const int month = dt.date().month();
    // Only one or two letters can mean minutes. "mmm" right after an hour is still the short month
    // name.
    if (afterHour && n <= 2) {
        const int minute = dt.time().minute();
        *out += n == 2 ? TwoDigits(minute) : QString::number(minute);
    } else if (n >= 4) {
        // Month names as Russian calendars head them: "Декабрь".
        const QString name = russian.standaloneMonthName(month, QLocale::LongFormat);
        *out += name.left(1).toUpper() + name.mid(1);
    } else if (n == 3) {
        *out += russian.standaloneMonthName(month, QLocale::ShortFormat);
    } else {
        *out += n == 2 ? TwoDigits(month) : QString::number(month);
    }
    // Four letters at most are taken, so "mmmmm" gives the long name followed by the month number.
    return std::min(n, 4);
}

int YearField(const QDate& d, int n, QString* out)
{
    *out += n <= 2 ? TwoDigits(d.year() % 100) : QString::number(d.year());
    return n;
}

// The time letters h, n, s, z and t (the lower-case `letter`).
int TimeField(QChar letter, const QTime& t, int n, bool twelveHour, QString* out)
{
    switch (letter.unicode()) {
    case 'h': {
        int h = t.hour();
        if (twelveHour) {
            // Hour 0 becomes 12 and hour 13 becomes 1.
            h %= 12;
            if (h == 0)
                h = 12;
        }
        *out += n >= 2 ? TwoDigits(h) : QString::number(h);
        return std::min(n, 2);
    }
    case 'n':
        *out += n >= 2 ? TwoDigits(t.minute()) : QString::number(t.minute());
        return std::min(n, 2);
    case 's':
        *out += n >= 2 ? TwoDigits(t.second()) : QString::number(t.second());
        return std::min(n, 2);
    case 'z':
        *out += n >= 3 ? QString::number(t.msec()).rightJustified(3, QLatin1Char('0')) : QString::number(t.msec());
        // Three 'z's take three letters and give zero-padded milliseconds. Any shorter run takes
        // one letter at a time.
        return n >= 3 ? 3 : 1;
    default:   // 't'
        *out += n >= 2 ? t.toString(QStringLiteral("hh:mm:ss")) : t.toString(QStringLiteral("hh:mm"));
        return std::min(n, 2);
    }
}

} // namespace

QString FormatDateTimePattern(const QString& pattern, const QDateTime& dt)
{
    // An empty pattern means "c", the plain date-time text.
    const QString p = pattern.isEmpty() ? QStringLiteral("c") : pattern;
    const bool twelveHour = HasTwelveHourMarker(p);
    QString out;
    // Whether the last field was an hour: "mm" right after it means minutes.
    bool lastWasHour = false;
    for (qsizetype i = 0; i < p.size();) {
        const QChar c = p[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = p.indexOf(c, i + 1);
            out += p.mid(i + 1, (close < 0 ? p.size() : close) - i - 1);
            // The closing quote is skipped. An unclosed quote takes the rest of the pattern as
            // literal text.
            i = close < 0 ? p.size() : close + 1;
            continue;
        }
        // Markers are checked before the field letters, so "am/pm" writes its text instead of
        // going through the switch.
        if (const qsizetype marker = AmPmMarker(p, i, dt.time(), &out)) {
            i += marker;
            continue;
        }
        const int n = LetterRun(p, i, lc);
        bool hour = false;
        switch (lc.unicode()) {
        case 'c':
            out += DateTimeText(dt);
            i += 1;
            continue;
        case 'd':
            i += DayField(dt.date(), n, &out);
            continue;
        case 'm':
            i += MonthOrMinuteField(dt, n, lastWasHour, &out);
            lastWasHour = false;
            continue;
        case 'y':
            i += YearField(dt.date(), n, &out);
            continue;
        case 'h': case 'n': case 's': case 'z': case 't':
            i += TimeField(lc, dt.time(), n, twelveHour, &out);
            hour = lc == QLatin1Char('h');
            break;
        case '/':
            // A '/' is always written as '.', whatever the settings.
            out += QLatin1Char('.');
            i += 1;
            break;
        default:
            out += c;
            i += 1;
            // Separators between the hour and the minutes keep "mm" meaning minutes.
            if (c == QLatin1Char(':') || c == QLatin1Char(' '))
                hour = lastWasHour;
        }
        lastWasHour = hour;
    }
    return out;
}

// --- Format ----------------------------------------------------------------------------

namespace {

// One "%[index:][-][width][.precision]type" directive of a Format string.
struct TPercentDirective {
    // Width pads with spaces and never truncates. Precision is -1 when no '.' was given.
    bool LeftAligned = false;
    int Width = 0;
    int Precision = -1;
    QChar Type;   // lower case
};

// Reads the directive whose '%' is at format[at]; sets *last to its type letter.
// No directive when the string ends before the type letter.
std::optional<TPercentDirective> ReadPercentDirective(const QString& format, qsizetype at, qsizetype* last)
{
    TPercentDirective directive;
    qsizetype j = at + 1;
    qsizetype colon = j;
    // Leading digits are an argument index only when a ':' follows them. Otherwise j stays just
    // after the '%' and the same digits are read again as the width.
    while (colon < format.size() && format[colon].isDigit())
        ++colon;
    if (colon < format.size() && format[colon] == QLatin1Char(':'))
        j = colon + 1;   // the argument index: there is one value only
    directive.LeftAligned = j < format.size() && format[j] == QLatin1Char('-');
    if (directive.LeftAligned)
        ++j;
    while (j < format.size() && format[j].isDigit())
        directive.Width = directive.Width * 10 + format[j++].digitValue();
    if (j < format.size() && format[j] == QLatin1Char('.')) {
        // A point without digits sets precision 0: "%.f" writes no decimals.
        directive.Precision = 0;
        ++j;
        while (j < format.size() && format[j].isDigit())
            directive.Precision = directive.Precision * 10 + format[j++].digitValue();
    }
    if (j >= format.size())
        return std::nullopt;
    // The type letter is lowered, so "%D" and "%d" mean the same. The caller's loop index moves to
    // this letter through *last.
    directive.Type = format[j].toLower();
    *last = j;
    return directive;
}

// The value written by one directive, padded to its width; none when the type does not
// fit the value.
std::optional<QString> PercentPiece(const TPercentDirective& directive, const QVariant& value, const TFormatSettings& s)
{
    const int precision = directive.Precision;
    const QChar type = directive.Type;
    QString piece;
    const double d = value.toDouble();
    const bool numeric = IsNumeric(value) && std::isfinite(d);
    // The limit keeps llround within the range of long long.
    const bool integral = numeric && std::abs(d) < 9.2e18;
    switch (type.unicode()) {
    case 'd': case 'u': {
        if (!integral)
            return std::nullopt;
        piece = QString::number(std::abs(std::llround(d)));
        if (precision > 0)
            piece = piece.rightJustified(precision, QLatin1Char('0'));
        if (std::llround(d) < 0)
            piece.prepend(QLatin1Char('-'));
        break;
    }
    case 'x':
        if (!integral)
            return std::nullopt;
        piece = QString::number(std::llround(d), 16).toUpper();
        break;
    case 'f': case 'n': case 'm': {
        if (!numeric)
            return std::nullopt;
        // Without a precision two decimals are used. n and m group thousands, while f does not.
        const int decimals = precision < 0 ? 2 : precision;
        piece = Localize(FixedDigits(d, decimals), s, type != QLatin1Char('f'));
        // The minus shows only if a non-zero digit survives: -0.001 with "%.2f" gives "0,00".
        if (d < 0 && std::any_of(piece.begin(), piece.end(), [](QChar c) { return c >= u'1' && c <= u'9'; }))
            piece.prepend(QLatin1Char('-'));
        if (type == QLatin1Char('m')) {
            // The symbol is read once and kept for every later call.
            static const QString currency = RussianLocale().currencySymbol();
            piece += QLatin1Char(' ') + currency;
        }
        break;
    }
    case 'g':
        if (!numeric)
            return std::nullopt;
        piece = GeneralNumber(d, precision <= 0 ? 15 : precision, s);
        break;
    case 'e': {
        if (!numeric)
            return std::nullopt;
        // Qt's precision counts digits after the point, so precision p gives p significant digits,
        // and 15 by default.
        QString t = QString::number(d, 'e', precision <= 0 ? 14 : precision - 1);
        // Delphi writes three exponent digits: 1,5E+003.
        const qsizetype e = t.indexOf(QLatin1Char('e'));
        QString mant = t.left(e), exp = t.mid(e + 2);
        mant.replace(QLatin1Char('.'), s.DecimalSeparator);
        // Joins the mantissa, 'E', the exponent's sign and the exponent padded to three digits.
        // For example, 1500 with "%.2e": Qt gives "1.5e+03", which becomes "1,5E+003".
        piece = mant + QLatin1Char('E') + t[e + 1] + exp.rightJustified(3, QLatin1Char('0'));
        break;
    }
    case 's':
        // %s takes any value, so this case never gives "no piece".
        piece = ValueToText(value, s);
        break;
    default:
        return std::nullopt;
    }
    if (piece.size() < directive.Width)
        piece = directive.LeftAligned ? piece.leftJustified(directive.Width) : piece.rightJustified(directive.Width);
    return piece;
}

} // namespace

bool FormatPercent(const QString& format, const QVariant& value, const TFormatSettings& s, QString* out)
{
    QString result;
    bool used = false;
    // The text around the directive is copied unchanged. A format with no directive returns its
    // text and true.
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != QLatin1Char('%')) {
            result += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == QLatin1Char('%')) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        const std::optional<TPercentDirective> directive = ReadPercentDirective(format, i, &i);
        if (!directive || used)
            return false;   // an unfinished directive, or a second one: there is one value only
        used = true;
        const std::optional<QString> piece = PercentPiece(*directive, value, s);
        if (!piece)
            return false;
        result += *piece;
    }
    *out = result;
    return true;
}

QString ApplyDisplayFormat(const TDisplayFormat& f, const QVariant& value, const TFormatSettings& base)
{
    // Separators set in the display format replace the base ones; empty ones keep the base.
    TFormatSettings s = base;
    if (!f.DecimalSeparator.isEmpty())
        s.DecimalSeparator = f.DecimalSeparator;
    if (!f.ThousandSeparator.isEmpty())
        s.ThousandSeparator = f.ThousandSeparator;
    if (value.isNull() || !value.isValid())
        return QString();
    switch (f.Kind) {
    case TFormatKind::Numeric:
        if (IsNumeric(value) && !f.FormatStr.isEmpty()) {
            QString out;
            // A '%' anywhere selects the percent syntax. If it fails, the value falls through to
            // plain text at the end.
            if (f.FormatStr.contains(QLatin1Char('%'))) {
                if (FormatPercent(f.FormatStr, value, s, &out))
                    return out;
            } else {
                // With no '%', the format string is a picture pattern applied to the value as a
                // double.
                return FormatFloatPattern(f.FormatStr, value.toDouble(), s);
            }
        }
        break;
    case TFormatKind::DateTime:
        // Text values are never parsed as dates. An empty FormatStr falls back to "c" in
        // FormatDateTimePattern.
        if (value.typeId() != QMetaType::QString)
            if (const auto dt = ValueToDateTime(value))
                return FormatDateTimePattern(f.FormatStr, *dt);
        break;
    case TFormatKind::Boolean:
        if (value.typeId() == QMetaType::Bool || IsNumeric(value)) {
            // The text before the comma is for false and the text after it for true: "No,Yes". Any
            // other count of parts gives plain text.
            const QStringList texts = f.FormatStr.split(QLatin1Char(','));
            const bool b = value.typeId() == QMetaType::Bool ? value.toBool() : value.toDouble() != 0;
            if (texts.size() == 2)
                return b ? texts[1] : texts[0];
        }
        break;
    case TFormatKind::Text:
        break;
    }
    // Reached for Text, for empty numeric formats and for every value that its kind's branch did
    // not format.
    return ValueToText(value, s);
}
