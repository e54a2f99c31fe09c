// Round trips through our LHA encoder and the archive reader, for every
// method and for the data shapes that stress the LZSS window, the 8192-byte
// blocks and the reader's large buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "archive/crc16.h"
#include "archive/extraction_driver.h"
#include "archive/huffman_lengths.h"
#include "archive/lha_encoder.h"
#include "archive/lha_format.h"
#include "platform/filesystem.h"
#include "support/scoped_temp_path.h"
#include "support/scripted_message_boxes.h"
#include "support/test_folder.h"
#include "platform/little_endian.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A small deterministic generator, so every run sees the same data.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed) {}
  uint32_t Next() {
    state_ = state_ * 1103515245u + 12345u;
    return state_ >> 8;
  }
  Bytes Take(size_t n) {
    Bytes out(n);
    for (uint8_t& b : out) b = static_cast<uint8_t>(Next());
    return out;
  }

 private:
  uint32_t state_;
};

Bytes Text(size_t n) {
  static const char* const kWords[] = {"label ", "paper ", "maker ", "A4 ", "sheet ", "12面 ", "宛名 ", "\r\n", "size=", "42 "};
  Random random(7);
  std::string s;
  while (s.size() < n) s += kWords[random.Next() % 10];
  s.resize(n);
  return Bytes(s.begin(), s.end());
}

