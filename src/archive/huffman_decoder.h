#pragma once
// Expands the static-Huffman LZSS stream of methods -lh4- and -lh5- (both
// with an 8192-byte dictionary) block by block into the reader's window.
// The bit input takes at most the entry's compressed size from the archive
// input and delivers zero bits after that.
#include <array>
#include <cstddef>
#include <cstdint>

#include "archive/archive_input.h"
#include "archive/huffman_table.h"
#include "archive/lha_format.h"

namespace archive {

class HuffmanDecoder {
 public:
  using Window = std::array<uint8_t, lha::kDictionarySize>;

  HuffmanDecoder();

  // Before each entry: the window is filled with spaces, so an entry never
  // sees bytes of an earlier one.
  void DecodeStart(ArchiveInput& input, uint64_t compressedSize, Window& window);
  // Produces exactly n (1 to 8192) bytes at window[0..n); a copy still
  // running at the end goes on in the next call. False when the stream
  // holds an invalid code table or a block of no codes; decoding stops there.
  bool DecodeBlock(size_t n);
  // Hands the bytes taken from the buffer back to the input and answers how
  // many compressed bytes were never read.
  uint64_t Finish();

 private:
  // Keeps more than kRefillBelow bits in the bit buffer: at least one
  // character code, one position code and its extra bits (16 + 16 + 12).
  static constexpr unsigned kRefillBelow = 48;
  void Refill() {
    if (bitCount_ > kRefillBelow) return;
    if (spanEnd_ - next_ >= 8) {
      // Eight bytes at once, big-endian; take the whole bytes that fit.
      uint64_t word = 0;
      for (int i = 0; i < 8; ++i) word = word << 8 | next_[i];
      const unsigned take = (63 - bitCount_) >> 3;
      bits_ = (bits_ << (take * 8)) | (word >> (64 - take * 8));
      next_ += take;
      bitCount_ += take * 8;
      return;
    }
    RefillSlowly();
  }
  void RefillSlowly();
  bool NextSpan();
  uint32_t Peek(unsigned count) const {
    return static_cast<uint32_t>(bits_ >> (bitCount_ - count)) & ((1u << count) - 1);
  }
  void Drop(unsigned count) { bitCount_ -= count; }
  uint32_t GetBits(unsigned count);
  unsigned Decode(const HuffmanTable& table);

  bool ReadBlockHeader();
  bool ReadPtLengths(unsigned count, unsigned width, int special, HuffmanTable& table);
  bool ReadCLengths();

  ArchiveInput* input_ = nullptr;
  Window* window_ = nullptr;
  uint64_t compressedLeft_ = 0;  // not yet taken into the current span
  const uint8_t* next_ = nullptr;
  const uint8_t* spanEnd_ = nullptr;
  uint64_t bits_ = 0;
  unsigned bitCount_ = 0;

  unsigned blockLeft_ = 0;
  unsigned pendingCopy_ = 0;
  unsigned copyPosition_ = 0;

  std::array<uint8_t, lha::kNC> cLengths_{};
  std::array<uint8_t, lha::kNT> ptLengths_{};
  HuffmanTable cTable_;
  HuffmanTable tTable_;
  HuffmanTable pTable_;
};

}  // namespace archive
