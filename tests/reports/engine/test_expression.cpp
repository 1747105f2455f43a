// Expressions in memo texts and the formatting of values.
#include "reports/engine/expression.h"
#include "reports/engine/value_format.h"
#include "support/qstring_printer.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

// The expected texts below ("2,5", "1 234 567,89") show these settings print a comma as the
// decimal separator and a space between thousands; the same object is handed to the context and to
// ValueToText, so evaluation and printing share one convention.
const TFormatSettings kRussian{QStringLiteral(","), QStringLiteral(" ")};

// Answers every lookup from two fixed maps. Only the set names "DS" and "Набор данных" are known,
// so any other set name ends in the unknown-data-set error checked below.
class TFakeContext final : public TExpressionContext
{
public:
    // "Null" holds an invalid QVariant, used to check that a missing value equals '' in IIF and
    // stays missing through arithmetic. "F" is a float, so printing must give its single-precision
    // digits, 21,24, rather than those of the widened double.
    QMap<QString, QVariant> Fields{{QStringLiteral("A"), 2},
                                   {QStringLiteral("B"), 2.5},
                                   {QStringLiteral("T"), QStringLiteral("текст")},
                                   {QStringLiteral("Null"), QVariant()},
                                   {QStringLiteral("F"), 21.24f},
                                   {QStringLiteral("Поле с пробелом"), 7}};
    // Plain names, reached bare, in <...> or in [...]. The pressure name with dots, a comma and
    // spaces checks that such a name is read whole; the date-time feeds the date functions.
    QMap<QString, QVariant> Names{{QStringLiteral("Заголовок"), QStringLiteral("Протокол")},
                                  {QStringLiteral("N"), 5},
                                  {QStringLiteral("Page"), 3},
                                  {QStringLiteral("Атм. давление, мм.рт.ст."), QStringLiteral("745,3")},
                                  {QStringLiteral("Дата поверки"), QDateTime(QDate(2024, 12, 13), QTime(10, 30, 5))}};

    // Whether the field is known depends only on the set name: a known set with an absent field
    // still reports known and returns an invalid QVariant.
    QVariant FieldValue(const QString& ds, const QString& field, bool* known) override
    {
        *known = ds == QLatin1String("DS") || ds == u"Набор данных";
        return *known ? Fields.value(field) : QVariant();
    }
    QVariant NameValue(const QString& name, bool* known) override
    {
        QString n = name;
        // One trailing '#' is dropped before lookup, so "Page#" resolves like "Page" and gives 3.
        if (n.endsWith(QLatin1Char('#')))
            n.chop(1);
        *known = Names.contains(n);
        return Names.value(n);
    }
    // Looks the name up as given, without dropping a trailing '#'.
    bool HasName(const QString& name) override { return Names.contains(name); }
    const TFormatSettings& Format() const override { return kRussian; }
};

// Each call gets a fresh context. Given an error pointer, the message is handed back for the
// caller to check; without one, any error fails the test. The value is printed with kRussian, so a
// failed evaluation comes back as an empty string.
QString Eval(const QString& text, QString* error = nullptr)
{
    TFakeContext ctx;
    QString err;
    const QVariant v = TExpression::Parse(text).Evaluate(ctx, &err);
    if (error)
        *error = err;
    else
        EXPECT_TRUE(err.isEmpty()) << text.toStdString() << ": " << err.toStdString();
    return ValueToText(v, kRussian);
}

} // namespace

