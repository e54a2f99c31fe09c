#include "archive/huffman_lengths.h"

#include <algorithm>
#include <vector>

namespace archive {

void BuildCodeLengths(const uint32_t* frequencies, unsigned count, unsigned maxLength, uint8_t* lengths) {
  std::fill_n(lengths, count, 0);
  std::vector<unsigned> symbols;
  for (unsigned i = 0; i < count; ++i) {
    if (frequencies[i] > 0) symbols.push_back(i);
  }
  if (symbols.size() < 2) return;
  // Least frequent first; ties by symbol so the result is deterministic.
  std::sort(symbols.begin(), symbols.end(), [&](unsigned a, unsigned b) {
    return frequencies[a] != frequencies[b] ? frequencies[a] < frequencies[b] : a < b;
  });

  // Two-queue Huffman construction: leaves in frequency order, and the
  // merged nodes, which come out in non-decreasing weight order.
  const size_t leaves = symbols.size();
  std::vector<uint64_t> weight(2 * leaves - 1);
  std::vector<size_t> parent(2 * leaves - 1, 0);
  for (size_t i = 0; i < leaves; ++i) weight[i] = frequencies[symbols[i]];
  size_t nextLeaf = 0;
  size_t nextNode = leaves;
  auto takeSmallest = [&](size_t made) {
    if (nextLeaf < leaves && (nextNode >= made || weight[nextLeaf] <= weight[nextNode])) return nextLeaf++;
    return nextNode++;
  };
  for (size_t made = leaves; made < 2 * leaves - 1; ++made) {
    const size_t a = takeSmallest(made);
    const size_t b = takeSmallest(made);
    weight[made] = weight[a] + weight[b];
    parent[a] = parent[b] = made;
  }
  // Depths from the root (the last node) down.
  std::vector<unsigned> depth(2 * leaves - 1, 0);
  for (size_t i = 2 * leaves - 1; i-- > 0;) {
    if (i != 2 * leaves - 2) depth[i] = depth[parent[i]] + 1;
  }

  // Count the leaves per length, folding lengths above the limit into it,
  // then restore the Kraft sum by moving leaves down from shorter lengths.
  std::vector<unsigned> perLength(maxLength + 1, 0);
  for (size_t i = 0; i < leaves; ++i) ++perLength[std::min<unsigned>(depth[i], maxLength)];
  uint64_t space = 0;
  for (unsigned len = 1; len <= maxLength; ++len) space += uint64_t{perLength[len]} << (maxLength - len);
  const uint64_t full = uint64_t{1} << maxLength;
  while (space > full) {
    --perLength[maxLength];
    for (unsigned len = maxLength - 1; len > 0; --len) {
      if (perLength[len] != 0) {
        --perLength[len];
        perLength[len + 1] += 2;
        break;
      }
    }
    --space;
  }
  // The least frequent symbols take the longest codes.
  size_t next = 0;
  for (unsigned len = maxLength; len > 0; --len) {
    for (unsigned k = 0; k < perLength[len]; ++k) lengths[symbols[next++]] = static_cast<uint8_t>(len);
  }
}

void MakeCanonicalCodes(const uint8_t* lengths, unsigned count, uint16_t* codes) {
  unsigned perLength[17] = {};
  for (unsigned i = 0; i < count; ++i) ++perLength[lengths[i]];
  perLength[0] = 0;
  unsigned next[17] = {};
  unsigned code = 0;
  for (unsigned len = 1; len <= 16; ++len) {
    next[len] = code;
    code = (code + perLength[len]) << 1;
  }
  for (unsigned i = 0; i < count; ++i) codes[i] = lengths[i] ? static_cast<uint16_t>(next[lengths[i]]++) : 0;
}

}  // namespace archive
