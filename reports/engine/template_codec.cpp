/*
 * Converts between the text forms of template files and program values. It repairs bytes that are
 * not valid UTF-8 by reading them as Windows-1251, parses and prints numbers, maps colour integers
 * to QColor and back, and escapes attribute text. The functions are independent and share only the
 * table and the UTF-8 validator in the anonymous namespace. RepairTemplateEncoding runs the
 * validator at each position and falls back to the table one byte at a time, so a file mixing both
 * encodings keeps its valid UTF-8 runs as they are.
 */
#include "reports/engine/template_codec.h"

#include <array>
#include <cmath>

namespace {

// Windows-1251 upper half, 0x80..0xFF (0x98 is unassigned and maps to U+FFFD).
constexpr std::array<char16_t, 128> kCp1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C,
    0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A,
    0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9,
    0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415,
    0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431,
    0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D,
    0x044E, 0x044F};

// Bytes below 0x80 map to themselves and the upper half is looked up at byte - 0x80, so every byte
// value has a character.
QChar Cp1251Char(unsigned char byte)
{
    return byte < 0x80 ? QChar(char16_t(byte)) : QChar(kCp1251[byte - 0x80]);
}

// Length of the valid UTF-8 sequence starting at `i`, or 0 when it is not valid
// (overlong forms, surrogates and code points above U+10FFFF are invalid).
int ValidUtf8Length(const QByteArray& b, qsizetype i)
{
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(b[k]); };
    const unsigned char c = at(i);
    if (c < 0x80)
        return 1;
    int len = 0;
    char32_t cp = 0;
    // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 and above would
    // exceed U+10FFFF, so these fall to the invalid branch.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the buffer is invalid, so only its lead byte is repaired
    // and the scan goes on after it.
    if (i + len > b.size())
        return 0;
    for (int k = 1; k < len; ++k) {
        const unsigned char cc = at(i + k);
        if ((cc & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong three- and four-byte forms cannot be told from the lead byte alone, so they are
    // checked on the decoded value; for example E0 80 80 decodes to 0 and is rejected.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

QByteArray RepairTemplateEncoding(const QByteArray& bytes, bool* repaired)
{
    if (repaired)
        *repaired = false;
    QByteArray out;
    qsizetype copiedUpTo = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        const int len = ValidUtf8Length(bytes, i);
        if (len > 0) {
            i += len;
            continue;
        }
        // out stays empty until the first invalid byte, so valid input is never copied.
        if (out.isEmpty())
            out.reserve(bytes.size() + 64);
        // Copies the valid run before the bad byte, then the bad byte as the UTF-8 of its table
        // character, which takes two or three bytes.
        out.append(bytes.constData() + copiedUpTo, i - copiedUpTo);
        out.append(QString(Cp1251Char(static_cast<unsigned char>(bytes[i]))).toUtf8());
        ++i;
        copiedUpTo = i;
        if (repaired)
            *repaired = true;
    }
    // copiedUpTo stays 0 only when nothing was repaired, because a repair always moves it to at
    // least 1; the input itself is then returned.
    if (copiedUpTo == 0)
        return bytes;
    out.append(bytes.constData() + copiedUpTo, bytes.size() - copiedUpTo);
    return out;
}

QString DecodeWindows1251(const QByteArray& bytes)
{
    QString s;
    s.reserve(bytes.size());
    for (const char c : bytes)
        s.append(Cp1251Char(static_cast<unsigned char>(c)));
    return s;
}

std::optional<double> ParseTemplateNumber(QStringView text)
{
    QString t = text.trimmed().toString();
    if (t.isEmpty())
        return std::nullopt;
    // Commas become points so both separators parse: "1,5" gives 1.5, while "1,234.5" becomes
    // "1.234.5" and fails.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString FormatTemplateNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Five fixed decimals, then trimmed: 2.5 gives "2.50000" and then "2.5", 3 gives "3." and then
    // "3", and -0.000001 gives "-0.00000", then "-0", which becomes "0".
    QString s = QString::number(value, 'f', 5);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QColor ColorFromTemplate(qint64 value)
{
    // Checked before the RGB decoding, which would otherwise read this value as white.
    if (value == kTransparentColor)
        return QColor();
    if (value < 0) {
        // System colours: the ones templates use, the rest as window text.
        switch (value & 0xFF) {
        case 5:  // window
        case 14: // highlight text
            return QColor(255, 255, 255);
        case 15: // button face
            return QColor(0xF0, 0xF0, 0xF0);
        case 16: // button shadow
        case 17: // grey text
            return QColor(0xA0, 0xA0, 0xA0);
        default:
            return QColor(0, 0, 0);
        }
    }
    const auto v = static_cast<quint32>(value);
    // The low byte is red and the third byte is blue, so 0x0000FF is pure red; higher bits are
    // ignored.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

qint64 ColorToTemplate(const QColor& color)
{
    // Only a fully transparent colour is stored as "none"; any other alpha is dropped, because the
    // integer has no alpha.
    if (!color.isValid() || color.alpha() == 0)
        return kTransparentColor;
    return qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
}

QString EscapeTemplateAttribute(const QString& value)
{
    QString out;
    out.reserve(value.size() + 8);
    // The template writer also passes element text through here, so line breaks in that text
    // survive as references; control characters other than CR, LF and TAB are dropped.
    for (const QChar ch : value) {
        switch (ch.unicode()) {
        case '"': out += QLatin1String("&#34;"); break;
        case '<': out += QLatin1String("&#60;"); break;
        case '>': out += QLatin1String("&#62;"); break;
        case '&': out += QLatin1String("&#38;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        case '\n': out += QLatin1String("&#10;"); break;
        case '\t': out += QLatin1String("&#009;"); break;
        default:
            // Other control characters cannot appear in XML 1.0 at all.
            if (ch.unicode() >= 0x20)
                out += ch;
        }
    }
    return out;
}
