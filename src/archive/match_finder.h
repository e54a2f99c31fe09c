#pragma once
// Longest-match search for our LZSS encoder: hash chains over three-byte
// prefixes, limited to a dictionary size and a chain depth.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace archive {

struct Match {
  unsigned length = 0;    // 0 when none of at least the minimum length
  unsigned distance = 0;  // 1 = the previous byte
};

class MatchFinder {
 public:
  MatchFinder(const uint8_t* data, size_t size, unsigned maxDistance, unsigned maxLength);

  // The longest earlier match at position (preferring the nearest among
  // equals); then records the position.
  Match FindAndInsert(size_t position);
  // Records a position that is stepped over inside a match.
  void Insert(size_t position);

 private:
  static constexpr unsigned kHashBits = 15;
  static constexpr unsigned kChainBits = 14;  // ring above the largest dictionary
  static constexpr unsigned kMaxChain = 256;

  unsigned Hash(size_t position) const;

  const uint8_t* data_;
  size_t size_;
  unsigned maxDistance_;
  unsigned maxLength_;
  std::vector<uint32_t> head_;   // position + 1 of the newest entry, 0 = none
  std::vector<uint32_t> chain_;  // per position (mod ring): the previous one, + 1
};

}  // namespace archive
