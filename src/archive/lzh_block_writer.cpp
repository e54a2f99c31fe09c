#include "archive/lzh_block_writer.h"

#include <array>

#include "archive/huffman_lengths.h"
#include "archive/lha_format.h"

namespace archive {
namespace {

unsigned PositionCode(unsigned position) {
  unsigned code = 0;
  while (position >> code) ++code;
  return code;  // 0 for position 0, else its bit length
}

// One block: the code-length tables, then the codes.
class BlockWriter {
 public:
  explicit BlockWriter(BitWriter& bits) : bits_(bits) {}

  void Write(std::span<const LzhToken> tokens) {
    std::array<uint32_t, lha::kNC> cFreq{};
    std::array<uint32_t, lha::kNP> pFreq{};
    for (const LzhToken& t : tokens) {
      ++cFreq[t.code];
      if (t.code >= 256) ++pFreq[PositionCode(t.position)];
    }
    BuildCodeLengths(cFreq.data(), lha::kNC, lha::kMaxCodeLength, cLen_.data());
    MakeCanonicalCodes(cLen_.data(), lha::kNC, cCode_.data());
    BuildCodeLengths(pFreq.data(), lha::kNP, lha::kMaxCodeLength, pLen_.data());
    MakeCanonicalCodes(pLen_.data(), lha::kNP, pCode_.data());

    bits_.Put(16, static_cast<uint32_t>(tokens.size()));
    const int cSingle = SingleSymbol(cFreq.data(), lha::kNC);
    if (cSingle < 0) {
      WriteCodeLengthTable();
      WriteCLengths();
    } else {
      bits_.Put(lha::kTBit, 0);
      bits_.Put(lha::kTBit, 0);
      bits_.Put(lha::kCBit, 0);
      bits_.Put(lha::kCBit, static_cast<unsigned>(cSingle));
    }
    const int pSingle = SingleSymbol(pFreq.data(), lha::kNP);
    if (pSingle < 0) {
      WritePtLengths(pLen_.data(), lha::kNP, lha::kPBit, -1);
    } else {
      bits_.Put(lha::kPBit, 0);
      bits_.Put(lha::kPBit, static_cast<unsigned>(pSingle));
    }
    for (const LzhToken& t : tokens) {
      bits_.Put(cLen_[t.code], cCode_[t.code]);
      if (t.code < 256) continue;
      const unsigned p = PositionCode(t.position);
      bits_.Put(pLen_[p], pCode_[p]);
      if (p > 1) bits_.Put(p - 1, t.position);
    }
  }

 private:
  // The one used symbol (0 when none is), or -1 when two or more are used.
  static int SingleSymbol(const uint32_t* freq, unsigned count) {
    int found = 0;
    unsigned used = 0;
    for (unsigned i = 0; i < count; ++i) {
      if (freq[i] > 0) {
        found = static_cast<int>(i);
        ++used;
      }
    }
    return used >= 2 ? -1 : found;
  }

  // The character lengths are sent with the code-length alphabet: 0 one
  // zero, 1 a run of 3-18 zeros, 2 a run of 20 and more, n + 2 a length n.
  template <typename Emit>
  void ForEachLengthCode(Emit emit) const {
    unsigned n = lha::kNC;
    while (n > 0 && cLen_[n - 1] == 0) --n;
    unsigned i = 0;
    while (i < n) {
      const unsigned k = cLen_[i++];
      if (k != 0) {
        emit(k + 2, 0, 0);
        continue;
      }
      unsigned run = 1;
      while (i < n && cLen_[i] == 0) {
        ++i;
        ++run;
      }
      if (run <= 2) {
        for (unsigned j = 0; j < run; ++j) emit(0, 0, 0);
      } else if (run <= 18) {
        emit(1, 4, run - 3);
      } else if (run == 19) {
        emit(0, 0, 0);
        emit(1, 4, 15);
      } else {
        emit(2, lha::kCBit, run - 20);
      }
    }
  }

  void WriteCodeLengthTable() {
    std::array<uint32_t, lha::kNT> tFreq{};
    ForEachLengthCode([&](unsigned code, unsigned, unsigned) { ++tFreq[code]; });
    BuildCodeLengths(tFreq.data(), lha::kNT, lha::kMaxCodeLength, tLen_.data());
    MakeCanonicalCodes(tLen_.data(), lha::kNT, tCode_.data());
    const int single = SingleSymbol(tFreq.data(), lha::kNT);
    if (single < 0) {
      WritePtLengths(tLen_.data(), lha::kNT, lha::kTBit, lha::kSpecialIndex);
    } else {
      bits_.Put(lha::kTBit, 0);
      bits_.Put(lha::kTBit, static_cast<unsigned>(single));
    }
  }

  void WriteCLengths() {
    unsigned n = lha::kNC;
    while (n > 0 && cLen_[n - 1] == 0) --n;
    bits_.Put(lha::kCBit, n);
    ForEachLengthCode([&](unsigned code, unsigned extraBits, unsigned extra) {
      bits_.Put(tLen_[code], tCode_[code]);
      if (extraBits > 0) bits_.Put(extraBits, extra);
    });
  }

  // Lengths up to 6 in three bits; 7 and more as 111, (length - 7) ones, a zero.
  void WritePtLengths(const uint8_t* lengths, unsigned count, unsigned width, int special) {
    unsigned n = count;
    while (n > 0 && lengths[n - 1] == 0) --n;
    bits_.Put(width, n);
    unsigned i = 0;
    while (i < n) {
      const unsigned k = lengths[i++];
      if (k <= 6) {
        bits_.Put(3, k);
      } else {
        bits_.Put(k - 3, (1u << (k - 3)) - 2);
      }
      if (static_cast<int>(i) == special) {
        while (i < 6 && lengths[i] == 0) ++i;
        bits_.Put(2, (i - lha::kSpecialIndex) & 3);
      }
    }
  }

  BitWriter& bits_;
  std::array<uint8_t, lha::kNC> cLen_{};
  std::array<uint16_t, lha::kNC> cCode_{};
  std::array<uint8_t, lha::kNT> tLen_{};
  std::array<uint16_t, lha::kNT> tCode_{};
  std::array<uint8_t, lha::kNP> pLen_{};
  std::array<uint16_t, lha::kNP> pCode_{};
};

}  // namespace

void LzhStreamWriter::WriteBlock(std::span<const LzhToken> tokens) {
  BlockWriter block(bits_);
  block.Write(tokens);
}

uint64_t LzhStreamWriter::BlockBits(std::span<const LzhToken> tokens) {
  BitWriter counter;
  BlockWriter block(counter);
  block.Write(tokens);
  return counter.BitsWritten();
}

}  // namespace archive
