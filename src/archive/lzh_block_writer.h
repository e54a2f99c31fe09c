#pragma once
// Writes the -lh4-/-lh5- bit stream from LZSS codes: each block holds its
// code count, the code-length tables and the Huffman-coded literals and
// copies. Our encoder feeds it; tests write exact code sequences with it.
#include <cstdint>
#include <span>
#include <vector>

#include "archive/bit_writer.h"

namespace archive {

struct LzhToken {
  uint16_t code = 0;      // a byte (< 256), or a copy of code - 253 bytes
  uint16_t position = 0;  // copies: distance - 1 (0 = the previous byte)

  static LzhToken Literal(uint8_t byte) { return {byte, 0}; }
  // length 3 to 256, distance 1 to 8192
  static LzhToken Copy(unsigned length, unsigned distance) {
    return {static_cast<uint16_t>(length + 253), static_cast<uint16_t>(distance - 1)};
  }
};

class LzhStreamWriter {
 public:
  explicit LzhStreamWriter(std::vector<uint8_t>& out) : bits_(out) {}
  // One block of 1 to 65535 codes.
  void WriteBlock(std::span<const LzhToken> tokens);
  // The bits WriteBlock would write for these codes.
  static uint64_t BlockBits(std::span<const LzhToken> tokens);
  // Pads the last byte.
  void Finish() { bits_.Flush(); }

 private:
  BitWriter bits_;
};

}  // namespace archive
