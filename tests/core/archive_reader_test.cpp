// The archive reader on valid, damaged and hostile archives: result codes,
// what is left in the output file, time stamps, progress, what the reader
// asks of its sink, and the -lh5- decoder on exact code sequences and on
// code tables that LHA decoders have been attacked with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/bit_writer.h"
#include "archive/crc16.h"
#include "archive/lha_encoder.h"
#include "archive/lha_entry_writer.h"
#include "archive/lzh_block_writer.h"
#include "archive/process_archive_reader.h"
#include "platform/file_time.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/byte_source.h"
#include "platform/posix/native_path.h"
#include "platform/process_slots.h"
#include "support/memory_archive_sink.h"
#include "support/test_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using archive::LhaMethod;

Bytes Pattern(size_t n) {
  Bytes out(n);
  uint32_t state = 99;
  for (size_t i = 0; i < n; ++i) {
    state = state * 1103515245u + 12345u;
    out[i] = (i % 3 == 0) ? static_cast<uint8_t>(state >> 16) : static_cast<uint8_t>('a' + i % 7);
  }
  return out;
}

uint16_t Crc(const Bytes& data) { return archive::UpdateCrc16(0, data.data(), data.size()); }

// Our encoder's archive without its end byte, so entries can be chained.
Bytes Entry(const Bytes& data, LhaMethod method) {
  Bytes out = archive::EncodeLhaArchive(data, {"entry.bin", 0, method});
  out.pop_back();
  return out;
}

// The compressed bytes our encoder makes for this data.
Bytes Compressed(const Bytes& data) {
  const Bytes archived = archive::EncodeLhaArchive(data, {"", 0, LhaMethod::kLh5});
  return Bytes(archived.begin() + 2 + archived[0], archived.end() - 1);
}

Bytes WithEnd(Bytes entry) {
  entry.push_back(0);
  return entry;
}

// An -lh5- entry around a hand-written bit stream.
Bytes Lh5Archive(const std::function<void(archive::BitWriter&)>& write, uint32_t originalSize, uint16_t crc = 0) {
  archive::LhaRawEntry raw;
  archive::BitWriter bits(raw.body);
  write(bits);
  bits.Flush();
  raw.originalSize = originalSize;
  raw.crc = crc;
  return WithEnd(archive::WriteLhaEntry(raw));
}

// The -lh5- stream for exact codes, and the bytes they stand for, expanded
// by the plain rule (history starts as 8192 spaces).
struct CodedStream {
  Bytes body;
  Bytes expected;
};

CodedStream Code(const std::vector<std::vector<archive::LzhToken>>& blocks) {
  CodedStream s;
  archive::LzhStreamWriter writer(s.body);
  Bytes history(8192, ' ');
  for (const auto& block : blocks) {
    writer.WriteBlock(block);
    for (const archive::LzhToken& t : block) {
      if (t.code < 256) {
        history.push_back(static_cast<uint8_t>(t.code));
        continue;
      }
      for (unsigned i = 0; i < t.code - 253u; ++i) history.push_back(history[history.size() - t.position - 1]);
    }
  }
  writer.Finish();
  s.expected.assign(history.begin() + 8192, history.end());
  return s;
}

Bytes Lh5ArchiveOf(const CodedStream& s) {
  archive::LhaRawEntry raw;
  raw.body = s.body;
  raw.originalSize = static_cast<uint32_t>(s.expected.size());
  raw.crc = Crc(s.expected);
  return WithEnd(archive::WriteLhaEntry(raw));
}

class ArchiveReader : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(archive::AllocArchiveBuffers()); }
  void TearDown() override {
    archive::FreeArchiveBuffers();
    archive::SetMaxOriginalSize(archive::kDefaultMaxOriginalSize);
  }
  archive::ArchiveError Extract(const Bytes& bytes, const std::string& outputName = "out.bin") {
    testsupport::WriteFileBytes(ArchivePath(), bytes);
    return archive::ExtractArchive(folder_.Path(), outputName, ArchivePath());
  }
  std::string ArchivePath() const { return folder_ / "in.lzh"; }
  std::string OutputPath() const { return folder_ / "out.bin"; }
  Bytes Output() const { return testsupport::ReadFileBytes(OutputPath()); }

  testsupport::TestFolder folder_;
};

// ---- valid archives ----

TEST_F(ArchiveReader, AnArchiveThatStartsWithZeroSucceedsWithoutOutput) {
  EXPECT_EQ(Extract({0}), archive::ArchiveError::kOk);
  EXPECT_FALSE(testsupport::FileExists(OutputPath()));
  EXPECT_EQ(Extract({}), archive::ArchiveError::kOk);  // an empty file ends at once too
  EXPECT_FALSE(testsupport::FileExists(OutputPath()));
}