TEST(Expression, EvaluatesTheTemplateLanguage)
{
    // Notes on the cases: div truncates (7 div 2 = 3). Round sends halves to the even neighbour
    // (2.5 → 2, 3.5 → 4) but rounds -2.6 to -3. Int cuts toward zero (-2.7 → -2). Strings are
    // joined with '+'.
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"DS.\"A\"", "2"},
        {" DS.\"A\" ", "2"},
        {"Набор данных.\"Поле с пробелом\"", "7"},
        {"<Набор данных.\"Поле с пробелом\"> + 1", "8"},
        {"<DS.\"A\">*3", "6"},
        {"DS.\"A\" * 3", "6"},
        {"<DS.\"B\"> + 1", "3,5"},
        {"(1 + 2) * 3 - -1", "10"},
        {"10 / 4", "2,5"},
        {"7 div 2", "3"},
        {"7 mod 3", "1"},
        {"'a' + 'b'", "ab"},
        {"'It''s'", "It's"},
        {"'x' + <DS.\"A\">", "x2"},
        {"'№' + <N>", "№5"},
        {"'a'#13#10'b'", "a\r\nb"},
        {"$FF", "255"},
        {"IIF(<DS.\"Null\"> = '', '-', 'x')", "-"},
        {"IIF(<DS.\"A\"> > 1, 'больше', 'меньше')", "больше"},
        {"IIF(<DS.\"T\"> <> 'текст', 1 / 0, 'ok')", "ok"},   // only the branch taken is computed
        {"not (1 > 2) and (2 >= 2)", "True"},
        {"(1 = 2) or (3 <= 2)", "False"},
        {"'abc' < 'abd'", "True"},
        {"Copy('Протокол', 1, 4)", "Прот"},
        {"Copy('abc', 3, 10)", "c"},
        {"Copy('abc', 5, 1)", ""},
        {"Length('абв')", "3"},
        {"Pos('к', 'Протокол')", "6"},
        {"UpperCase('годен')", "ГОДЕН"},
        {"LowerCase('ГОДЕН')", "годен"},
        {"Trim('  x  ')", "x"},
        {"IntToStr(42)", "42"},
        {"FloatToStr(2.25)", "2,25"},
        {"FloatToStr(<DS.\"F\">)", "21,24"},
        {"StrToInt('42') + 1", "43"},
        {"StrToFloat('1,5') * 2", "3"},
        {"FormatFloat('0.000', <DS.\"B\">)", "2,500"},
        {"FormatFloat('#,##0.00', 1234567.891)", "1 234 567,89"},
        {"FormatDateTime('dd.mm.yyyy hh:nn', <Дата поверки>)", "13.12.2024 10:30"},
        {"DateToStr(<Дата поверки>)", "13.12.2024"},
        {"TimeToStr(<Дата поверки>)", "10:30:05"},
        {"Round(2.5)", "2"},
        {"Round(3.5)", "4"},
        {"Round(-2.6)", "-3"},
        {"Int(-2.7)", "-2"},
        {"Frac(2.25)", "0,25"},
        {"Abs(-3)", "3"},
        {"Abs(-2.5)", "2,5"},
        {"Заголовок", "Протокол"},
        {"<Заголовок>", "Протокол"},
        {"[Page] + 1", "4"},
        {"Page#", "3"},
        {"Атм. давление, мм.рт.ст.", "745,3"},   // a name with punctuation is taken whole
        {"DS.\"Null\" + 1", ""},                // a missing value stays missing
        {"DS.\"F\"", "21,24"},
        {"True", "True"},
    };
    // The expression is streamed into the failure message to name the failing row.
    for (const auto& c : cases)
        EXPECT_EQ(Eval(QString::fromUtf8(c.expression)), QString::fromUtf8(c.expected)) << c.expression;
}

TEST(Expression, ReportsWhatItCannotCompute)
{
    // Each row must yield an empty result and an error containing the given fragment, which is
    // matched by substring, not by whole message.
    const struct {
        const char* expression;
        const char* reasonContains;
    } cases[] = {
        {"1 / 0", "деление на ноль"},
        {"5 mod 0", "деление на ноль"},
        {"Неизвестно", "неизвестное имя"},
        {"<Неизвестно>", "неизвестное имя"},
        {"Другой.\"A\"", "неизвестный набор данных"},
        {"IIF(1)", "IIF"},
        {"SUM(<DS.\"A\">, MasterData1)", "SUM"},
        {"StrToInt('x')", "целым"},
        {"'abc' * 2", "числом"},
        {"FormatDateTime('dd', 'вчера')", "датой"},
        {"'abc", "кавычкой"},
        {"1 +", "оборвано"},
        {"(1 + 2", "скобки"},
        {"1 2", "лишний"},
        {"<>", "пустое имя"},
        {"", "пустое"},
        {"IntToStr(1e300)", "слишком велико"},
        {"Copy('abc', 1e300, 1)", "слишком велико"},
        {"1e300 div 2", "слишком велико"},
    };
    // 5000 nested parentheses around 1. With the 5000 brackets and the 5000 unary minuses below,
    // each must be refused with a nesting ("вложенность") error instead of being evaluated.
    const QString deep = QString(5000, QLatin1Char('(')) + QLatin1Char('1') + QString(5000, QLatin1Char(')'));
    const QString deepBrackets = QStringLiteral("[").repeated(5000) + QStringLiteral("]").repeated(5000);
    for (const QString& text : {deep, deepBrackets, QStringLiteral("-").repeated(5000) + QLatin1Char('1')}) {
        QString error;
        // The error pointer is passed so that the expected failure is not reported by Eval itself.
        EXPECT_EQ(Eval(text, &error), QString());
        EXPECT_TRUE(error.contains(QStringLiteral("вложенность"))) << error.toStdString();
    }
    for (const auto& c : cases) {
        QString error;
        EXPECT_EQ(Eval(QString::fromUtf8(c.expression), &error), QString()) << c.expression;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reasonContains)))
            << c.expression << ": " << error.toStdString();
    }
}

