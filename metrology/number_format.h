#pragma once
// The program's fixed-decimal number formats: the one place that turns a measured or
// computed value into the digits the operator, the result tree and the protocols show.
// The decimal separator is the one of the default locale, which the programs set to
// Russian at start (a comma); numbers are never grouped in thousands. A number of
// decimals above 7 is taken as 7, below 0 as 0. A value that rounds to zero is shown
// without a minus sign.

#include <QString>

constexpr int kMaxDecimals = 7;

// Makes the program write numbers as Russian does (decimal comma) whatever the locale of
// the process: a service or a scheduled job starts with C or with none, and its protocols
// must read as the operator's. Called once at the start of a program, before any thread.
void UseProgramNumberConventions();

// At least minDecimals and at most maxDecimals digits after the separator: the digits
// beyond minDecimals are shown only when they are not trailing zeros.
QString FormatDecimals(int minDecimals, int maxDecimals, double value);

// Display pattern: `decimals` digits, except that 6 decimals show four to six.
QString FormatValue(int decimals, double value);

// Plain pattern: exactly `decimals` digits.
QString FormatPlain(int decimals, double value);

// FormatValue text, one blank, the unit.
QString FormatValueUnit(int decimals, const QString& unit, double value);

// FormatPlain text, one blank, the unit (the result tree's form).
QString FormatPlainUnit(int decimals, const QString& unit, double value);

// A value with its standard uncertainty as a protocol states them: the uncertainty with two
// significant digits and the value rounded to the same decimal place, both in fixed
// notation ("0,003 908 8" and "0,000 001 3", never "3,9088E-03"). Digits are grouped by
// three on either side of the separator (a narrow no-break space) when that side has more
// than four. An uncertainty that is not finite or not above zero is not stated: the value
// then has `significant` significant digits and Uncertainty stays empty.
struct TStatedValueText {
    QString Value;
    QString Uncertainty;
};
TStatedValueText FormatWithUncertainty(double value, double uncertainty, int significant = 6);

// Reads a number written with either "," or "." as decimal separator, blanks around it
// allowed. No group separators, no exponent-free infinities: only finite values.
bool ParseNumberText(const QString& text, double& value);
