#include "archive/match_finder.h"

#include <algorithm>

#include "archive/lha_format.h"

namespace archive {

MatchFinder::MatchFinder(const uint8_t* data, size_t size, unsigned maxDistance, unsigned maxLength)
    : data_(data),
      size_(size),
      maxDistance_(std::min(maxDistance, (1u << kChainBits) - 1)),
      maxLength_(maxLength),
      head_(size_t{1} << kHashBits, 0),
      chain_(size_t{1} << kChainBits, 0) {}

unsigned MatchFinder::Hash(size_t p) const {
  const uint32_t v = uint32_t{data_[p]} << 16 | uint32_t{data_[p + 1]} << 8 | data_[p + 2];
  return (v * 2654435761u) >> (32 - kHashBits);
}

void MatchFinder::Insert(size_t position) {
  if (position + lha::kMinMatch > size_) return;
  const unsigned h = Hash(position);
  chain_[position & ((1u << kChainBits) - 1)] = head_[h];
  head_[h] = static_cast<uint32_t>(position + 1);
}

Match MatchFinder::FindAndInsert(size_t position) {
  Match best;
  if (position + lha::kMinMatch > size_) return best;
  const unsigned limit = static_cast<unsigned>(std::min<size_t>(maxLength_, size_ - position));
  const uint8_t* here = data_ + position;
  unsigned bestLength = lha::kMinMatch - 1;
  uint32_t candidate = head_[Hash(position)];
  for (unsigned steps = 0; candidate != 0 && steps < kMaxChain; ++steps) {
    const size_t earlier = candidate - 1;
    const size_t distance = position - earlier;
    if (distance > maxDistance_) break;
    const uint8_t* there = data_ + earlier;
    if (there[bestLength] == here[bestLength] && there[0] == here[0]) {
      unsigned length = 0;
      while (length < limit && there[length] == here[length]) ++length;
      if (length > bestLength) {
        bestLength = length;
        best = {length, static_cast<unsigned>(distance)};
        if (length == limit) break;
      }
    }
    candidate = chain_[earlier & ((1u << kChainBits) - 1)];
  }
  Insert(position);
  return best;
}

}  // namespace archive
