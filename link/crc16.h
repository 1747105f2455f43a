#pragma once
// CRC-16/MODBUS of the calibrator's archive frames: polynomial 0x8005 taken bit-reversed
// (0xA001), start value 0xFFFF, no final exclusive-or; the check value of "123456789" is
// 0x4B37. Frames carry it low byte first.

#include <cstddef>
#include <cstdint>

uint16_t Crc16Modbus(const uint8_t* data, size_t size);