TEST(Expression, MemoTextSplitsIntoLiteralsAndExpressions)
{
    // Expression parts are shown in braces, so literal and expression parts can be told apart in
    // one flat list.
    const auto parts = [](const QString& text) {
        QStringList out;
        for (const auto& p : TTextTemplate::Parse(text).Parts)
            out << (p.IsExpression ? QLatin1Char('{') + p.Literal + QLatin1Char('}') : p.Literal);
        return out;
    };
    EXPECT_EQ(parts(QStringLiteral("Страница [Page#] из [TotalPages#]")),
              (QStringList{"Страница ", "{Page#}", " из ", "{TotalPages#}"}));
    // Inner brackets belong to the expression: the outer pair bounds it, so "[Page]+1" stays one
    // part.
    EXPECT_EQ(parts(QStringLiteral("[[Page]+1]")), QStringList{"{[Page]+1}"});
    // Brackets inside quoted strings do not end the expression; the "!" after the closing bracket
    // is a separate literal.
    EXPECT_EQ(parts(QStringLiteral("[IIF(<A> = ']', '[', 'x')]!")), (QStringList{"{IIF(<A> = ']', '[', 'x')}", "!"}));
    // A '[' that is never closed leaves the whole text as one literal.
    EXPECT_EQ(parts(QStringLiteral("цена [ без скобки")), QStringList{"цена [ без скобки"});
    EXPECT_EQ(parts(QString()), QStringList{});
    EXPECT_TRUE(TExpression::Parse(QStringLiteral("Page#")).UsesPageNumbers());
    EXPECT_TRUE(TExpression::Parse(QStringLiteral("<TotalPages> - 1")).UsesPageNumbers());
    // A data-set field named Page does not count as a page-number reference; the bare Page# and
    // <TotalPages> above do.
    EXPECT_FALSE(TExpression::Parse(QStringLiteral("DS.\"Page\"")).UsesPageNumbers());
    // Both the bracketed and the bare field references are collected, giving 2.
    EXPECT_EQ(TExpression::Parse(QStringLiteral("<A.\"x\"> + B.\"y\"")).Fields().size(), 2u);
}

// ValueToText without a display format: 1/3 keeps 15 significant digits, 1e20 switches to E
// notation, and a date-time at midnight prints the date alone.
TEST(ValueFormat, PlainTextOfValues)
{
    const struct {
        QVariant value;
        const char* expected;
    } cases[] = {
        {QVariant(), ""},
        {true, "True"},
        {42, "42"},
        {qlonglong(-7), "-7"},
        {2.5, "2,5"},
        {1.0 / 3, "0,333333333333333"},
        {21.24f, "21,24"},
        {0.1f, "0,1"},
        {1e20, "1E+20"},
        {QVariant::fromValue<uchar>(7), "7"},
        {QDate(2024, 12, 13), "13.12.2024"},
        {QDateTime(QDate(2024, 12, 13), QTime(0, 0)), "13.12.2024"},
        {QDateTime(QDate(2024, 12, 13), QTime(10, 30, 5)), "13.12.2024 10:30:05"},
        {QTime(8, 5, 0), "08:05:00"},
        {QStringLiteral("текст"), "текст"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValueToText(c.value, kRussian), QString::fromUtf8(c.expected)) << c.expected;
}

// Patterns in the usual FormatFloat syntax. ';' separates the positive, negative and zero
// sections, quoted text is copied as is, '#' drops an unneeded digit (0.5 under "#.##" gives
// ",5"), and an empty pattern falls back to plain text.
TEST(ValueFormat, FormatFloatPatterns)
{
    const struct {
        const char* pattern;
        double value;
        const char* expected;
    } cases[] = {
        {"0.000", 2.5, "2,500"},
        {"0.0##", 2.5, "2,5"},
        {"0.0##", 2.12345, "2,123"},
        {"0.00", 2.675, "2,68"},   // rounded as the digits read, half away from zero
        {"0.0", -0.04, "0,0"},     // no minus sign on a value that rounds to zero
        {"0.0", -1.25, "-1,3"},
        {"#,##0.00", 1234567.891, "1 234 567,89"},
        {"#.##", 0.5, ",5"},
        {"0", 999.5, "1000"},
        {"00000", 42, "00042"},
        {"0.00;(0.00);ноль", -1.5, "(1,50)"},
        {"0.00;(0.00);ноль", 0, "ноль"},
        {"0.00E+00", 12345, "1,23E+04"},
        {"0.0E+00", 0.00012, "1,2E-04"},
        {"'T = '0.0' °C'", 21.24, "T = 21,2 °C"},
        {"", 2.5, "2,5"},
        // a coefficient kept in single precision prints the digits it has, no E-notation
        {"0.0##########", double(-0.001f), "-0,001"},
        {"0.0##########", double(2.5e-5f), "0,000025"},
        {"0.0##########", 0.1 + 1e-12, "0,1"},
        {"0.0000", double(12.04f), "12,0400"},
    };
    // Pattern and value go into the failure message, since several rows share a pattern.
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloatPattern(QString::fromUtf8(c.pattern), c.value, kRussian), QString::fromUtf8(c.expected))
            << c.pattern << " " << c.value;
}

