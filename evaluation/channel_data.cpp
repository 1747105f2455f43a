#include "evaluation/channel_data.h"

TResultValue TResultValue::DateTime(TDateTime days)
{
    TResultValue v;
    v.Data = Day{days};
    return v;
}

double TResultValue::ToNumber() const
{
    switch (Kind()) {
    case TResultKind::Integer: return ToInteger();
    case TResultKind::Single: return ToSingle();
    case TResultKind::Double: return ToDouble();
    case TResultKind::DateTime: return ToDateTime();
    case TResultKind::Boolean: return ToBoolean() ? 1.0 : 0.0;
    case TResultKind::Byte: return ToByte();
    case TResultKind::Empty:
    case TResultKind::Text: break;
    }
    return 0.0;
}

void TResultMap::Set(const QString& key, const TResultValue& value)
{
    for (Entry& e : Items) {
        if (e.first == key) {
            e.second = value;
            return;
        }
    }
    Items.emplace_back(key, value);
}

const TResultValue* TResultMap::Find(const QString& key) const
{
    for (const Entry& e : Items)
        if (e.first == key)
            return &e.second;
    return nullptr;
}

TResultValue TResultMap::Value(const QString& key) const
{
    const TResultValue* v = Find(key);
    return v ? *v : TResultValue();
}

TResultValue& TResultMap::Lookup(const QString& key)
{
    for (Entry& e : Items)
        if (e.first == key)
            return e.second;
    Items.emplace_back(key, TResultValue());
    return Items.back().second;
}

void TChannelDataRec::Clear()
{
    Channel.Clear();
    for (TResultMap& m : Points)
        m.Clear();
}
