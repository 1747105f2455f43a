/*
 * Holds the tagged result values and the insertion-ordered maps that the evaluation fills and the
 * report data sets read. A TResultValue stores one variant alternative per kind; a NumberText
 * keeps its number and is formatted only when ToText is called. A TResultMap keeps three parallel
 * structures: entries, their hashes, and a 256-bit presence filter. Set and Lookup update all
 * three, and Clear resets all three. A TChannelDataRec groups one channel map, the point maps and
 * the point budgets; Clear empties them before the record is reused.
 */
#include "evaluation/channel_data.h"

#include "metrology/number_format.h"

#include <QHash>

TResultValue TResultValue::DateTime(TDateTime days)
{
    TResultValue v;
    v.Data = Day{days};
    return v;
}

TResultValue TResultValue::NumberText(double value, int decimals)
{
    TResultValue v;
    v.Data = Number{value, decimals, false, QString()};
    return v;
}

TResultValue TResultValue::NumberText(double value, int decimals, const QString& unit)
{
    TResultValue v;
    v.Data = Number{value, decimals, true, unit};
    return v;
}

TResultKind TResultValue::Kind() const
{
    // Alternatives 0 to 7 match TResultKind by index (monostate Empty, int32_t Integer, ...
    // QString Text). Number sits at index 8, so it is mapped to Text explicitly.
    return std::holds_alternative<Number>(Data) ? TResultKind::Text : TResultKind(Data.index());
}

QString TResultValue::ToText() const
{
    if (const QString* text = std::get_if<QString>(&Data))
        return *text;
    if (const Number* n = std::get_if<Number>(&Data))
        return n->WithUnit ? FormatValueUnit(n->Decimals, n->Unit, n->Value) : FormatValue(n->Decimals, n->Value);
    return QString();
}

bool TResultValue::operator==(const TResultValue& other) const
{
    // A NumberText and a plain QString compare equal when the formatted text matches the string.
    // Other kinds compare as variants, so Integer 1 and Double 1.0 are not equal.
    if (Kind() == TResultKind::Text && other.Kind() == TResultKind::Text)
        return ToText() == other.ToText();
    return Data == other.Data;
}

double TResultValue::ToNumber() const
{
    switch (Kind()) {
    case TResultKind::Integer: return ToInteger();
    case TResultKind::Single: return ToSingle();
    case TResultKind::Double: return ToDouble();
    // A date-time gives its day count.
    case TResultKind::DateTime: return ToDateTime();
    case TResultKind::Boolean: return ToBoolean() ? 1.0 : 0.0;
    case TResultKind::Byte: return ToByte();
    case TResultKind::Empty:
    case TResultKind::Text: break;
    }
    return 0.0;
}

TResultKey::TResultKey(const QString& text) : Text(text), Hash(qHash(text))
{
}

namespace {

constexpr size_t PresentWord(size_t hash)
{
    // Bits 6-7 of the hash pick one of the four words and bits 0-5 pick the bit, together hash
    // modulo 256. For example, hash 453 lands in word 3, bit 5, and 453 mod 256 = 197 = 3*64+5.
    return (hash >> 6) & 3;
}
constexpr uint64_t PresentBit(size_t hash)
{
    return uint64_t(1) << (hash & 63);
}

} // namespace

int TResultMap::IndexOf(const TResultKey& key) const
{
    // A clear bit proves the key is absent. A set bit may belong to another key with the same low
    // eight hash bits, so the scan below still compares the hash and then the text.
    if (!(Present[PresentWord(key.Hash)] & PresentBit(key.Hash)))
        return -1;
    for (size_t i = 0; i < Hashes.size(); ++i)
        if (Hashes[i] == key.Hash && Items[i].first == key.Text)
            return int(i);
    return -1;
}

void TResultMap::Set(const TResultKey& key, TResultValue value)
{
    const int i = IndexOf(key);
    if (i >= 0) {
        Items[size_t(i)].second = std::move(value);
        return;
    }
    // Capacity is zero only before the first insertion, because Clear keeps the room. The reserve
    // therefore runs once per map.
    if (Items.capacity() == 0) {
        // a point map of a sensor holds a few dozen keys
        constexpr size_t kTypicalKeys = 48;
        Items.reserve(kTypicalKeys);
        Hashes.reserve(kTypicalKeys);
    }
    Items.emplace_back(key.Text, std::move(value));
    Hashes.push_back(key.Hash);
    Present[PresentWord(key.Hash)] |= PresentBit(key.Hash);
}

const TResultValue* TResultMap::Find(const QString& key) const
{
    const int i = IndexOf(TResultKey(key));
    return i >= 0 ? &Items[size_t(i)].second : nullptr;
}

TResultValue TResultMap::Value(const QString& key) const
{
    const TResultValue* v = Find(key);
    return v ? *v : TResultValue();
}

TResultValue& TResultMap::Lookup(const QString& key)
{
    const TResultKey k(key);
    const int i = IndexOf(k);
    if (i >= 0)
        return Items[size_t(i)].second;
    // The returned reference points into Items. A later Set that appends a key may reallocate
    // Items and invalidate the reference.
    Set(k, TResultValue());
    return Items.back().second;
}

void TResultMap::Clear()
{
    Items.clear();
    Hashes.clear();
    // The filter must be reset as well; stale bits would not give wrong answers, but absent keys
    // would then cost a full scan.
    Present = {};
}

void TChannelDataRec::Clear()
{
    Channel.Clear();
    for (TResultMap& m : Points)
        m.Clear();
    // Budgets from the previous evaluation are dropped, so an entry is present only for a point
    // whose budget this evaluation computed.
    Budgets.fill(std::nullopt);
}
