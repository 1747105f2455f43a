// Number entry of the setup dialogs: the key filter, reading numbers back, and the text
// a field shows for a stored value.
#include "gui/widgets/numeric_edit.h"
#include "setup_fixture.h"

#include <QDialog>
#include <cmath>

TEST(NumericEntry, KeysAreFilteredBySign)
{
    TestApp();
    // The Russian default locale makes the comma the decimal separator, so a typed point is shown
    // as a comma ("12.5" becomes "12,5"). The default is set back to C at the end of the test so
    // the locale does not carry over into later tests.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    struct Case {
        TNumberSign sign;
        QString typed;
        QString shown;
    } cases[] = {
        {TNumberSign::Unsigned, QStringLiteral("12.5"), QStringLiteral("12,5")},
        {TNumberSign::Unsigned, QStringLiteral("0,02"), QStringLiteral("0,02")},
        {TNumberSign::Unsigned, QStringLiteral("-7a b+3"), QStringLiteral("73")},
        {TNumberSign::Signed, QStringLiteral("-40.25"), QStringLiteral("-40,25")},
        {TNumberSign::Signed, QStringLiteral("e5x-"), QStringLiteral("5-")},
    };
    // An unsigned field drops the minus sign and letters ("-7a b+3" leaves "73"). A signed field
    // keeps a minus even after the digits ("e5x-" leaves "5-"), so the filter does not check where
    // the sign stands; ParseNumberText refuses "5-" later.
    for (const Case& c : cases) {
        TNumericEdit edit(c.sign);
        Type(&edit, c.typed);
        EXPECT_EQ(edit.text(), c.shown) << c.typed.toStdString();
    }
    // Editing keys still edit.
    TNumericEdit edit(TNumberSign::Unsigned);
    Type(&edit, QStringLiteral("123"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClick(&edit, Qt::Key_Delete);
    // Trace: "123", then Backspace removes the 3 to give "12", Home moves the cursor to the start,
    // and Delete removes the 1, leaving "2". So these keys pass the filter.
    EXPECT_EQ(edit.text(), QStringLiteral("2"));
    QLocale::setDefault(QLocale::c());
}

// No locale is set here, yet "1,5" and "2.25" are both read, so either separator is accepted.
// Surrounding spaces are trimmed and a missing integer part is allowed (",5" gives 0.5). Exponent
// form, grouping spaces, "inf", hex, a lone minus and a trailing minus are all refused.
TEST(NumericEntry, OnlyPlainFiniteNumbersAreRead)
{
    struct Case {
        QString text;
        bool ok;
        double value;
    } cases[] = {
        {QStringLiteral("1,5"), true, 1.5},      {QStringLiteral(" 2.25 "), true, 2.25},
        {QStringLiteral("-40"), true, -40.0},    {QStringLiteral(",5"), true, 0.5},
        {QStringLiteral(""), false, 0},          {QStringLiteral("  "), false, 0},
        {QStringLiteral("1.2.3"), false, 0},     {QStringLiteral("abc"), false, 0},
        {QStringLiteral("1e5"), false, 0},       {QStringLiteral("1 000"), false, 0},
        {QStringLiteral("inf"), false, 0},       {QStringLiteral("-"), false, 0},
        {QStringLiteral("5-"), false, 0},        {QStringLiteral("0x10"), false, 0},
    };
    for (const Case& c : cases) {
        // The -999 sentinel is compared only when the parse succeeds, so the test fixes nothing
        // about what a failed parse leaves in value.
        double value = -999.0;
        EXPECT_EQ(ParseNumberText(c.text, value), c.ok) << c.text.toStdString();
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text.toStdString();
        }
    }
}

// The decimals argument does not cap the digits shown: 21.35f with one decimal still shows
// "21,35", and 1.2e-7 does not collapse to 0. The text carries as many digits as the float needs,
// and trailing zeros are trimmed (5.0 shows "5"). The optional third argument keeps a minimum
// number of decimals, so 2.0 gives "2,0".
TEST(NumericEntry, FieldTextKeepsTheStoredValue)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    struct Case {
        double value;
        int decimals;
        QString shown;      // empty: only the round trip is checked
    } cases[] = {
        {0.02, 6, QStringLiteral("0,02")},
        {5.0, 3, QStringLiteral("5")},
        {-3.5, 4, QStringLiteral("-3,5")},
        {double(21.35f), 1, QStringLiteral("21,35")},   // one decimal would change the value
        {1.2e-7, 6, QString()},                          // a tiny coefficient is not shown as 0
        {double(-4.56789e-5f), 6, QString()},
        {double(10.123456f), 6, QString()},
    };
    for (const Case& c : cases) {
        const QString text = NumberFieldText(c.value, c.decimals);
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(text, c.shown);
        }
        double back = 0.0;
        ASSERT_TRUE(ParseNumberText(text, back)) << text.toStdString();
        // The values are compared as float because the stored values are floats (see
        // double(21.35f)). The text only has to recover the float, not the double widened from it.
        EXPECT_EQ(float(back), float(c.value)) << text.toStdString();
        // ParseNumberText refuses exponent form, so a text in exponent notation would fail this
        // read-back.
        EXPECT_FALSE(text.contains(QLatin1Char('e'))) << text.toStdString();
    }
    EXPECT_EQ(NumberFieldText(0.1, 3, 1), QStringLiteral("0,1"));
    EXPECT_EQ(NumberFieldText(2.0, 3, 1), QStringLiteral("2,0"));
    QLocale::setDefault(QLocale::c());
}

TEST(NumericEntry, AFieldThatIsNotANumberIsNamedAndFocused)
{
    TestApp();
    TScriptedMessages messages;
    QDialog dialog;
    // This field takes the focus first, so a focus on edit after a failed read shows that
    // ReadNumberField moved it there.
    auto* other = new TNumericEdit(TNumberSign::Unsigned, &dialog);
    auto* edit = new TNumericEdit(TNumberSign::Unsigned, &dialog);
    other->setFocus();
    struct Case {
        QString text;
        bool ok;
        QString message;
    } cases[] = {
        {QStringLiteral("1.2.3"), false, QStringLiteral("Поле «Ход»: «1.2.3» не является числом")},
        {QString(), false, QStringLiteral("Поле «Ход»: значение не задано")},
        {QStringLiteral("-2"), false, QStringLiteral("Поле «Ход»: значение не может быть отрицательным")},
        {QStringLiteral("2,5"), true, QString()},
    };
    for (const Case& c : cases) {
        // The log is cleared for each case, so every refused text must raise exactly one error
        // message that names the field.
        messages.Clear();
        // "-2" must reach the field for the negative-value message to appear, although the
        // unsigned key filter drops a minus. ReadNumberField therefore checks the sign itself. An
        // empty text gets a "not set" message rather than "not a number".
        Put(edit, c.text);
        double value = 0.0;
        EXPECT_EQ(ReadNumberField(edit, QStringLiteral("Ход"), value), c.ok);
        if (c.ok) {
            EXPECT_TRUE(messages.Log.empty());
            EXPECT_DOUBLE_EQ(value, 2.5);
        } else {
            ASSERT_EQ(messages.Log.size(), 1u);
            EXPECT_EQ(messages.Log[0].Text, c.message);
            EXPECT_EQ(messages.Log[0].Icon, TMessageIcon::Error);
            EXPECT_EQ(dialog.focusWidget(), edit);
        }
    }
}
