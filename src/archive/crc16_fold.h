#pragma once
// Carry-less folding for the CRC-16: whole 16-byte blocks are folded into
// one 16-byte block whose CRC, taken from 0, is the CRC of crc followed by
// the blocks. Many bytes a step instead of a table lookup per byte; it needs
// the processor's carry-less multiply (PCLMULQDQ).
#include <cstddef>
#include <cstdint>

namespace archive {

inline constexpr size_t kCrc16FoldBlock = 16;

// False, with folded untouched, when the processor has no carry-less
// multiply; blocks must be at least 4.
bool FoldCrc16Blocks(uint16_t crc, const uint8_t* data, size_t blocks, uint8_t* folded);

}  // namespace archive
