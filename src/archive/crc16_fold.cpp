#include "archive/crc16_fold.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace archive {
namespace {

// x^n modulo the CRC's polynomial x^16 + x^15 + x^2 + 1, bit d for x^d.
constexpr uint64_t PowerModulo(unsigned n) {
  uint32_t r = 1;
  for (unsigned i = 0; i < n; ++i) {
    r <<= 1;
    if (r & 0x10000) r ^= 0x18005;
  }
  return r;
}

// A block loaded from memory holds its first byte's lowest bit, the
// stream's earliest and highest-degree bit, at bit 0: a 128-bit block's bit i
// stands for x^(127 - i), and each 64-bit half reads the same way. A
// constant is put in that order. The carry-less product of two such halves
// comes out one degree short, so each constant carries one x less.
constexpr uint64_t Reflected(uint64_t constant) {
  uint64_t out = 0;
  for (unsigned d = 0; d < 16; ++d) {
    if (constant >> d & 1) out |= uint64_t{1} << (63 - d);
  }
  return out;
}

// Folding a block forward by `distance` bits: its first half moves up by
// distance + 64 bits, its second by distance, modulo the polynomial.
constexpr uint64_t FirstHalfConstant(unsigned distance) { return Reflected(PowerModulo(distance + 64 - 1)); }
constexpr uint64_t SecondHalfConstant(unsigned distance) { return Reflected(PowerModulo(distance - 1)); }

}  // namespace

#if defined(__x86_64__) || defined(__i386__)

namespace {

__attribute__((target("sse2,pclmul"))) inline __m128i Fold(__m128i block, __m128i constants, __m128i onto) {
  const __m128i first = _mm_clmulepi64_si128(block, constants, 0x00);
  const __m128i second = _mm_clmulepi64_si128(block, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(first, second), onto);
}

__attribute__((target("sse2,pclmul"))) inline __m128i Load(const uint8_t* data, size_t block) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + block * kCrc16FoldBlock));
}

// Made by the compiler, like the CRC tables.
template <unsigned kDistance>
__attribute__((target("sse2,pclmul"))) inline __m128i Constants() {
  constexpr uint64_t first = FirstHalfConstant(kDistance);
  constexpr uint64_t second = SecondHalfConstant(kDistance);
  return _mm_set_epi64x(static_cast<long long>(second), static_cast<long long>(first));
}

__attribute__((target("sse2,pclmul"))) void FoldBlocks(uint16_t crc, const uint8_t* data, size_t blocks,
                                                      uint8_t* folded) {
  // The CRC so far is the same as those bits added to the first two bytes.
  __m128i lanes[4] = {_mm_xor_si128(Load(data, 0), _mm_cvtsi32_si128(crc)), Load(data, 1), Load(data, 2),
                      Load(data, 3)};
  size_t next = 4;
  // Four blocks at once, each folded onto the one four blocks later, so the
  // multiplies of one step do not wait for each other.
  const __m128i byFour = Constants<4 * 128>();
  for (; next + 4 <= blocks; next += 4) {
    for (size_t lane = 0; lane < 4; ++lane) lanes[lane] = Fold(lanes[lane], byFour, Load(data, next + lane));
  }
  const __m128i byOne = Constants<128>();
  __m128i block = Fold(Fold(Fold(lanes[0], byOne, lanes[1]), byOne, lanes[2]), byOne, lanes[3]);
  for (; next < blocks; ++next) block = Fold(block, byOne, Load(data, next));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(folded), block);
}

}  // namespace

bool FoldCrc16Blocks(uint16_t crc, const uint8_t* data, size_t blocks, uint8_t* folded) {
  static const bool available = __builtin_cpu_supports("pclmul");
  if (!available) return false;
  FoldBlocks(crc, data, blocks, folded);
  return true;
}

#else

bool FoldCrc16Blocks(uint16_t, const uint8_t*, size_t, uint8_t*) { return false; }

#endif

}  // namespace archive