TEST_F(ArchiveReader, AnEmptyEntryCreatesAnEmptyFile) {
  EXPECT_EQ(Extract(archive::EncodeLhaArchive({}, {"e", 0, LhaMethod::kLh5})), archive::ArchiveError::kOk);
  EXPECT_TRUE(testsupport::FileExists(OutputPath()));
  EXPECT_TRUE(Output().empty());
}

Bytes Concatenated(const std::vector<Bytes>& entries) {
  Bytes out;
  for (const Bytes& e : entries) out.insert(out.end(), e.begin(), e.end());
  return WithEnd(out);
}

TEST_F(ArchiveReader, TheLastOfSeveralEntriesIsWhatRemains) {
  // A compressed entry before a stored one and the other way round: each
  // next header must be found right after the entry's data.
  const Bytes first = Pattern(20000);
  const Bytes second(300, 'z');
  EXPECT_EQ(Extract(Concatenated({Entry(first, LhaMethod::kLh5), Entry(second, LhaMethod::kLh0)})), archive::ArchiveError::kOk);
  EXPECT_EQ(Output(), second);
  EXPECT_EQ(Extract(Concatenated({Entry(second, LhaMethod::kLh0), Entry(first, LhaMethod::kLh4)})), archive::ArchiveError::kOk);
  EXPECT_EQ(Output(), first);
}

TEST_F(ArchiveReader, AnArchiveWithoutItsEndByteStillEnds) {
  const Bytes data = Pattern(1000);
  EXPECT_EQ(Extract(Entry(data, LhaMethod::kLh5)), archive::ArchiveError::kOk);
  EXPECT_EQ(Output(), data);
}

TEST_F(ArchiveReader, TheOutputNameLosesItsOwnFolder) {
  const Bytes data = Pattern(100);
  EXPECT_EQ(Extract(archive::EncodeLhaArchive(data, {"x", 0, LhaMethod::kLh0}), "C:\\elsewhere\\deep\\named.qps"),
            archive::ArchiveError::kOk);
  EXPECT_EQ(testsupport::ReadFileBytes(folder_ / "named.qps"), data);
  EXPECT_EQ(testsupport::ListFolder(folder_.Path()), (std::vector<std::string>{"in.lzh", "named.qps"}));
}

TEST_F(ArchiveReader, TheOutputTakesTheArchivesLastWriteTime) {
  testsupport::WriteFileBytes(ArchivePath(), archive::EncodeLhaArchive(Pattern(10), {"x", 0, LhaMethod::kLh5}));
  platform::SystemTime when;
  when.year = 2003;
  when.month = 7;
  when.day = 14;
  when.hour = 9;
  when.minute = 30;
  when.second = 12;
  platform::FileTime stamp = 0;
  ASSERT_TRUE(platform::SystemTimeToFileTime(when, stamp));
  ASSERT_TRUE(platform::SetFileTimes(ArchivePath(), {stamp, stamp, stamp}));
  ASSERT_EQ(archive::ExtractArchive(folder_.Path(), "out.bin", ArchivePath()), archive::ArchiveError::kOk);
  const platform::Expected<platform::FileTimes> times = platform::GetFileTimes(OutputPath());
  ASSERT_TRUE(times);
  EXPECT_EQ(times->lastWrite, stamp);
  EXPECT_EQ(times->lastAccess, stamp);
}

TEST_F(ArchiveReader, ThroughHeldFilesTheLastEntryRemainsWithTheArchivesTime) {
  // A long entry, then a short one: the output held open is cut for each.
  const Bytes first = Pattern(20000);
  const Bytes second(300, 'z');
  testsupport::WriteFileBytes(ArchivePath(), Concatenated({Entry(first, LhaMethod::kLh5), Entry(second, LhaMethod::kLh0)}));
  platform::SystemTime when;
  when.year = 2011;
  when.month = 2;
  when.day = 3;
  when.hour = 4;
  when.minute = 5;
  when.second = 6;
  platform::FileTime stamp = 0;
  ASSERT_TRUE(platform::SystemTimeToFileTime(when, stamp));
  ASSERT_TRUE(platform::SetFileTimes(ArchivePath(), {stamp, stamp, stamp}));

  platform::File archiveFile;
  ASSERT_TRUE(archiveFile.Open(ArchivePath(), platform::OpenMode::kRead));
  ASSERT_TRUE(archiveFile.Seek(7));  // wherever the caller left it, the archive is read from its start
  platform::File output;
  ASSERT_TRUE(output.Open(OutputPath(), platform::OpenMode::kCreate));
  ASSERT_EQ(archive::ExtractArchive(archiveFile, output), archive::ArchiveError::kOk);
  ASSERT_TRUE(archiveFile.IsOpen());
  ASSERT_TRUE(output.IsOpen());
  EXPECT_EQ(output.Times()->lastWrite, stamp);
  ASSERT_TRUE(output.Close());
  EXPECT_EQ(Output(), second);
}

