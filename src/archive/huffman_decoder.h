#pragma once
// Expands the static-Huffman LZSS stream of methods -lh4- and -lh5- (both
// with an 8192-byte dictionary) block by block into the reader's output
// buffer, whose last 8192 bytes before each block are the dictionary.
// The bit input takes at most the entry's compressed size from the archive
// input and delivers zero bits after that.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "archive/archive_input.h"
#include "archive/huffman_table.h"
#include "archive/lha_format.h"

namespace archive {

class HuffmanDecoder {
 public:
  // The bytes before each block's output must hold the last 8192 bytes of
  // the entry's output (the dictionary).
  static constexpr size_t kHistory = lha::kDictionarySize;

  HuffmanDecoder();

  void DecodeStart(ArchiveInput& input, uint64_t compressedSize);
  // Produces exactly n (1 to 8192) bytes at out[0..n); out[-8192..-1] is
  // the dictionary, which the first block of an entry fills with spaces (so
  // an entry never sees bytes of an earlier one). A copy still running at
  // the end goes on in the next call. False when the stream holds an invalid
  // code table or a block of no codes; decoding stops there.
  bool DecodeBlock(uint8_t* out, size_t n);
  // Hands the bytes taken from the buffer back to the input and answers how
  // many compressed bytes were never read.
  uint64_t Finish();

 private:
  // The bit buffer holds bitCount_ bits at its top, most significant first;
  // the bits below them are zero or the stream's next bits. Refills keep
  // more than kRefillBelow bits: at least one character code, one position
  // code and its extra bits (16 + 16 + 12). They take whole bytes only, so
  // where the input stands after an entry depends on nothing but the codes.
  static constexpr unsigned kRefillBelow = 48;
  // So a code starts with at least this many bits in the buffer (a copy
  // whose position has no extra bits takes two codes after one refill),
  // enough for a lookup in the character table's root.
  static constexpr unsigned kMinCodeStartBits = kRefillBelow + 1 - 2 * lha::kMaxCodeLength;
  void Refill() {
    if (bitCount_ > kRefillBelow) return;
    if (spanEnd_ - next_ >= 8) {
      RefillWord();
      return;
    }
    RefillSlowly();
  }
  // Eight bytes at once, big-endian; takes the whole bytes that fit.
  void RefillWord() {
    uint64_t word;
    std::memcpy(&word, next_, sizeof word);
    word = ToBigEndian(word);
    bits_ |= word >> bitCount_;
    const unsigned take = (63 - bitCount_) >> 3;
    next_ += take;
    bitCount_ += take * 8;
  }
  static uint64_t ToBigEndian(uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(word);
    return word;
  }
  void RefillSlowly();
  bool NextSpan();
  uint32_t Peek(unsigned count) const { return count == 0 ? 0 : static_cast<uint32_t>(bits_ >> (64 - count)); }
  void Drop(unsigned count) {
    bits_ <<= count;
    bitCount_ -= count;
  }
  uint32_t GetBits(unsigned count);
  unsigned Decode(const HuffmanTable& table);
  size_t DecodeFast(uint8_t* out, size_t r, size_t n);
  // One copy of the stream's distance and length into out[r..]; answers the
  // bytes done (at most n - r), the rest stays pending.
  size_t CopyExactly(uint8_t* out, size_t r, size_t n, unsigned distance, unsigned length);

  bool ReadBlockHeader();
  bool ReadPtLengths(unsigned count, unsigned width, int special, HuffmanTable& table);
  bool ReadCLengths();

  ArchiveInput* input_ = nullptr;
  uint64_t compressedLeft_ = 0;  // not yet taken into the current span
  const uint8_t* next_ = nullptr;
  const uint8_t* spanEnd_ = nullptr;
  uint64_t bits_ = 0;
  unsigned bitCount_ = 0;

  bool firstBlock_ = false;
  unsigned blockLeft_ = 0;
  unsigned pendingCopy_ = 0;
  unsigned copyDistance_ = 0;

  std::array<uint8_t, lha::kNC> cLengths_{};
  std::array<uint8_t, lha::kNT> ptLengths_{};
  HuffmanTable cTable_;
  HuffmanTable tTable_;
  HuffmanTable pTable_;
};

}  // namespace archive
