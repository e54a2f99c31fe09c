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

void HuffmanDecoder::DecodeStart(ArchiveInput& input, uint64_t compressedSize) {
  input_ = &input;
  firstBlock_ = true;
  compressedLeft_ = compressedSize;
  next_ = spanEnd_ = nullptr;
  bits_ = 0;
  bitCount_ = 0;
  blockLeft_ = 0;
  pendingCopy_ = 0;
  copyDistance_ = 0;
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
  // Below the valid bits only what this loop puts there.
  bits_ = bitCount_ == 0 ? 0 : bits_ & (~uint64_t{0} << (64 - bitCount_));
  while (bitCount_ <= kRefillBelow) {
    if (next_ != spanEnd_ || NextSpan()) bits_ |= uint64_t{*next_++} << (56 - bitCount_);
    // else past the entry's data: zero bits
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
  const uint32_t entry = table.Lookup(bits_);
  Drop(HuffmanTable::CodeLength(entry));
  return HuffmanTable::Symbol(entry);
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

size_t HuffmanDecoder::CopyExactly(uint8_t* out, size_t r, size_t n, unsigned distance, unsigned length) {
  const size_t count = std::min<size_t>(length, n - r);
  // The source lies before the target; a forward byte loop repeats the last
  // bytes when they overlap, as the format wants.
  uint8_t* target = out + r;
  const uint8_t* source = target - distance;
  for (size_t i = 0; i < count; ++i) target[i] = source[i];
  pendingCopy_ = length - static_cast<unsigned>(count);
  copyDistance_ = distance;
  return count;
}

namespace {

// Root entries below this are literals whose code fits the root.
constexpr uint32_t kFirstNonLiteralEntry = HuffmanTable::MakeEntry(256, 0);

}  // namespace

// Codes while the span holds sixteen more bytes (two word refills); a copy
// that could reach n is done exactly and may stay pending. The state lives
// in locals here: the byte stores to the output could alias the members,
// which would be reloaded after every byte. Refills happen exactly where the
// exact path does them, before each code and before a position's extra
// bits, so the input stands where the exact path would leave it.
size_t HuffmanDecoder::DecodeFast(uint8_t* out, size_t r, size_t n) {
  static_assert(kMinCodeStartBits >= kCharRootBits, "a code's root bits are there before its refill");
  if (r == n || spanEnd_ - next_ < 16 || blockLeft_ == 0) return r;
  const uint8_t* next = next_;
  const uint8_t* const nextEnd = spanEnd_ - 16;
  uint64_t bits = bits_;
  unsigned bitCount = bitCount_;
  unsigned blockLeft = blockLeft_;
  const uint32_t* const cEntries = cTable_.Entries();
  const uint32_t* const pEntries = pTable_.Entries();
  // The exact path's refill without its branch, whose outcome follows the
  // code lengths and is hard to predict: the word's bits always go below
  // the valid ones (they are the stream's next bits either way), but the
  // bytes count as taken only where the exact path would take them.
  const auto refill = [&] {
    uint64_t word;
    std::memcpy(&word, next, sizeof word);
    bits |= ToBigEndian(word) >> bitCount;
    // (63 - bitCount) / 8 bytes fit; none are taken above kRefillBelow.
    const unsigned keep = static_cast<unsigned>(static_cast<int>(kRefillBelow - bitCount) >> 31);
    const unsigned take = ((63 - bitCount) >> 3) & ~keep;
    next += take;
    bitCount += take * 8;
  };
  const auto drop = [&](unsigned count) {
    bits <<= count;
    bitCount -= count;
  };
  while (blockLeft > 0 && r < n && next <= nextEnd) {
    // Literals, the bulk of incompressible data, in a loop of their own. A
    // code takes at most 16 bits and the buffer holds at most 63, so k codes
    // move the input at most 2k + 7 bytes: a run of up to (nextEnd - next)
    // / 2 + 1 codes, and the copy that may end it, read nothing past the
    // span, and the run needs no check but the code's kind.
    const size_t run = std::min({size_t{blockLeft}, n - r, static_cast<size_t>(nextEnd - next) / 2 + 1});
    const size_t runEnd = r + run;
    const size_t runStart = r;
    uint32_t entry;
    do {
      // The root bits are there before the refill (see kMinCodeStartBits),
      // so the lookup need not wait for it.
      entry = cEntries[bits >> (64 - kCharRootBits)];
      refill();
      if (entry >= kFirstNonLiteralEntry) break;
      drop(HuffmanTable::CodeLength(entry));
      out[r++] = static_cast<uint8_t>(HuffmanTable::Symbol(entry));
    } while (r < runEnd);
    blockLeft -= static_cast<unsigned>(r - runStart);
    if (entry < kFirstNonLiteralEntry) continue;

    // A code longer than the root, or a copy; its refill is done.
    --blockLeft;
    if (entry & HuffmanTable::kLink) entry = HuffmanTable::SubEntry(cEntries, entry, bits << kCharRootBits);
    drop(HuffmanTable::CodeLength(entry));
    const unsigned c = HuffmanTable::Symbol(entry);
    if (c < 256) {
      out[r++] = static_cast<uint8_t>(c);
      continue;
    }
    const unsigned length = c - lha::kCopyBias;
    uint32_t pEntry = pEntries[bits >> (64 - kPtRootBits)];
    if (pEntry & HuffmanTable::kLink) pEntry = HuffmanTable::SubEntry(pEntries, pEntry, bits << kPtRootBits);
    drop(HuffmanTable::CodeLength(pEntry));
    const unsigned position = HuffmanTable::Symbol(pEntry);
    unsigned distance = 1;
    if (position > 0) {
      const unsigned extra = position - 1;
      refill();
      distance += (1u << extra) + static_cast<unsigned>((bits >> 1) >> (63 - extra));
      drop(extra);
    }
    if (n - r < lha::kMaxMatch) {
      // Near the end of the output: the copy may stop at n and go on in
      // the next call.
      r += CopyExactly(out, r, n, distance, length);
      continue;
    }
    uint8_t* target = out + r;
    const uint8_t* source = target - distance;
    r += length;
    // Whole steps may run past the copy's end but not past n; each step
    // reads only bytes written before it.
    if (distance >= 16) {
      for (unsigned i = 0; i < length; i += 16) std::memcpy(target + i, source + i, 16);
    } else if (distance >= 8) {
      for (unsigned i = 0; i < length; i += 8) std::memcpy(target + i, source + i, 8);
    } else if (distance == 1) {
      std::memset(target, *source, length);
    } else {
      for (unsigned i = 0; i < length; ++i) target[i] = source[i];
    }
  }
  next_ = next;
  bits_ = bits;
  bitCount_ = bitCount;
  blockLeft_ = blockLeft;
  return r;
}

bool HuffmanDecoder::DecodeBlock(uint8_t* out, size_t n) {
  if (firstBlock_) {
    std::memset(out - kHistory, ' ', kHistory);
    firstBlock_ = false;
  }
  size_t r = 0;
  if (pendingCopy_ > 0) r = CopyExactly(out, 0, n, copyDistance_, pendingCopy_);
  while (r < n) {
    if (blockLeft_ == 0 && !ReadBlockHeader()) return false;
    r = DecodeFast(out, r, n);
    if (r == n || blockLeft_ == 0) continue;
    // One code exactly, near the end of the block or of the input.
    --blockLeft_;
    Refill();
    const unsigned c = Decode(cTable_);
    if (c < 256) {
      out[r++] = static_cast<uint8_t>(c);
      continue;
    }
    const unsigned length = c - lha::kCopyBias;
    unsigned position = Decode(pTable_);
    if (position > 0) position = (1u << (position - 1)) + GetBits(position - 1);
    r += CopyExactly(out, r, n, position + 1, length);
  }
  return true;
}

}  // namespace archive
