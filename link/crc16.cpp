#include "link/crc16.h"

#include <array>

namespace {

// The usual pair of 256-entry tables: the high and the low byte of the CRC of one byte
// value, generated from the reflected polynomial at compile time.
struct TCrcTables {
    std::array<uint8_t, 256> High{};
    std::array<uint8_t, 256> Low{};
};

constexpr TCrcTables MakeTables()
{
    TCrcTables t;
    for (unsigned value = 0; value < 256; ++value) {
        unsigned crc = value;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xA001u : crc >> 1;
        t.High[value] = uint8_t(crc >> 8);
        t.Low[value] = uint8_t(crc & 0xFFu);
    }
    return t;
}

constexpr TCrcTables kTables = MakeTables();

} // namespace

uint16_t Crc16Modbus(const uint8_t* data, size_t size)
{
    uint8_t high = 0xFF;
    uint8_t low = 0xFF;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t index = low ^ data[i];
        low = high ^ kTables.Low[index];
        high = kTables.High[index];
    }
    return uint16_t((high << 8) | low);
}