TEST_F(ArchiveReader, TellsItsProgressAfterEveryBlock) {
  // Two entries: the count runs on over the whole archive.
  testsupport::WriteFileBytes(ArchivePath(), Concatenated({Entry(Pattern(3 * 8192 + 1), LhaMethod::kLh5),
                                                           Entry(Pattern(100), LhaMethod::kLh0)}));
  std::vector<uint64_t> told;
  EXPECT_EQ(archive::ExtractArchive(folder_.Path(), "out.bin", ArchivePath(), [&](uint64_t n) { told.push_back(n); }),
            archive::ArchiveError::kOk);
  EXPECT_EQ(told, (std::vector<uint64_t>{8192, 16384, 24576, 24577, 24677}));
}

TEST_F(ArchiveReader, StepsOverAChainOfExtendedHeaders) {
  const Bytes data = Pattern(5000);
  archive::LhaRawEntry raw;
  raw.body = Compressed(data);
  raw.originalSize = static_cast<uint32_t>(data.size());
  raw.crc = Crc(data);
  raw.extendedHeaders = {{0x01, 'n', 'a', 'm', 'e'}, {}, {0x40, 0x20, 0x00}};  // one holds no type byte
  EXPECT_EQ(Extract(WithEnd(archive::WriteLhaEntry(raw))), archive::ArchiveError::kOk);
  EXPECT_EQ(Output(), data);
}

struct FixtureCase {
  const char* archive;
  const char* contents;
};

class JlhaArchive : public ArchiveReader, public testing::WithParamInterface<FixtureCase> {};

TEST_P(JlhaArchive, ExpandsToTheFileItWasMadeFrom) {
  const char* root = std::getenv("PAPERHELPER_TEST_DATA");
  if (root == nullptr) GTEST_SKIP() << "PAPERHELPER_TEST_DATA is not set";
  const std::string folder = platform::posix::FromNativePath(std::string(root) + "/archive/");
  const Bytes archived = testsupport::ReadFileBytes(folder + GetParam().archive);
  EXPECT_EQ(Extract(archived), archive::ArchiveError::kOk);
  EXPECT_EQ(Output(), testsupport::ReadFileBytes(folder + GetParam().contents));
}

INSTANTIATE_TEST_SUITE_P(Archive, JlhaArchive,
                         testing::Values(FixtureCase{"jlha_lh5_text.lzh", "text.txt"},
                                         FixtureCase{"jlha_lh0_text.lzh", "text.txt"},
                                         FixtureCase{"jlha_lh5_mixed.lzh", "mixed.bin"}));

// ---- the decoder on exact code sequences ----

std::vector<archive::LzhToken> Literals(const std::string& text) {
  std::vector<archive::LzhToken> out;
  for (char c : text) out.push_back(archive::LzhToken::Literal(static_cast<uint8_t>(c)));
  return out;
}

