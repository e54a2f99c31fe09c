#include "archive/crc16.h"

#include <array>

#include "archive/crc16_fold.h"

namespace archive {
namespace {

// Eight tables: table[k][b] is the CRC of byte b followed by k zero bytes,
// so eight input bytes are folded in one step.
using CrcTables = std::array<std::array<uint16_t, 256>, 8>;

constexpr CrcTables MakeTables() {
  CrcTables tables{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001u : crc >> 1;
    tables[0][i] = static_cast<uint16_t>(crc);
  }
  for (size_t k = 1; k < tables.size(); ++k) {
    for (unsigned i = 0; i < 256; ++i) {
      const uint16_t previous = tables[k - 1][i];
      tables[k][i] = static_cast<uint16_t>((previous >> 8) ^ tables[0][previous & 0xFF]);
    }
  }
  return tables;
}

// Made by the compiler: a process that expands one small archive spends no
// start-up time on them.
constexpr CrcTables kTables = MakeTables();

// Below this many bytes the tables are quicker than folding.
constexpr size_t kFoldFrom = 4 * kCrc16FoldBlock;

uint16_t UpdateCrcByTables(unsigned c, const uint8_t* data, size_t size) {
  const CrcTables& t = kTables;
  while (size >= 8) {
    c ^= static_cast<unsigned>(data[0]) | static_cast<unsigned>(data[1]) << 8;
    c = t[7][c & 0xFF] ^ t[6][c >> 8] ^ t[5][data[2]] ^ t[4][data[3]] ^ t[3][data[4]] ^ t[2][data[5]] ^
        t[1][data[6]] ^ t[0][data[7]];
    data += 8;
    size -= 8;
  }
  while (size-- > 0) c = t[0][(c ^ *data++) & 0xFF] ^ (c >> 8);
  return static_cast<uint16_t>(c);
}

}  // namespace

uint16_t UpdateCrc16(uint16_t crc, const uint8_t* data, size_t size) {
  uint8_t folded[kCrc16FoldBlock];
  if (size < kFoldFrom || !FoldCrc16Blocks(crc, data, size / kCrc16FoldBlock, folded)) {
    return UpdateCrcByTables(crc, data, size);
  }
  const size_t whole = size - size % kCrc16FoldBlock;
  return UpdateCrcByTables(UpdateCrcByTables(0, folded, sizeof folded), data + whole, size - whole);
}

}  // namespace archive
