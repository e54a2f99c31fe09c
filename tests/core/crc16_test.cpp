// The CRC-16 of expanded data against the bit-at-a-time rule, for every
// length and alignment around the table and folding strides and any CRC to
// go on from (the check value and pieces are in the round-trip tests).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "archive/crc16.h"
#include "archive/crc16_fold.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reflected polynomial 0xA001, one bit at a time.
uint16_t BitwiseCrc(uint16_t crc, const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

Bytes Noise(size_t n) {
  Bytes out(n);
  uint32_t state = 7;
  for (auto& b : out) {
    state = state * 1103515245u + 12345u;
    b = static_cast<uint8_t>(state >> 16);
  }
  return out;
}

constexpr uint16_t kStartingCrcs[] = {0x0000, 0x0001, 0x8000, 0xFFFF, 0x1234};

TEST(Crc16, MatchesTheBitwiseRuleForEveryLengthAlignmentAndStart) {
  const Bytes data = Noise(9000);
  // Below, at and above the folding threshold, an odd tail after whole
  // blocks, one block past a multiple of four, and a whole output block.
  const size_t sizes[] = {0,  1,  2,   7,   8,   9,   15,  16,  17,  63,   64,  65,
                          79, 80, 81, 111, 127, 128, 129, 143, 200, 1023, 8192};
  for (size_t size : sizes) {
    for (size_t offset = 0; offset < 16; ++offset) {
      for (uint16_t start : kStartingCrcs) {
        EXPECT_EQ(archive::UpdateCrc16(start, data.data() + offset, size),
                  BitwiseCrc(start, data.data() + offset, size))
            << "size " << size << ", offset " << offset << ", start " << start;
      }
    }
  }
}

TEST(Crc16Fold, LeavesABlockWithTheSameCrc) {
  const Bytes data = Noise(4096);
  uint8_t folded[archive::kCrc16FoldBlock];
  for (size_t blocks : {4u, 5u, 7u, 8u, 9u, 255u}) {
    for (uint16_t start : kStartingCrcs) {
      if (!archive::FoldCrc16Blocks(start, data.data(), blocks, folded)) {
        GTEST_SKIP() << "no carry-less multiply on this processor";
      }
      EXPECT_EQ(BitwiseCrc(0, folded, sizeof folded),
                BitwiseCrc(start, data.data(), blocks * archive::kCrc16FoldBlock))
          << blocks << " blocks, start " << start;
    }
  }
}

}  // namespace
