#include "archive/huffman_table.h"

#include <algorithm>
#include <array>

namespace archive {
namespace {

constexpr unsigned kMaxLength = 16;

}  // namespace

// A complete code of n symbols has at most n / 2 root slots with longer
// codes, each with a sub-table of at most 2^(16 - rootBits) entries.
HuffmanTable::HuffmanTable(unsigned rootBits, unsigned maxSymbols)
    : rootBits_(rootBits),
      entries_(std::make_unique_for_overwrite<uint32_t[]>((size_t{1} << rootBits) +
                                                          maxSymbols * (size_t{1} << (kMaxLength - rootBits)))) {}

void HuffmanTable::SetSingle(unsigned symbol) {
  std::fill_n(entries_.get(), size_t{1} << rootBits_, MakeEntry(symbol, 0));
}

bool HuffmanTable::Build(const uint8_t* lengths, unsigned count) {
  std::array<unsigned, kMaxLength + 1> perLength{};
  unsigned maxLength = 0;
  for (unsigned i = 0; i < count; ++i) {
    if (lengths[i] > kMaxLength) return false;
    ++perLength[lengths[i]];
    maxLength = std::max<unsigned>(maxLength, lengths[i]);
  }
  // Kraft sum in 32-bit arithmetic: it must fill the 16-bit code space exactly.
  uint32_t space = 0;
  for (unsigned len = 1; len <= kMaxLength; ++len) space += perLength[len] << (kMaxLength - len);
  if (space != (1u << kMaxLength)) return false;

  // Each length's codes start where the shorter ones ended.
  std::array<uint32_t, kMaxLength + 1> nextCode{};
  uint32_t code = 0;
  for (unsigned len = 1; len <= kMaxLength; ++len) {
    nextCode[len] = code;
    code = (code + perLength[len]) << 1;
  }

  const unsigned root = rootBits_;
  const unsigned subBits = maxLength > root ? maxLength - root : 0;
  size_t nextSubTable = size_t{1} << root;
  uint32_t* table = entries_.get();
  // A cleared root tells a slot that has no sub-table yet (no entry is 0).
  std::fill_n(table, size_t{1} << root, 0u);
  for (unsigned symbol = 0; symbol < count; ++symbol) {
    const unsigned len = lengths[symbol];
    if (len == 0) continue;
    const uint32_t symbolCode = nextCode[len]++;
    const uint32_t entry = MakeEntry(symbol, len);
    if (len <= root) {
      const size_t first = size_t{symbolCode} << (root - len);
      std::fill_n(table + first, size_t{1} << (root - len), entry);
      continue;
    }
    const unsigned extra = len - root;
    uint32_t& slot = table[symbolCode >> extra];
    if (slot == 0) {
      // First long code under this root slot: give it a sub-table.
      slot = kLink | (subBits << 24) | static_cast<uint32_t>(nextSubTable) << kSymbolShift;
      nextSubTable += size_t{1} << subBits;
    }
    const size_t base = (slot >> kSymbolShift) & 0xFFFF;
    const size_t first = size_t{symbolCode & ((1u << extra) - 1)} << (subBits - extra);
    std::fill_n(table + base + first, size_t{1} << (subBits - extra), entry);
  }
  return true;
}

}  // namespace archive