// A random block repeated at distance 8191, so the best copies are 256 bytes
// long, 8191 bytes back.
Bytes CopiesAtDistance8191() {
  Bytes unit = Random(3).Take(8191);
  Bytes out;
  for (int i = 0; i < 4; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

// Short repeats everywhere, so copies keep crossing the 8192-byte blocks the
// reader expands in.
Bytes CopiesAcrossBlocks() {
  Random random(5);
  Bytes out;
  while (out.size() < 40000) {
    const size_t length = 3 + random.Next() % 250;
    const size_t distance = 1 + random.Next() % 300;
    if (out.size() < distance) {
      out.push_back(static_cast<uint8_t>(random.Next()));
      continue;
    }
    for (size_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
  }
  return out;
}

// Larger than the 0x163E00-byte buffers, compressed and expanded: half of it
// random, so the compressed data needs a refill too.
Bytes LargerThanBuffers() {
  Bytes out = Random(11).Take(1'700'000);
  const Bytes text = Text(100'000);
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

struct DataCase {
  const char* name;
  Bytes (*make)();
};

const DataCase kDataCases[] = {
    {"Empty", [] { return Bytes{}; }},
    {"OneByte", [] { return Bytes{0x41}; }},
    {"TwoBytes", [] { return Bytes{0x00, 0xFF}; }},
    {"AllZeros", [] { return Bytes(100'000, 0); }},
    {"Incompressible", [] { return Random(1).Take(50'000); }},
    {"Text", [] { return Text(60'000); }},
    {"CopiesAtDistance8191", CopiesAtDistance8191},
    {"CopiesAcrossBlocks", CopiesAcrossBlocks},
    {"ExactlyOneBlock", [] { return Text(8192); }},
    {"OneBlockAndOneByte", [] { return Text(8193); }},
    {"LargerThanBuffers", LargerThanBuffers},
};

struct MethodCase {
  const char* name;
  archive::LhaMethod method;
};

const MethodCase kMethods[] = {
    {"lh0", archive::LhaMethod::kLh0}, {"lh4", archive::LhaMethod::kLh4}, {"lh5", archive::LhaMethod::kLh5}};

class RoundTrip : public testing::TestWithParam<std::tuple<DataCase, MethodCase>> {
 protected:
  testsupport::TestFolder folder_;
  testsupport::ScopedTempPath tempPath_{folder_.Path()};
};

TEST_P(RoundTrip, ExpandsToTheInputWithoutMessagesOrWorkFiles) {
  const auto& [data, method] = GetParam();
  const Bytes input = data.make();
  testsupport::ScriptedMessageBoxes boxes;
  const Bytes archived = archive::EncodeLhaArchive(input, {"paper.qps", 0x5A6B7C8D, method.method});
  const std::optional<Bytes> expanded = archive::ExpandArchiveData(archived.data(), archived.size()).bytes;
  ASSERT_TRUE(expanded.has_value());
  EXPECT_TRUE(*expanded == input) << "sizes " << expanded->size() << " and " << input.size();
  EXPECT_TRUE(boxes.Calls().empty());
  EXPECT_TRUE(testsupport::ListFolder(folder_.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Archive, RoundTrip, testing::Combine(testing::ValuesIn(kDataCases), testing::ValuesIn(kMethods)),
                         [](const auto& param_info) {
                           return std::string(std::get<0>(param_info.param).name) + "_" + std::get<1>(param_info.param).name;
                         });

TEST(LhaEncoder, WritesALevelOneHeaderWithChecksumAndCrc) {
  const Bytes input = Text(5000);
  const Bytes archived = archive::EncodeLhaArchive(input, {"abc.qps", 0x11223344, archive::LhaMethod::kLh5});
  const size_t h = archived[0];
  ASSERT_EQ(h, 25u + 7);
  unsigned sum = 0;
  for (size_t i = 2; i < 2 + h; ++i) sum += archived[i];
  EXPECT_EQ(archived[1], sum & 0xFF);
  EXPECT_EQ(std::string(archived.begin() + 2, archived.begin() + 7), "-lh5-");
  const uint32_t compressed = platform::ReadU32LE(&archived[7]);
  EXPECT_EQ(compressed, archived.size() - (2 + h) - 1);
  EXPECT_EQ(platform::ReadU32LE(&archived[11]), input.size());
  EXPECT_EQ(platform::ReadU32LE(&archived[15]), 0x11223344u);
  EXPECT_EQ(archived[19], 0x20);
  EXPECT_EQ(archived[20], 1);
  EXPECT_EQ(archived[21], 7);
  EXPECT_EQ(std::string(archived.begin() + 22, archived.begin() + 29), "abc.qps");
  EXPECT_EQ(platform::ReadU16LE(&archived[2 + h - 5]), archive::UpdateCrc16(0, input.data(), input.size()));
  EXPECT_EQ(platform::ReadU16LE(&archived[2 + h - 2]), 0);  // no extended header
  EXPECT_EQ(archived.back(), 0);                        // end of the archive
}

TEST(LhaEncoder, CompressesRepetitiveDataAndStoresWithLh0) {
  const Bytes text = Text(60'000);
  const Bytes lh5 = archive::EncodeLhaArchive(text, {"t", 0, archive::LhaMethod::kLh5});
  const Bytes lh4 = archive::EncodeLhaArchive(text, {"t", 0, archive::LhaMethod::kLh4});
  const Bytes lh0 = archive::EncodeLhaArchive(text, {"t", 0, archive::LhaMethod::kLh0});
  EXPECT_LT(lh5.size(), text.size() / 3);
  EXPECT_LT(lh4.size(), text.size() / 3);
  EXPECT_EQ(lh0.size(), text.size() + 2 + 25 + 1 + 1);
  EXPECT_EQ(std::string(lh4.begin() + 2, lh4.begin() + 7), "-lh4-");
  // A copy 8191 bytes back is only in reach of the larger dictionary.
  const Bytes far = CopiesAtDistance8191();
  EXPECT_LT(archive::EncodeLhaArchive(far, {"f", 0, archive::LhaMethod::kLh5}).size(), far.size() / 2);
  EXPECT_GT(archive::EncodeLhaArchive(far, {"f", 0, archive::LhaMethod::kLh4}).size(), far.size());
}

TEST(LhaEncoder, CutsANameThatAOneByteHeaderSizeCannotHold) {
  std::string name(300, 'n');
  name[229] = '\x83';  // a lead byte at the cut is dropped with its trail byte
  name[230] = '\x5C';
  const Bytes archived = archive::EncodeLhaArchive({1, 2, 3}, {name, 0, archive::LhaMethod::kLh0});
  EXPECT_EQ(archived[21], 229);
  EXPECT_EQ(archived[0], 25 + 229);
}

// Frequencies that grow like the Fibonacci numbers give an optimal code
// deeper than 16 bits; the lengths must be cut to 16 and still form one
// complete code.
TEST(HuffmanLengths, LimitsLengthsTo16AndKeepsTheCodeComplete) {
  std::vector<uint32_t> freq(30);
  uint32_t a = 1, b = 1;
  for (uint32_t& f : freq) {
    f = a;
    const uint32_t c = a + b;
    a = b;
    b = c;
  }
  std::vector<uint8_t> lengths(freq.size());
  archive::BuildCodeLengths(freq.data(), static_cast<unsigned>(freq.size()), 16, lengths.data());
  uint64_t kraft = 0;
  for (uint8_t len : lengths) {
    ASSERT_GE(len, 1);
    ASSERT_LE(len, 16);
    kraft += uint64_t{1} << (16 - len);
  }
  EXPECT_EQ(kraft, uint64_t{1} << 16);
  // More frequent symbols never get longer codes.
  for (size_t i = 1; i < lengths.size(); ++i) EXPECT_LE(lengths[i], lengths[i - 1]);
}

TEST(HuffmanLengths, FewerThanTwoUsedSymbolsGetNoLengths) {
  const uint32_t one[4] = {0, 9, 0, 0};
  uint8_t lengths[4] = {7, 7, 7, 7};
  archive::BuildCodeLengths(one, 4, 16, lengths);
  EXPECT_EQ(std::vector<uint8_t>(lengths, lengths + 4), std::vector<uint8_t>(4, 0));
}

TEST(Crc16, MatchesTheLhaCheckValueAndTheBytewiseForm) {
  const std::string check = "123456789";
  EXPECT_EQ(archive::UpdateCrc16(0, reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xBB3D);
  // Split at every length, so the eight-byte path and the tail both count.
  const Bytes data = Random(9).Take(100);
  const uint16_t whole = archive::UpdateCrc16(0, data.data(), data.size());
  for (size_t cut = 0; cut <= data.size(); ++cut) {
    const uint16_t first = archive::UpdateCrc16(0, data.data(), cut);
    EXPECT_EQ(archive::UpdateCrc16(first, data.data() + cut, data.size() - cut), whole) << cut;
  }
}

}  // namespace
