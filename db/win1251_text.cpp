/*
 * Checks texts against the Windows-1251 code page and words the refusal.
 * FirstCharacterOutsideWin1251 scans with Fits, and CheckWin1251 passes that position to
 * Win1251RefusalText, whose empty answer for -1 means the text fits.
 */
#include "db/win1251_text.h"

#include <algorithm>
#include <array>

namespace {

// The characters of bytes 0x80-0xBF; 0x98 has none. Bytes 0xC0-0xFF are А-я in order.
constexpr std::array<char16_t, 64> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

bool Fits(char16_t c)
{
    // Code 0 is left out of this range, so a NUL character is reported as not fitting.
    if (c >= 0x0001 && c < 0x0080)
        return true;
    if (c >= 0x0410 && c <= 0x044F)
        return true;
    // The `c != 0` test keeps the table's empty slot from matching a NUL character.
    return c != 0 && std::find(kUpperHalf.begin(), kUpperHalf.end(), c) != kUpperHalf.end();
}

} // namespace

int FirstCharacterOutsideWin1251(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        if (!Fits(text.at(i).unicode()))
            return i;
    }
    return -1;
}

QString Win1251RefusalText(const QString& field, const QString& text, int position)
{
    // A position of -1 from the scan, or any position past the text, gives an empty result, which
    // CheckWin1251 hands on as "fits".
    if (position < 0 || position >= text.size())
        return QString();
    // A high surrogate with a character after it is reported as one code point, so the character
    // shown and its number are whole.
    const char32_t code = text.at(position).isHighSurrogate() && position + 1 < text.size()
        ? QChar::surrogateToUcs4(text.at(position), text.at(position + 1))
        : text.at(position).unicode();
    const QString shown = QString::fromUcs4(&code, 1);
    return QStringLiteral("Поле «%1»: символ «%2» (U+%3) не может быть сохранён в базе данных. Замените его.")
        .arg(field, shown, QStringLiteral("%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper());
}

QString CheckWin1251(const QString& field, const QString& text)
{
    return Win1251RefusalText(field, text, FirstCharacterOutsideWin1251(text));
}