TEST(ValueFormat, FormatDateTimePatterns)
{
    // The 45 milliseconds exercise "zzz", which must print 045; 14 o'clock checks both the 24-hour
    // and the am/pm forms.
    const QDateTime dt(QDate(2024, 12, 3), QTime(14, 7, 9, 45));
    const struct {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"dd.mm.yyyy", "03.12.2024"},
        {"d.m.yy", "3.12.24"},
        {"hh:nn:ss", "14:07:09"},
        {"hh:mm", "14:07"},   // mm after the hour is minutes
        {"mm/yyyy", "12.2024"},
        {"d mmmm yyyy", "3 Декабрь 2024"},
        {"ddd, mmm", "вт, дек."},
        {"hh:mm am/pm, mmmm dd, yyyy", "02:07 pm, Декабрь 03, 2024"},
        {"'Дата: 'dd.mm", "Дата: 03.12"},
        {"hh:nn:ss.zzz", "14:07:09.045"},
        {"c", "03.12.2024 14:07:09"},
    };
    // In the rows, "mm" right after an hour means minutes; '/' prints as the date separator '.';
    // mmmm and mmm give Russian month names; "c" prints the full date and time.
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTimePattern(QString::fromUtf8(c.pattern), dt), QString::fromUtf8(c.expected)) << c.pattern;
}

// A number under a numeric format is formatted; a string passes through unchanged and a missing
// value prints empty. In the second row a "." in the third member makes the output "3.14", so that
// member overrides the decimal separator. A Boolean format lists the false text, then the true
// text, so 0 gives "Нет".
TEST(ValueFormat, DisplayFormatsOfMemos)
{
    const struct {
        TDisplayFormat format;
        QVariant value;
        const char* expected;
    } cases[] = {
        {{TFormatKind::Numeric, "%2.2f", "", ""}, 3.14159, "3,14"},
        {{TFormatKind::Numeric, "%2.2f", ".", ""}, 3.14159, "3.14"},
        {{TFormatKind::Numeric, "%2.2n", "", ""}, 1234.5, "1 234,50"},
        {{TFormatKind::Numeric, "%2.0n", "", ""}, 1234567, "1 234 567"},
        {{TFormatKind::Numeric, "%2.2f %%", "", ""}, 12.5, "12,50 %"},
        {{TFormatKind::Numeric, "%g", "", ""}, 0.5, "0,5"},
        {{TFormatKind::Numeric, "%5d", "", ""}, 42, "   42"},
        {{TFormatKind::Numeric, "%-5d|", "", ""}, 42, "42   |"},
        {{TFormatKind::Numeric, "%.3e", "", ""}, 1500, "1,50E+003"},
        {{TFormatKind::Numeric, "%2.2m", "", ""}, 10, "10,00 ₽"},
        {{TFormatKind::Numeric, "0.0", "", ""}, 21.24, "21,2"},
        {{TFormatKind::Numeric, "%2.2f", "", ""}, QStringLiteral("нет данных"), "нет данных"},
        {{TFormatKind::Numeric, "%2.2f", "", ""}, QVariant(), ""},
        {{TFormatKind::DateTime, "dd.mm.yyyy", "", ""}, 45639.5, "13.12.2024"},
        {{TFormatKind::DateTime, "hh:nn", "", ""}, QDateTime(QDate(2024, 12, 13), QTime(9, 5)), "09:05"},
        {{TFormatKind::Boolean, "Нет,Да", "", ""}, true, "Да"},
        {{TFormatKind::Boolean, "Нет,Да", "", ""}, 0, "Нет"},
        {{TFormatKind::Text, "", "", ""}, 2.5, "2,5"},
    };
    // The format string and the expected text go into the failure message, since several rows
    // share a format.
    for (const auto& c : cases)
        EXPECT_EQ(ApplyDisplayFormat(c.format, c.value, kRussian), QString::fromUtf8(c.expected))
            << c.format.FormatStr.toStdString() << " " << c.expected;
}
