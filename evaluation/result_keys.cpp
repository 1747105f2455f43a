/*
 * Turns string-table ids into result keys and writes values under them into a result map.
 * SetFamily writes three neighbouring ids at once, and PointKeysOf picks the key ids of a point by
 * process kind.
 */
#include "evaluation/result_keys.h"

#include "model/codes.h"
#include "model/string_table.h"

#include <vector>

const TResultKey& Key(int id)
{
    // Built once from the string table and never changed, so readers need no lock.
    constexpr int kMaxId = 2000;
    static const std::vector<TResultKey> keys = [] {
        std::vector<TResultKey> k;
        k.reserve(kMaxId + 1);
        for (int i = 0; i <= kMaxId; ++i)
            k.emplace_back(StringText(i));
        return k;
    }();
    static const TResultKey none{QString()};
    // Ids outside 0..2000 all get one shared key made from an empty QString, so such ids do not
    // index past the table.
    return id >= 0 && id <= kMaxId ? keys[size_t(id)] : none;
}

void SetKey(TResultMap& map, int id, TResultValue value)
{
    map.Set(Key(id), std::move(value));
}

void SetFamily(TResultMap& map, int baseId, double value, int decimals, const QString& unit)
{
    SetKey(map, baseId, TResultValue(value));
    // For example, SetFamily(map, ResultKey::LowSignal, v, 3, u) writes ids 924, 925 and 926.
    SetKey(map, baseId + ResultKey::Text, TResultValue::NumberText(value, decimals));
    SetKey(map, baseId + ResultKey::TextUnit, TResultValue::NumberText(value, decimals, unit));
}

void SetUndefinedFamily(TResultMap& map, int baseId)
{
    const TResultValue undefined(StringText(ResultKey::UndefinedText));
    SetKey(map, baseId, TResultValue());
    SetKey(map, baseId + ResultKey::Text, undefined);
    SetKey(map, baseId + ResultKey::TextUnit, undefined);
}

TPointKeys PointKeysOf(uint8_t kind)
{
    using namespace ResultKey;
    switch (kind) {
    case Codes::UnifiedInput: return {Reference, Signal, Error, 0};
    case Codes::Thermocouple: return {TcRefTemperature, TcTemperature, TcDeltaT, TcTolerance};
    case Codes::Rtd1994:
    case Codes::Rtd2009: return {RtdRefTemperature, RtdTemperature, RtdDeltaT, RtdTolerance};
    // Any other kind returns all zeros. UnifiedInput also has a zero Tolerance.
    default: return {};
    }
}
