// What the archive reader asks of its sink, entry by entry, and the result
// code each failing call of the sink becomes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/lha_encoder.h"
#include "platform/byte_source.h"
#include "support/scripted_archive_sink.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Calls = std::vector<std::string>;
using archive::ArchiveError;
using archive::LhaMethod;

Bytes Entry(size_t size, LhaMethod method) {
  Bytes data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 31 + i / 97);
  Bytes out = archive::EncodeLhaArchive(data, {"entry.bin", 0, method});
  out.pop_back();  // the end byte
  return out;
}

// Two entries, 20000 bytes compressed then 300 stored, and the end byte.
Bytes TwoEntries() {
  Bytes out = Entry(20000, LhaMethod::kLh5);
  const Bytes second = Entry(300, LhaMethod::kLh0);
  out.insert(out.end(), second.begin(), second.end());
  out.push_back(0);
  return out;
}

// The first entry with its CRC wrong (and the header checksum made to match).
Bytes WrongCrc() {
  Bytes out = TwoEntries();
  const size_t h = out[0];
  out[2 + h - 5] ^= 1;
  ++out[1];
  return out;
}

struct SinkCase {
  const char* name;
  std::function<Bytes()> archive;
  const char* failing;  // the sink call that answers false
  ArchiveError result;
  Calls calls;
};

const SinkCase kCases[] = {
    {"EachEntryIsBegunWrittenEndedAndStamped",
     TwoEntries,
     "",
     ArchiveError::kOk,
     {"BeginEntry", "Write 20000", "EndEntry", "StampEntry", "BeginEntry", "Write 300", "EndEntry", "StampEntry"}},
    {"AnEntryThatCannotBeBegunStopsAndAborts",
     TwoEntries,
     "BeginEntry",
     ArchiveError::kOutputCannotCreate,
     {"BeginEntry", "Abort"}},
    {"AFailedWriteIsEndedButNotStamped",
     TwoEntries,
     "Write",
     ArchiveError::kOutputWriteFailed,
     {"BeginEntry", "Write 20000", "EndEntry"}},
    {"AFailedEndIsAWriteFailure",
     TwoEntries,
     "EndEntry",
     ArchiveError::kOutputWriteFailed,
     {"BeginEntry", "Write 20000", "EndEntry"}},
    {"AFailedStamp",
     TwoEntries,
     "StampEntry",
     ArchiveError::kOutputCannotStamp,
     {"BeginEntry", "Write 20000", "EndEntry", "StampEntry"}},
    {"AnEntryThatFailsToExpandIsEndedButNotStamped",
     WrongCrc,
     "",
     ArchiveError::kOutputChecksumMismatch,
     {"BeginEntry", "Write 20000", "EndEntry"}},
};

class ArchiveSinkCalls : public testing::TestWithParam<SinkCase> {};

TEST_P(ArchiveSinkCalls, AreMadeInOrderAndAnsweredWithTheirCode) {
  const SinkCase& c = GetParam();
  archive::ArchiveReader reader;
  ASSERT_TRUE(reader.AllocBuffers());
  const Bytes archived = c.archive();
  platform::SpanByteSource source(archived);
  testsupport::ScriptedArchiveSink sink(c.failing);
  EXPECT_EQ(reader.Extract(source, sink), c.result);
  EXPECT_EQ(sink.Calls(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveSinkCalls, testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A progress callback that starts another extraction on the same reader gets
// it refused; the running one goes on undisturbed.
TEST(ArchiveProgress, AnExtractionStartedFromTheCallbackIsRefused) {
  archive::ArchiveReader reader;
  ASSERT_TRUE(reader.AllocBuffers());
  const Bytes archived = TwoEntries();
  platform::SpanByteSource source(archived);
  testsupport::ScriptedArchiveSink sink;
  std::vector<ArchiveError> nested;
  EXPECT_EQ(reader.Extract(source, sink,
                           [&](uint64_t) {
                             platform::SpanByteSource again(archived);
                             testsupport::ScriptedArchiveSink other;
                             nested.push_back(reader.Extract(again, other));
                           }),
            ArchiveError::kOk);
  EXPECT_EQ(nested, (std::vector<ArchiveError>(4, ArchiveError::kArchiveOutOfMemory)));
  EXPECT_EQ(sink.Calls().size(), 8u);
}

}  // namespace
