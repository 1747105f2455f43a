#pragma once
// Result records: one per channel position, each a channel map and 128 point maps of
// tagged values addressed by key text. (Filled by the evaluation.)

#include <array>

constexpr int kMaxResultChannels = 128;
constexpr int kMaxResultPoints = 128;

struct TChannelDataRec {
};

using TChannelDataStore = std::array<TChannelDataRec, kMaxResultChannels>;
