#pragma once
// CRC-16 of the LHA format: reflected polynomial 0xA001, starting at 0.
#include <cstddef>
#include <cstdint>

namespace archive {

uint16_t UpdateCrc16(uint16_t crc, const uint8_t* data, size_t size);

}  // namespace archive
