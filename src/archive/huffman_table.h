#pragma once
// Decoding table of a canonical Huffman code (shorter codes first, within a
// length in symbol order; codes up to 16 bits). A root table indexed by the
// next rootBits bits resolves short codes in one step; each root slot whose
// codes are longer points to a sub-table indexed by the following bits.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace archive {

class HuffmanTable {
 public:
  // rootBits: width of the root table; maxSymbols: the alphabet size.
  HuffmanTable(unsigned rootBits, unsigned maxSymbols);

  // Builds the table from code lengths (0 = unused, at most 16). False when
  // the lengths do not describe one complete code (over- or
  // undersubscribed, or no code at all); the table is then unusable.
  bool Build(const uint8_t* lengths, unsigned count);
  // Every lookup gives this symbol and consumes no bits.
  void SetSingle(unsigned symbol);

  // An entry: code length in bits 0-7, symbol in bits 8-23, so that the
  // decoder drops a code's bits by the entry's low byte and tells symbols
  // apart by comparing whole entries. A link to a sub-table has kLink set,
  // the sub-table's width in bits 24-28 and its offset in bits 8-23.
  static constexpr uint32_t kLink = 0x80000000u;
  static constexpr unsigned kSymbolShift = 8;
  static constexpr uint32_t MakeEntry(unsigned symbol, unsigned length) { return symbol << kSymbolShift | length; }
  static constexpr unsigned CodeLength(uint32_t entry) { return entry & 0xFF; }
  static constexpr unsigned Symbol(uint32_t entry) { return entry >> kSymbolShift; }
  unsigned RootBits() const { return rootBits_; }
  const uint32_t* Entries() const { return entries_.get(); }
  // The entry (never a link) of the code at the top of a 64-bit bit buffer.
  uint32_t Lookup(uint64_t bits) const {
    const uint32_t entry = entries_[static_cast<size_t>(bits >> (64 - rootBits_))];
    if (!(entry & kLink)) return entry;
    return SubEntry(entries_.get(), entry, bits << rootBits_);
  }
  // The entry a link leads to; rest holds the bits after the root's.
  static uint32_t SubEntry(const uint32_t* entries, uint32_t link, uint64_t rest) {
    const unsigned subBits = (link >> 24) & 0x1F;
    return entries[((link >> kSymbolShift) & 0xFFFF) + static_cast<size_t>(rest >> (64 - subBits))];
  }

 private:
  unsigned rootBits_;
  // Left uninitialised: Build and SetSingle write every entry a lookup can
  // reach, so pages that a small code never uses are never touched.
  std::unique_ptr<uint32_t[]> entries_;
};

}  // namespace archive
