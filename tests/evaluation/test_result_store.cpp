// The result store: tagged values and the key maps the report data sets read.

#include "evaluation/channel_data.h"
#include "evaluation/channel_evaluation.h"
#include "support/qstring_printer.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <memory>

// Each case pairs a value with the tag it must report and with what ToNumber gives; a boolean true
// reads as 1 and a text, even "Годен", as 0.
TEST(ResultValue, EachKindKeepsItsTagAndValue)
{
    struct Case {
        TResultValue Value;
        TResultKind Kind;
        double Number;
    };
    const Case cases[] = {
        {TResultValue(), TResultKind::Empty, 0.0},
        {TResultValue(int32_t(-7)), TResultKind::Integer, -7.0},
        {TResultValue(1.5f), TResultKind::Single, 1.5},
        {TResultValue(2.25), TResultKind::Double, 2.25},
        {TResultValue::DateTime(45000.5), TResultKind::DateTime, 45000.5},
        {TResultValue(true), TResultKind::Boolean, 1.0},
        {TResultValue(uint8_t(200)), TResultKind::Byte, 200.0},
        {TResultValue(QStringLiteral("Годен")), TResultKind::Text, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Value.Kind(), c.Kind);
        EXPECT_DOUBLE_EQ(c.Value.ToNumber(), c.Number);
    }
    // a date-time is not a double, though both hold a double
    EXPECT_FALSE(TResultValue::DateTime(1.0) == TResultValue(1.0));
    // ToDateTime reads by tag, not by the stored double: a plain double of 1.0 gives 0.
    EXPECT_EQ(TResultValue(1.0).ToDateTime(), 0.0);
    EXPECT_EQ(TResultValue(QStringLiteral("x")).ToText(), QStringLiteral("x"));
    // ToText returns no formatted number for an integer, only the text a Text value holds.
    EXPECT_TRUE(TResultValue(int32_t(3)).ToText().isEmpty());
}

TEST(ResultValue, NumberTextsReadAsTextsInTheCurrentLocale)
{
    const QLocale saved;
    // The Russian default locale gives a comma as decimal separator, so 1.23456 to three decimals
    // becomes "1,235".
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const TResultValue plain = TResultValue::NumberText(1.23456, 3);
    const TResultValue withUnit = TResultValue::NumberText(-0.5, 6, QStringLiteral("В"));
    // An empty unit still appends the separating space, leaving "1,38500 " with a trailing blank.
    const TResultValue emptyUnit = TResultValue::NumberText(1.385, 5, QString());
    EXPECT_EQ(plain.Kind(), TResultKind::Text);
    EXPECT_EQ(plain.ToText(), QStringLiteral("1,235"));
    EXPECT_EQ(withUnit.ToText(), QStringLiteral("-0,5000 В"));
    EXPECT_EQ(emptyUnit.ToText(), QStringLiteral("1,38500 "));
    // A number text is an ordinary Text value: it equals the same literal text, not the double it
    // came from.
    EXPECT_EQ(plain, TResultValue(QStringLiteral("1,235")));
    EXPECT_FALSE(plain == TResultValue(1.23456));
    EXPECT_DOUBLE_EQ(plain.ToNumber(), 0.0);
    // EXPECT, not ASSERT, is used above, so a failed check still reaches this restore and later
    // tests keep the saved locale.
    QLocale::setDefault(saved);
}

TEST(ResultMap, WritingAKeyAgainReplacesItInPlace)
{
    TResultMap map;
    map.Set(QStringLiteral("ТС Tэт"), TResultValue(1.0));
    map.Set(QStringLiteral("ТС Rпов"), TResultValue(2.0));
    // Setting "ТС Tэт" again changes its value, even its kind, but keeps it first; the map stays
    // at two entries in first-insertion order.
    map.Set(QStringLiteral("ТС Tэт"), TResultValue(QStringLiteral("?")));
    ASSERT_EQ(map.Size(), 2);
    EXPECT_EQ(map.Entries()[0].first, QStringLiteral("ТС Tэт"));
    EXPECT_EQ(map.Entries()[0].second.ToText(), QStringLiteral("?"));
    EXPECT_EQ(map.Entries()[1].first, QStringLiteral("ТС Rпов"));
}

TEST(ResultMap, KeysCompareExactlyAndLookupsInsertOnlyWhenAsked)
{
    TResultMap map;
    map.Set(QStringLiteral("Сигнал"), TResultValue(12.0));
    EXPECT_FALSE(map.Contains(QStringLiteral("сигнал")));
    EXPECT_FALSE(map.Contains(QStringLiteral("Сигнал ")));
    // Find, Contains and Value never add a key: the size stays 1 after three misses.
    EXPECT_EQ(map.Find(QStringLiteral("СигналТ")), nullptr);
    EXPECT_TRUE(map.Value(QStringLiteral("СигналТ")).IsEmpty());
    EXPECT_EQ(map.Size(), 1);

    // Lookup inserts an empty value for a missing key and returns it, so the size grows to 2.
    TResultValue& inserted = map.Lookup(QStringLiteral("СигналТ"));
    EXPECT_TRUE(inserted.IsEmpty());
    EXPECT_EQ(map.Size(), 2);
    EXPECT_DOUBLE_EQ(map.Lookup(QStringLiteral("Сигнал")).ToDouble(), 12.0);
    EXPECT_EQ(map.Size(), 2);
}

TEST(ResultStore, ClearingARecordLeavesTheOthers)
{
    auto store = std::make_unique<TChannelDataStore>();
    for (int i : {0, 1}) {
        (*store)[size_t(i)].Channel.Set(QStringLiteral("Номер канала"), TResultValue(int32_t(i + 1)));
        (*store)[size_t(i)].Points[kMaxResultPoints - 1].Set(QStringLiteral("Ошибка"), TResultValue(0.1));
    }
    ClearChannelResults(*store, 1);
    ClearChannelResults(*store, kMaxResultChannels);     // past the store: nothing happens
    // Index -1, like the index past the end, clears nothing; record 0 keeps its one channel and
    // one point entry.
    ClearChannelResults(*store, -1);
    EXPECT_TRUE((*store)[1].Channel.IsEmpty());
    EXPECT_TRUE((*store)[1].Points[kMaxResultPoints - 1].IsEmpty());
    EXPECT_EQ((*store)[0].Channel.Size(), 1);
    EXPECT_EQ((*store)[0].Points[kMaxResultPoints - 1].Size(), 1);
}
