#include "archive/huffman_decoder.h"

#include <algorithm>
#include <cstring>

namespace archive {
namespace {

constexpr unsigned kCharRootBits = 12;
constexpr unsigned kPtRootBits = 8;

}  // namespace

HuffmanDecoder::HuffmanDecoder()
    : cTable_(kCharRootBits, lha::kNC), tTable_(kPtRootBits, lha::kNT), pTable_(kPtRootBits, lha::kNT) {}

void HuffmanDecoder::DecodeStart(ArchiveInput& input, uint64_t compressedSize, Window& window) {
  input_ = &input;
  window_ = &window;
  window.fill(' ');
  compressedLeft_ = compressedSize;
  next_ = spanEnd_ = nullptr;
  bits_ = 0;
  bitCount_ = 0;
  blockLeft_ = 0;
  pendingCopy_ = 0;
  copyPosition_ = 0;
}

uint64_t HuffmanDecoder::Finish() {
  if (next_ != nullptr) input_->Advance(static_cast<size_t>(next_ - (input_->Data() + input_->Position())));
  next_ = spanEnd_ = nullptr;
  return compressedLeft_;
}

// Takes the next run of buffered archive bytes that still belongs to the
// entry; false once the entry's bytes or the file are exhausted.
bool HuffmanDecoder::NextSpan() {
  Finish();
  if (compressedLeft_ == 0) return false;
  if (input_->Position() == input_->Filled() && !input_->Refill()) return false;
  const size_t available = input_->Filled() - input_->Position();
  const size_t take = static_cast<size_t>(std::min<uint64_t>(available, compressedLeft_));
  next_ = input_->Data() + input_->Position();
  spanEnd_ = next_ + take;
  compressedLeft_ -= take;
  return true;
}

// Byte by byte near the end of a span or of the entry's data.
void HuffmanDecoder::RefillSlowly() {
  while (bitCount_ <= kRefillBelow) {
    if (next_ == spanEnd_ && !NextSpan()) {
      bits_ <<= 8;  // past the entry's data: zero bits
    } else {
      bits_ = bits_ << 8 | *next_++;
    }
    bitCount_ += 8;
  }
}

uint32_t HuffmanDecoder::GetBits(unsigned count) {
  Refill();
  const uint32_t value = Peek(count);
  Drop(count);
  return value;
}

unsigned HuffmanDecoder::Decode(const HuffmanTable& table) {
  const unsigned root = table.RootBits();
  uint32_t entry = table.Entries()[Peek(root)];
  if (entry & HuffmanTable::kLink) {
    const unsigned subBits = (entry >> 24) & 0x1F;
    entry = table.Entries()[(entry & 0xFFFF) + Peek(root + subBits) % (1u << subBits)];
  }
  Drop((entry >> 16) & 0xFF);
  return entry & 0xFFFF;
}

// Code lengths of the code-length alphabet (NT) or of positions (NP): 3 bits
// each, 7 and more as 111 followed by (length - 7) one bits and a zero.
bool HuffmanDecoder::ReadPtLengths(unsigned count, unsigned width, int special, HuffmanTable& table) {
  const unsigned k = GetBits(width);
  if (k == 0) {
    const unsigned symbol = GetBits(width);
    if (symbol >= count) return false;
    table.SetSingle(symbol);
    return true;
  }
  if (k > count) return false;
  std::fill(ptLengths_.begin(), ptLengths_.end(), 0);
  unsigned i = 0;
  while (i < k) {
    Refill();
    unsigned length = Peek(3);
    if (length == 7) {
      // Count the one bits after 111; more than nine give a length above 16.
      uint32_t rest = Peek(16) & 0x1FFF;
      uint32_t mask = 1u << 12;
      while (rest & mask) {
        mask >>= 1;
        ++length;
      }
      if (length > lha::kMaxCodeLength) return false;
      Drop(length - 3);
    } else {
      Drop(3);
    }
    ptLengths_[i++] = static_cast<uint8_t>(length);
    if (static_cast<int>(i) == special) {
      const unsigned zeros = GetBits(2);
      if (i + zeros > count) return false;
      i += zeros;  // those lengths are already 0
    }
  }
  return table.Build(ptLengths_.data(), count);
}

bool HuffmanDecoder::ReadCLengths() {
  const unsigned k = GetBits(lha::kCBit);
  if (k == 0) {
    const unsigned symbol = GetBits(lha::kCBit);
    if (symbol >= lha::kNC) return false;
    cTable_.SetSingle(symbol);
    return true;
  }
  if (k > lha::kNC) return false;
  std::fill(cLengths_.begin(), cLengths_.end(), 0);
  unsigned i = 0;
  while (i < k) {
    Refill();
    const unsigned c = Decode(tTable_);
    if (c <= 2) {
      unsigned zeros = 1;
      if (c == 1) zeros = GetBits(4) + 3;
      if (c == 2) zeros = GetBits(lha::kCBit) + 20;
      if (i + zeros > lha::kNC) return false;
      i += zeros;
    } else {
      cLengths_[i++] = static_cast<uint8_t>(c - 2);
    }
  }
  return cTable_.Build(cLengths_.data(), lha::kNC);
}

bool HuffmanDecoder::ReadBlockHeader() {
  blockLeft_ = GetBits(16);
  // An encoder never writes a block without codes; 0 is damage.
  if (blockLeft_ == 0) return false;
  return ReadPtLengths(lha::kNT, lha::kTBit, lha::kSpecialIndex, tTable_) && ReadCLengths() &&
         ReadPtLengths(lha::kNP, lha::kPBit, -1, pTable_);
}

bool HuffmanDecoder::DecodeBlock(size_t n) {
  uint8_t* window = window_->data();
  size_t r = 0;
  while (pendingCopy_ > 0 && r < n) {
    window[r++] = window[copyPosition_];
    copyPosition_ = (copyPosition_ + 1) & lha::kWindowMask;
    --pendingCopy_;
  }
  while (r < n) {
    if (blockLeft_ == 0 && !ReadBlockHeader()) return false;
    --blockLeft_;
    Refill();
    const unsigned c = Decode(cTable_);
    if (c < 256) {
      window[r++] = static_cast<uint8_t>(c);
      continue;
    }
    const unsigned length = c - lha::kCopyBias;
    unsigned position = Decode(pTable_);
    if (position > 0) position = (1u << (position - 1)) + GetBits(position - 1);
    const size_t source = (r - position - 1) & lha::kWindowMask;
    const size_t count = std::min<size_t>(length, n - r);
    if (source < r && r - source >= count) {
      std::memcpy(window + r, window + source, count);
    } else if (source > r && source + count <= lha::kDictionarySize) {
      // The source lies ahead of the target: a forward move reads every
      // byte before it is overwritten, as the byte loop would.
      std::memmove(window + r, window + source, count);
    } else {
      for (size_t i = 0; i < count; ++i) window[r + i] = window[(source + i) & lha::kWindowMask];
    }
    r += count;
    pendingCopy_ = length - static_cast<unsigned>(count);
    copyPosition_ = static_cast<unsigned>(source + count) & lha::kWindowMask;
  }
  return true;
}

}  // namespace archive