std::vector<archive::LzhToken> operator+(std::vector<archive::LzhToken> a, const std::vector<archive::LzhToken>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

using archive::LzhToken;

struct StreamCase {
  const char* name;
  std::vector<std::vector<LzhToken>> blocks;
};

std::vector<LzhToken> ManyLiterals(size_t n) {
  std::vector<LzhToken> out;
  for (size_t i = 0; i < n; ++i) out.push_back(LzhToken::Literal(static_cast<uint8_t>(i * 7 + i / 251)));
  return out;
}

// Symbol counts that grow like the Fibonacci numbers make codes of up to
// 16 bits, past the one-step lookup.
std::vector<LzhToken> SkewedLiterals() {
  std::vector<LzhToken> out;
  unsigned a = 1, b = 1;
  for (unsigned symbol = 0; symbol < 22; ++symbol) {
    for (unsigned i = 0; i < a && out.size() < 60000; ++i) out.push_back(LzhToken::Literal(static_cast<uint8_t>('A' + symbol)));
    const unsigned c = a + b;
    a = b;
    b = c;
  }
  return out;
}

const StreamCase kStreams[] = {
    {"CodesUpTo16Bits", {SkewedLiterals()}},
    // Position code 0 is distance 1, code 1 distance 2, code j the next
    // j - 1 bits plus 2^(j-1), plus 1.
    {"Distances", {Literals("abcdefghijklmnopqrstuvwxyz0123456789") +
                   std::vector<LzhToken>{LzhToken::Copy(3, 1), LzhToken::Copy(4, 2), LzhToken::Copy(5, 3),
                                         LzhToken::Copy(3, 4), LzhToken::Copy(6, 5), LzhToken::Copy(3, 8),
                                         LzhToken::Copy(3, 9), LzhToken::Copy(256, 17), LzhToken::Copy(10, 33)}}},
    {"CopyFromBeforeTheStartGivesSpaces", {Literals("ab") + std::vector<LzhToken>{LzhToken::Copy(9, 5)}}},
    {"LongestCopyFromTheFarEnd", {ManyLiterals(8192) + std::vector<LzhToken>{LzhToken::Copy(256, 8192), LzhToken::Copy(256, 8191)}}},
    {"CopiesRunAcrossOutputBlocks",
     {ManyLiterals(8100) + std::vector<LzhToken>{LzhToken::Copy(256, 1000), LzhToken::Copy(256, 3), LzhToken::Copy(200, 8000)}}},
    {"SeveralCodeBlocks", {Literals("first block "), Literals("second") + std::vector<LzhToken>{LzhToken::Copy(12, 18)},
                           std::vector<LzhToken>{LzhToken::Copy(20, 7)}}},
};

class CodedStreams : public ArchiveReader, public testing::WithParamInterface<StreamCase> {};

TEST_P(CodedStreams, ExpandAsThePlainRuleSays) {
  const CodedStream stream = Code(GetParam().blocks);
  EXPECT_EQ(Extract(Lh5ArchiveOf(stream)), archive::ArchiveError::kOk);
  EXPECT_EQ(Output(), stream.expected);
}

INSTANTIATE_TEST_SUITE_P(Archive, CodedStreams, testing::ValuesIn(kStreams),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ArchiveReader, EveryEntryStartsWithAWindowOfSpaces) {
  // The first entry fills the window; the second copies from before its own
  // start and must see spaces, not the first entry's bytes.
  const CodedStream second = Code({std::vector<LzhToken>{LzhToken::Copy(10, 5000)}});
  ASSERT_EQ(second.expected, Bytes(10, ' '));
  Bytes both = Entry(Pattern(9000), LhaMethod::kLh5);
  const Bytes tail = Lh5ArchiveOf(second);
  both.insert(both.end(), tail.begin(), tail.end());
  EXPECT_EQ(Extract(both), archive::ArchiveError::kOk);
  EXPECT_EQ(Output(), second.expected);
}

// A block whose character and position codes are each a single symbol: the
// codes take no bits at all.
void SingleSymbolBlock(archive::BitWriter& w, unsigned codes, unsigned character, unsigned position) {
  w.Put(16, codes);
  w.Put(5, 0);
  w.Put(5, 0);
  w.Put(9, 0);
  w.Put(9, character);
  w.Put(4, 0);
  w.Put(4, position);
}

TEST_F(ArchiveReader, SingleSymbolCodesTakeNoBits) {
  const Bytes q(10, 'Q');
  EXPECT_EQ(Extract(Lh5Archive([](archive::BitWriter& w) { SingleSymbolBlock(w, 10, 'Q', 0); }, 10, Crc(q))),
            archive::ArchiveError::kOk);
  EXPECT_EQ(Output(), q);
}

TEST_F(ArchiveReader, AOneByteLh5EntryExpands) {
  EXPECT_EQ(Extract(archive::EncodeLhaArchive({0x7F}, {"b", 0, LhaMethod::kLh5})), archive::ArchiveError::kOk);
  EXPECT_EQ(Output(), Bytes{0x7F});
}

// ---- failures ----

Bytes Valid() { return archive::EncodeLhaArchive(Pattern(3000), {"v.bin", 0, LhaMethod::kLh5}); }
Bytes ValidStored() { return archive::EncodeLhaArchive(Pattern(3000), {"v.bin", 0, LhaMethod::kLh0}); }

Bytes WithMethod(const char (&method)[6]) {
  archive::LhaRawEntry raw;
  raw.method.assign(method, 5);
  raw.body = Bytes(10, 1);
  raw.originalSize = 10;
  return WithEnd(archive::WriteLhaEntry(raw));
}

// A header whose size byte says n, with a correct checksum.
Bytes ShortHeader(size_t n) {
  Bytes out = {static_cast<uint8_t>(n), 0};
  const std::string method = "-lh0-";
  for (size_t i = 0; i < n; ++i) out.push_back(i < method.size() ? static_cast<uint8_t>(method[i]) : 0);
  unsigned sum = 0;
  for (size_t i = 2; i < out.size(); ++i) sum += out[i];
  out[1] = static_cast<uint8_t>(sum);
  out.push_back(0);
  return out;
}

Bytes WithExtended(std::vector<Bytes> headers, std::optional<uint32_t> compressedSize) {
  const Bytes data = Pattern(500);
  archive::LhaRawEntry raw;
  raw.method = "-lh0-";
  raw.body = data;
  raw.originalSize = static_cast<uint32_t>(data.size());
  raw.crc = Crc(data);
  raw.extendedHeaders = std::move(headers);
  raw.compressedSizeOverride = compressedSize;
  return WithEnd(archive::WriteLhaEntry(raw));
}

// The entry's own first extended-header size field set to a value.
Bytes FirstExtendedSize(uint16_t size) {
  Bytes out = WithExtended({}, std::nullopt);
  const size_t h = out[0];
  out[2 + h - 2] = static_cast<uint8_t>(size);
  out[2 + h - 1] = static_cast<uint8_t>(size >> 8);
  unsigned sum = 0;
  for (size_t i = 2; i < 2 + h; ++i) sum += out[i];
  out[1] = static_cast<uint8_t>(sum);
  return out;
}

Bytes Cut(Bytes bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

uint32_t HeaderEnd(const Bytes& archive) { return 2u + archive[0]; }

struct FailureCase {
  const char* name;
  std::function<Bytes()> make;
  archive::ArchiveError result;
  bool outputCreated;
};

const FailureCase kFailures[] = {
    {"ChecksumOffByOne", [] { Bytes a = Valid(); ++a[1]; return a; }, archive::ArchiveError::kArchiveHeaderChecksum, false},
    {"MethodLh1", [] { return WithMethod("-lh1-"); }, archive::ArchiveError::kArchiveUnknownMethod, true},
    {"MethodLh6", [] { return WithMethod("-lh6-"); }, archive::ArchiveError::kArchiveUnknownMethod, true},
    {"MethodLzs", [] { return WithMethod("-lzs-"); }, archive::ArchiveError::kArchiveUnknownMethod, true},
    {"MethodZeroLetter", [] { return WithMethod("-lh\0-"); }, archive::ArchiveError::kArchiveUnknownMethod, true},
    {"MethodTemplate", [] { return WithMethod("-lh5!"); }, archive::ArchiveError::kArchiveUnknownMethod, true},
    {"HeaderSmallerThanItsFixedPart", [] { return ShortHeader(24); }, archive::ArchiveError::kArchiveHeaderBroken, false},
    {"HeaderOfThreeBytes", [] { return ShortHeader(3); }, archive::ArchiveError::kArchiveHeaderBroken, false},
    {"ExtendedSizeOne", [] { return FirstExtendedSize(1); }, archive::ArchiveError::kArchiveHeaderBroken, true},
    {"ExtendedSizeBeyondTheEntry", [] { return FirstExtendedSize(600); }, archive::ArchiveError::kArchiveHeaderBroken, true},
    {"PackedSizeSmallerThanExtendedHeaders",
     [] { return WithExtended({Bytes(10, 1), Bytes(10, 2)}, 20); }, archive::ArchiveError::kArchiveHeaderBroken, true},
    {"CutInsideTheHeader", [] { return Cut(Valid(), 12); }, archive::ArchiveError::kArchiveShortRead, false},
    {"CutAfterTheSizeByte", [] { return Cut(Valid(), 1); }, archive::ArchiveError::kArchiveShortRead, false},
    {"CutInsideExtendedHeaders",
     [] { const Bytes a = WithExtended({Bytes(40, 1)}, std::nullopt); return Cut(a, HeaderEnd(a) + 20); },
     archive::ArchiveError::kArchiveShortRead, true},
    {"CutInsideStoredData", [] { const Bytes a = ValidStored(); return Cut(a, a.size() - 100); },
     archive::ArchiveError::kArchiveShortRead, true},
    // Past the cut the bit input gives zeros: a new block of no codes, or
    // wrong bytes that the CRC catches.
    {"CutInsideCompressedData", [] { const Bytes a = Valid(); return Cut(a, a.size() - 40); },
     archive::ArchiveError::kArchiveBadTable, true},
    {"CutInTheLastCompressedByte", [] { const Bytes a = Valid(); return Cut(a, a.size() - 2); },
     archive::ArchiveError::kOutputChecksumMismatch, true},
    {"WrongCrc", [] { Bytes a = Valid(); const size_t h = a[0]; a[2 + h - 5] ^= 1; ++a[1]; return a; },
     archive::ArchiveError::kOutputChecksumMismatch, true},
    {"OriginalSizeAboveTheLimit",
     [] { archive::LhaRawEntry raw; raw.originalSize = 0x20000000; return WithEnd(archive::WriteLhaEntry(raw)); },
     archive::ArchiveError::kArchiveOutOfMemory, false},
};

// The archive in memory expanded into a memory sink.
archive::ArchiveError ExpandInMemory(archive::ArchiveReader& reader, const Bytes& archived, Bytes& expanded) {
  platform::SpanByteSource source(archived);
  testsupport::MemoryArchiveSink sink;
  const archive::ArchiveError result = reader.Extract(source, sink);
  expanded = sink.bytes;
  return result;
}

class ArchiveFailure : public ArchiveReader, public testing::WithParamInterface<FailureCase> {};

// The same archive expanded from memory into memory by a reader of its own:
// the same code, whatever the process's reader holds.
TEST_P(ArchiveFailure, GivesTheSameCodeIntoAMemorySink) {
  archive::ArchiveReader reader;
  ASSERT_TRUE(reader.AllocBuffers());
  Bytes expanded;
  EXPECT_EQ(ExpandInMemory(reader, GetParam().make(), expanded), GetParam().result);
}

TEST_P(ArchiveFailure, GivesItsCodeAndNoStampedOutput) {
  EXPECT_EQ(Extract(GetParam().make()), GetParam().result);
  EXPECT_EQ(testsupport::FileExists(OutputPath()), GetParam().outputCreated);
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveFailure, testing::ValuesIn(kFailures),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ArchiveReader, AnEntryAboveALowerLimitIsRefusedBeforeAnythingIsWritten) {
  archive::SetMaxOriginalSize(1000);
  EXPECT_EQ(Extract(archive::EncodeLhaArchive(Pattern(1001), {"x", 0, LhaMethod::kLh5})), archive::ArchiveError::kArchiveOutOfMemory);
  EXPECT_FALSE(testsupport::FileExists(OutputPath()));
  EXPECT_EQ(Extract(archive::EncodeLhaArchive(Pattern(1000), {"x", 0, LhaMethod::kLh5})), archive::ArchiveError::kOk);
}

// An archive in memory expands into a memory sink to the bytes its file
// would expand to.
struct InMemoryCase {
  const char* name;
  std::function<Bytes()> make;
};

const InMemoryCase kInMemory[] = {
    {"EndsAtOnce", [] { return Bytes{0}; }},
    {"Empty", [] { return Bytes{}; }},
    {"EmptyEntry", [] { return archive::EncodeLhaArchive({}, {"e", 0, LhaMethod::kLh5}); }},
    {"Lh5", [] { return archive::EncodeLhaArchive(Pattern(3 * 8192 + 1), {"x", 0, LhaMethod::kLh5}); }},
    {"Lh4", [] { return archive::EncodeLhaArchive(Pattern(5000), {"x", 0, LhaMethod::kLh4}); }},
    {"Stored", [] { return archive::EncodeLhaArchive(Pattern(5000), {"x", 0, LhaMethod::kLh0}); }},
    {"LastOfSeveral", [] { return Concatenated({Entry(Pattern(20000), LhaMethod::kLh5), Entry(Bytes(300, 'z'), LhaMethod::kLh0)}); }},
    {"WithoutEndByte", [] { return Entry(Pattern(1000), LhaMethod::kLh5); }},
};

class ArchiveInMemory : public ArchiveReader, public testing::WithParamInterface<InMemoryCase> {};

TEST_P(ArchiveInMemory, ExpandsToWhatTheFileExpandsTo) {
  const Bytes archived = GetParam().make();
  ASSERT_EQ(Extract(archived), archive::ArchiveError::kOk);
  const Bytes fromFile = testsupport::FileExists(OutputPath()) ? Output() : Bytes{};
  archive::ArchiveReader reader;
  ASSERT_TRUE(reader.AllocBuffers());
  Bytes expanded;
  ASSERT_EQ(ExpandInMemory(reader, archived, expanded), archive::ArchiveError::kOk);
  EXPECT_EQ(expanded, fromFile);
}

INSTANTIATE_TEST_SUITE_P(Archive, ArchiveInMemory, testing::ValuesIn(kInMemory),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ArchiveReaderObject, HoldsBuffersOfItsOwnAndRefusesWithoutThem) {
  archive::ArchiveReader first;
  archive::ArchiveReader second;
  const Bytes archived = archive::EncodeLhaArchive(Pattern(100), {"x", 0, LhaMethod::kLh5});
  Bytes expanded;
  EXPECT_EQ(ExpandInMemory(first, archived, expanded), archive::ArchiveError::kArchiveOutOfMemory);
  ASSERT_TRUE(first.AllocBuffers());
  EXPECT_FALSE(first.AllocBuffers());  // already held
  ASSERT_TRUE(second.AllocBuffers());  // one reader's buffers are not another's
  EXPECT_EQ(ExpandInMemory(second, archived, expanded), archive::ArchiveError::kOk);
  EXPECT_EQ(expanded, Pattern(100));
  second.FreeBuffers();
  EXPECT_EQ(ExpandInMemory(second, archived, expanded), archive::ArchiveError::kArchiveOutOfMemory);
  EXPECT_EQ(ExpandInMemory(first, archived, expanded), archive::ArchiveError::kOk);
}

TEST(ArchiveReaderObject, KeepsItsOwnBudget) {
  archive::ArchiveReader reader;
  ASSERT_TRUE(reader.AllocBuffers());
  reader.SetMaxOriginalSize(99);
  Bytes expanded;
  EXPECT_EQ(ExpandInMemory(reader, archive::EncodeLhaArchive(Pattern(100), {"x", 0, LhaMethod::kLh0}), expanded),
            archive::ArchiveError::kArchiveOutOfMemory);
  EXPECT_EQ(archive::GetMaxOriginalSize(), archive::kDefaultMaxOriginalSize);  // the process's reader keeps its own
}

// Many entries that each fit the budget: the archive as a whole must not.
struct BudgetCase {
  const char* name;
  uint64_t budget;
  size_t entries;
  size_t entrySize;
  LhaMethod method;
  archive::ArchiveError result;
  size_t outputSize;  // what the output holds afterwards: the last entry written
};

class ArchiveBudget : public ArchiveReader, public testing::WithParamInterface<BudgetCase> {};

TEST_P(ArchiveBudget, ManyEntriesStopAtTheBudgetBeforeTheOutputGrows) {
  const BudgetCase& c = GetParam();
  archive::SetMaxOriginalSize(c.budget);
  Bytes archived;
  const Bytes one = Entry(Bytes(c.entrySize, 'z'), c.method);
  for (size_t i = 0; i < c.entries; ++i) archived.insert(archived.end(), one.begin(), one.end());
  archived.push_back(0);
  EXPECT_EQ(Extract(archived), c.result);
  EXPECT_EQ(Output().size(), c.outputSize);
}

INSTANTIATE_TEST_SUITE_P(
    Archive, ArchiveBudget,
    testing::Values(
        // 4 x 300 KB of one letter, a few hundred bytes compressed: the
        // fourth entry would pass a 1 MB budget.
        BudgetCase{"CompressedEntriesPastTheTotal", 1'000'000, 4, 300'000, LhaMethod::kLh5,
                   archive::ArchiveError::kArchiveOutOfMemory, 300'000},
        BudgetCase{"StoredEntriesPastTheTotal", 1'000, 3, 400, LhaMethod::kLh0, archive::ArchiveError::kArchiveOutOfMemory, 400},
        BudgetCase{"EntriesExactlyAtTheTotal", 1'000, 4, 250, LhaMethod::kLh0, archive::ArchiveError::kOk, 250},
        // Empty entries cost nothing of the budget but still count.
        BudgetCase{"OneEntryTooMany", archive::kDefaultMaxOriginalSize, archive::kMaxEntries + 1, 0, LhaMethod::kLh0,
                   archive::ArchiveError::kArchiveOutOfMemory, 0},
        BudgetCase{"AsManyEntriesAsAllowed", archive::kDefaultMaxOriginalSize, archive::kMaxEntries, 0,
                   LhaMethod::kLh0, archive::ArchiveError::kOk, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ArchiveReader, TheBudgetStartsAfreshForEachArchive) {
  archive::SetMaxOriginalSize(1'000);
  const Bytes archived = WithEnd(Entry(Bytes(600, 'q'), LhaMethod::kLh0));
  EXPECT_EQ(Extract(archived), archive::ArchiveError::kOk);
  EXPECT_EQ(Extract(archived), archive::ArchiveError::kOk);
}

TEST_F(ArchiveReader, AMissingArchiveOrAFolderHasNoTimeStamp) {
  EXPECT_EQ(archive::ExtractArchive(folder_.Path(), "out.bin", folder_ / "missing.lzh"), archive::ArchiveError::kArchiveNoTimeStamp);
  EXPECT_EQ(archive::ExtractArchive(folder_.Path(), "out.bin", folder_.Path()), archive::ArchiveError::kArchiveNoTimeStamp);
}

TEST_F(ArchiveReader, AnOutputThatCannotBeCreatedIsReported) {
  testsupport::WriteFileBytes(ArchivePath(), Valid());
  EXPECT_EQ(archive::ExtractArchive(folder_ / "no-such-folder", "out.bin", ArchivePath()), archive::ArchiveError::kOutputCannotCreate);
}

TEST_F(ArchiveReader, WithoutBuffersNothingIsExtracted) {
  testsupport::WriteFileBytes(ArchivePath(), Valid());
  archive::FreeArchiveBuffers();
  EXPECT_EQ(archive::ExtractArchive(folder_.Path(), "out.bin", ArchivePath()), archive::ArchiveError::kArchiveOutOfMemory);
  EXPECT_FALSE(testsupport::FileExists(OutputPath()));
  EXPECT_TRUE(archive::AllocArchiveBuffers());
  EXPECT_FALSE(archive::AllocArchiveBuffers());  // already held
}

// ---- hostile code tables: each must give 0x2000000A, never a crash ----

// NT lengths: count k, then each as 3 bits or 111 + ones + 0.
void PutPtLength(archive::BitWriter& w, unsigned length) {
  if (length <= 6) {
    w.Put(3, length);
  } else {
    w.Put(3, 7);
    for (unsigned i = 7; i < length; ++i) w.Put(1, 1);
    w.Put(1, 0);
  }
}

struct HostileCase {
  const char* name;
  std::function<void(archive::BitWriter&)> write;
};

const HostileCase kHostile[] = {
    {"BlockOfNoCodes", [](archive::BitWriter& w) { SingleSymbolBlock(w, 0, 'a', 0); }},
    {"LengthAbove16", [](archive::BitWriter& w) {
       w.Put(16, 5);
       w.Put(5, 3);
       w.Put(3, 7);
       for (int i = 0; i < 13; ++i) w.Put(1, 1);  // 111 and thirteen ones: length 20
       w.Put(16, 0);
     }},
    {"OverfullLengthsWrapASixteenBitSum", [](archive::BitWriter& w) {
       // Four codes of length 1: twice the code space, 0 in 16-bit arithmetic.
       w.Put(16, 5);
       w.Put(5, 4);
       PutPtLength(w, 1);
       PutPtLength(w, 1);
       PutPtLength(w, 1);
       w.Put(2, 0);
       PutPtLength(w, 1);
     }},
    {"UndersubscribedLengths", [](archive::BitWriter& w) {
       w.Put(16, 5);
       w.Put(5, 2);
       PutPtLength(w, 1);
       PutPtLength(w, 2);
     }},
    {"NoCodeAtAll", [](archive::BitWriter& w) {
       w.Put(16, 5);
       w.Put(5, 3);
       PutPtLength(w, 0);
       PutPtLength(w, 0);
       PutPtLength(w, 0);
       w.Put(2, 0);
     }},
    {"NtCountPastTheArray", [](archive::BitWriter& w) {
       w.Put(16, 5);
       w.Put(5, 31);
       for (int i = 0; i < 40; ++i) PutPtLength(w, 5);
     }},
    {"NcCountPastTheArray", [](archive::BitWriter& w) {
       w.Put(16, 5);
       w.Put(5, 0);
       w.Put(5, 20);  // every length code means "length 18"
       w.Put(9, 511);
     }},
    {"ZeroRunPastTheNcArray", [](archive::BitWriter& w) {
       w.Put(16, 5);
       w.Put(5, 0);
       w.Put(5, 2);  // every length code is a long zero run
       w.Put(9, 5);
       w.Put(9, 511);  // 531 zeros
     }},
    {"NpCountPastTheArray", [](archive::BitWriter& w) {
       w.Put(16, 5);
       w.Put(5, 0);
       w.Put(5, 0);
       w.Put(9, 0);
       w.Put(9, 300);
       w.Put(4, 15);
       for (int i = 0; i < 15; ++i) PutPtLength(w, 4);
     }},
    {"SingleCharacterPastTheAlphabet", [](archive::BitWriter& w) { SingleSymbolBlock(w, 5, 511, 0); }},
    {"SingleLengthCodePastTheAlphabet", [](archive::BitWriter& w) {
       w.Put(16, 5);
       w.Put(5, 0);
       w.Put(5, 25);
     }},
    {"SinglePositionPastTheAlphabet", [](archive::BitWriter& w) { SingleSymbolBlock(w, 5, 300, 15); }},
    {"NothingButZeros", [](archive::BitWriter&) {}},
};

class HostileTable : public ArchiveReader, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileTable, IsAnInvalidTable) {
  EXPECT_EQ(Extract(Lh5Archive(GetParam().write, 5000)), archive::ArchiveError::kArchiveBadTable);
}

INSTANTIATE_TEST_SUITE_P(Archive, HostileTable, testing::ValuesIn(kHostile),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The process's one reader lives in the process slots: a reset lets its
// buffers go and brings its budget back, as a new process would have them.
TEST(ProcessArchiveReader, IsPutBackByResetProcessSlots) {
  ASSERT_TRUE(archive::AllocArchiveBuffers());
  EXPECT_FALSE(archive::AllocArchiveBuffers());  // held already
  archive::SetMaxOriginalSize(99);
  platform::ResetProcessSlots();
  EXPECT_EQ(archive::GetMaxOriginalSize(), archive::kDefaultMaxOriginalSize);
  EXPECT_TRUE(archive::AllocArchiveBuffers());
  archive::FreeArchiveBuffers();
}

}  // namespace
