#include "evaluation/result_keys.h"

#include "metrology/number_format.h"
#include "model/string_table.h"

QString Key(int id)
{
    return StringText(id);
}

void SetKey(TResultMap& map, int id, const TResultValue& value)
{
    map.Set(StringText(id), value);
}

void SetFamily(TResultMap& map, int baseId, double value, int decimals, const QString& unit)
{
    const QString text = FormatValue(decimals, value);
    SetKey(map, baseId, TResultValue(value));
    SetKey(map, baseId + ResultKey::Text, TResultValue(text));
    SetKey(map, baseId + ResultKey::TextUnit, TResultValue(text + QLatin1Char(' ') + unit));
}

void SetUndefinedFamily(TResultMap& map, int baseId)
{
    const TResultValue undefined(StringText(ResultKey::UndefinedText));
    SetKey(map, baseId, TResultValue());
    SetKey(map, baseId + ResultKey::Text, undefined);
    SetKey(map, baseId + ResultKey::TextUnit, undefined);
}
