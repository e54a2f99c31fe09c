#include "archive/lha_encoder.h"

#include <algorithm>
#include <array>
#include <span>

#include "archive/crc16.h"
#include "archive/lha_entry_writer.h"
#include "archive/lha_format.h"
#include "archive/lzh_block_writer.h"
#include "archive/match_finder.h"

namespace archive {
namespace {

// Codes are gathered in runs of kBlockCodes and each run is cut into
// blocks (each with its own code tables) where that is cheaper, down to
// kMinBlockCodes: small blocks follow changing data, large ones spread the
// cost of the tables.
constexpr size_t kBlockCodes = 32768;
constexpr size_t kMinBlockCodes = 1024;
// A three-byte copy this far back mostly costs more than three literals.
constexpr unsigned kTooFarForMinimum = 256;

// The cheapest way to send these codes as blocks: whole, or each half sent
// its own cheapest way. Answers the bits and records the cut points.
uint64_t PlanBlocks(std::span<const LzhToken> tokens, size_t offset, std::vector<size_t>& cuts) {
  const uint64_t whole = LzhStreamWriter::BlockBits(tokens);
  if (tokens.size() < 2 * kMinBlockCodes) return whole;
  const size_t half = tokens.size() / 2;
  std::vector<size_t> splitCuts;
  uint64_t split = PlanBlocks(tokens.first(half), offset, splitCuts);
  splitCuts.push_back(offset + half);
  split += PlanBlocks(tokens.subspan(half), offset + half, splitCuts);
  if (split >= whole) return whole;
  cuts.insert(cuts.end(), splitCuts.begin(), splitCuts.end());
  return split;
}

void WriteBlocks(LzhStreamWriter& writer, std::span<const LzhToken> tokens) {
  std::vector<size_t> cuts;
  PlanBlocks(tokens, 0, cuts);
  cuts.push_back(tokens.size());
  size_t start = 0;
  for (size_t cut : cuts) {
    writer.WriteBlock(tokens.subspan(start, cut - start));
    start = cut;
  }
}

// LZSS with lazy matching: a match is deferred by one byte when the next
// position starts a longer one.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, unsigned dictionarySize) {
  std::vector<uint8_t> out;
  if (data.empty()) return out;
  LzhStreamWriter writer(out);
  MatchFinder finder(data.data(), data.size(), dictionarySize, lha::kMaxMatch);
  std::vector<LzhToken> tokens;
  tokens.reserve(kBlockCodes);
  auto emit = [&](LzhToken t) {
    tokens.push_back(t);
    if (tokens.size() == kBlockCodes) {
      WriteBlocks(writer, tokens);
      tokens.clear();
    }
  };
  auto find = [&](size_t position) {
    Match m = finder.FindAndInsert(position);
    if (m.length == lha::kMinMatch && m.distance > kTooFarForMinimum) m.length = 0;
    return m;
  };

  const size_t size = data.size();
  size_t position = 0;
  Match current = find(0);
  while (position < size) {
    if (current.length < lha::kMinMatch) {
      emit(LzhToken::Literal(data[position]));
      if (++position < size) current = find(position);
      continue;
    }
    if (current.length < lha::kMaxMatch && position + 1 < size) {
      const Match next = find(position + 1);
      if (next.length > current.length) {
        emit(LzhToken::Literal(data[position]));
        ++position;
        current = next;
        continue;
      }
      // position + 1 is recorded already; record the rest of the match.
      for (size_t p = position + 2; p < position + current.length; ++p) finder.Insert(p);
    } else {
      for (size_t p = position + 1; p < position + current.length; ++p) finder.Insert(p);
    }
    emit(LzhToken::Copy(current.length, current.distance));
    position += current.length;
    if (position < size) current = find(position);
  }
  if (!tokens.empty()) WriteBlocks(writer, tokens);
  writer.Finish();
  return out;
}

}  // namespace

std::vector<uint8_t> EncodeLhaArchive(const std::vector<uint8_t>& data, const LhaEntrySpec& entry) {
  LhaRawEntry raw;
  switch (entry.method) {
    case LhaMethod::kLh0:
      raw.method = "-lh0-";
      raw.body = data;
      break;
    case LhaMethod::kLh4:
      raw.method = "-lh4-";
      raw.body = Compress(data, lha::kDictionarySize / 2);
      break;
    case LhaMethod::kLh5:
      raw.method = "-lh5-";
      raw.body = Compress(data, lha::kDictionarySize);
      break;
  }
  raw.originalSize = static_cast<uint32_t>(data.size());
  raw.crc = UpdateCrc16(0, data.data(), data.size());
  raw.dosTime = entry.dosTime;
  raw.name = entry.name;
  std::vector<uint8_t> out = WriteLhaEntry(raw);
  out.push_back(0);  // end of the archive
  return out;
}

}  // namespace archive
