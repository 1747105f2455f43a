#pragma once
// The stored parameters of a channel as the channels page shows them beside the list:
// one row "Параметр" / "Значение" per parameter number 0-21. Rows that do not apply to
// the channel's signal show "---".

#include <QString>
#include <utility>
#include <vector>

constexpr int kShownChannelParams = 22;

using TParamRow = std::pair<QString, QString>;

// `values` holds the stored values by parameter number; missing numbers count as 0.
std::vector<TParamRow> ChannelParamRows(int deviceType, const std::vector<double>& values);
