// The bounded reader over each byte source (the file class of this build,
// bytes in memory, a source handed in) and the byte writer: bounds, counts,
// texts, sub-readers, reads across the buffer's edge, a file that shrinks,
// and a writer that streams through a small buffer.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/bounded_reader.h"
#include "platform/byte_source.h"
#include "platform/byte_writer.h"
#include "platform/fault_injector.h"
#include "platform/file.h"
#include "platform/little_endian.h"
#include "platform/win_constants.h"
#include "support/test_folder.h"

namespace {

using platform::BoundedReader;
using platform::ByteWriter;
using platform::File;
using platform::OpenMode;
using platform::ShareMode;
using testsupport::Bytes;
using testsupport::TestFolder;

class RecordIo : public testing::Test {
 protected:
  // Writes the bytes and opens the file for reading.
  File& OpenWith(const Bytes& bytes, ShareMode share = ShareMode::kDenyWrite) {
    testsupport::WriteFileBytes(path_, bytes);
    EXPECT_TRUE(file_.Open(path_, OpenMode::kRead, share));
    return file_;
  }

  TestFolder folder_;
  std::string path_ = folder_ / "records.bin";
  File file_;
};

// Where a reader under test takes its bytes from.
enum class SourceKind {
  kFile,        // the reader's own source over an open file
  kMemory,      // the reader's own source over a span
  kFileSource,  // a file source handed to the reader
};

class RecordReading : public RecordIo, public testing::WithParamInterface<SourceKind> {
 protected:
  // A reader over the bytes from the source under test; bufferSize counts
  // only where the bytes are read from a file.
  BoundedReader ReaderOver(const Bytes& bytes, uint64_t begin = 0,
                           size_t bufferSize = BoundedReader::kDefaultBufferSize) {
    held_ = bytes;
    switch (GetParam()) {
      case SourceKind::kFile: return BoundedReader(OpenWith(held_), begin, bufferSize);
      case SourceKind::kMemory: return BoundedReader(std::span<const uint8_t>(held_), begin);
      case SourceKind::kFileSource: break;
    }
    source_ = std::make_unique<platform::FileByteSource>(OpenWith(held_));
    return BoundedReader(*source_, begin, bufferSize);
  }

 private:
  Bytes held_;
  std::unique_ptr<platform::ByteSource> source_;
};

std::string SourceName(const testing::TestParamInfo<SourceKind>& info) {
  switch (info.param) {
    case SourceKind::kFile: return "File";
    case SourceKind::kMemory: return "Memory";
    case SourceKind::kFileSource: return "FileSource";
  }
  return "Unknown";
}

Bytes Counting(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

TEST_P(RecordReading, ReadsFieldsAcrossTheBufferEdgeAndRefusesWhatIsNotThere) {
  const Bytes bytes = Counting(997);
  // A buffer of 16 bytes: every few fields cross its edge.
  BoundedReader in = ReaderOver(bytes, 0, 16);
  Bytes got(bytes.size());
  size_t at = 0;
  while (at + 7 <= bytes.size()) {
    ASSERT_TRUE(in.Bytes(got.data() + at, 7));
    at += 7;
  }
  EXPECT_EQ(in.Left(), bytes.size() - at);
  uint32_t value = 0;
  EXPECT_FALSE(in.U32(value));  // 3 bytes left
  EXPECT_EQ(in.Position(), at);  // a refused field reads nothing
  ASSERT_TRUE(in.Bytes(got.data() + at, bytes.size() - at));
  EXPECT_EQ(got, bytes);
  uint8_t one = 0;
  EXPECT_FALSE(in.Bytes(&one, 1));
  EXPECT_TRUE(in.Bytes(&one, 0));
}

TEST_P(RecordReading, SeekAndSkipStayInsideTheWindow) {
  BoundedReader in = ReaderOver(Counting(64), 10);
  EXPECT_EQ(in.Left(), 54u);
  EXPECT_FALSE(in.Skip(55));
  EXPECT_TRUE(in.Skip(54));
  EXPECT_FALSE(in.SeekTo(65));
  ASSERT_TRUE(in.SeekTo(20));
  uint16_t value = 0;
  ASSERT_TRUE(in.U16(value));
  EXPECT_EQ(value, platform::ReadU16LE(Counting(64).data() + 20));
}

struct CountCase {
  const char* name;
  uint32_t stored;
  size_t recordsAfter;  // bytes after the count
  uint64_t minimumSize;
  bool accepted;
};

const CountCase kCountCases[] = {
    {"Zero", 0, 0, 8, true},
    {"ExactlyFits", 4, 32, 8, true},
    {"OneTooMany", 5, 32, 8, false},
    {"Negative", 0xFFFFFFFF, 32, 8, false},
    {"Huge", 0x7FFFFFFF, 32, 1, false},
};

TEST_P(RecordReading, ACountMustFitWhatIsLeft) {
  for (const CountCase& c : kCountCases) {
    SCOPED_TRACE(c.name);
    Bytes bytes(4 + c.recordsAfter, 0);
    platform::WriteU32LE(bytes.data(), c.stored);
    file_.Abort();
    BoundedReader in = ReaderOver(bytes);
    int32_t count = -7;
    EXPECT_EQ(static_cast<bool>(in.Count(count, c.minimumSize)), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(count, static_cast<int32_t>(c.stored));
    }
  }
}

TEST_P(RecordReading, TextsEndAtTheirFirstZeroAndTheirLengthIsBounded) {
  ByteWriter out;
  out.Text("abc");
  out.U32(6);
  out.ZeroTerminated("de");
  out.Raw("fgh", 3);  // a stored length of 6 whose text ends after "de"
  out.U32(0);
  out.U32(100);  // longer than the rest of the file
  out.Raw("xyz", 3);
  BoundedReader in = ReaderOver(out.Bytes());
  std::string text;
  ASSERT_TRUE(in.Text(text));
  EXPECT_EQ(text, "abc");
  uint32_t length = 0;
  ASSERT_TRUE(in.U32(length));
  ASSERT_TRUE(in.FixedText(length, text));
  EXPECT_EQ(text, "de");
  text = "replaced";
  ASSERT_TRUE(in.Text(text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(in.Text(text));
}

TEST_P(RecordReading, ASubReaderIsBoundedByItsRecordAndItsParentStepsOverIt) {
  // A record of 12 bytes (three fields) and a field after it.
  ByteWriter out;
  out.U32(1);
  out.U32(2);
  out.U32(3);
  out.U32(0xABCD);
  BoundedReader in = ReaderOver(out.Bytes(), 0, 16);
  platform::Expected<BoundedReader> record = in.Sub(8);
  ASSERT_TRUE(record);
  uint32_t value = 0;
  ASSERT_TRUE(record->U32(value));
  EXPECT_EQ(value, 1u);
  ASSERT_TRUE(record->U32(value));
  EXPECT_EQ(value, 2u);
  EXPECT_FALSE(record->U32(value));  // the third field lies outside the record
  EXPECT_FALSE(record->SeekTo(12));
  ASSERT_TRUE(in.U32(value));
  EXPECT_EQ(value, 3u);
  EXPECT_FALSE(in.Sub(5));
  platform::Expected<BoundedReader> last = in.Sub(4);
  ASSERT_TRUE(last);
  EXPECT_EQ(in.Left(), 0u);
  ASSERT_TRUE(last->U32(value));
  EXPECT_EQ(value, 0xABCDu);
}

TEST_P(RecordReading, AWindowStartingPastTheEndHoldsNothing) {
  BoundedReader in = ReaderOver(Counting(8), 20);
  EXPECT_EQ(in.Position(), 20u);
  EXPECT_EQ(in.Left(), 0u);
  uint8_t one = 0;
  EXPECT_FALSE(in.Bytes(&one, 1));
  EXPECT_FALSE(in.SeekTo(21));
  EXPECT_FALSE(in.Sub(1));
}

INSTANTIATE_TEST_SUITE_P(Sources, RecordReading,
                         testing::Values(SourceKind::kFile, SourceKind::kMemory, SourceKind::kFileSource),
                         SourceName);

TEST_F(RecordIo, AFileThatShrinksReadsAsAFailure) {
  const Bytes bytes = Counting(100);
  BoundedReader in(OpenWith(bytes, ShareMode::kDenyNone), 0, 16);
  {
    File writer;
    ASSERT_TRUE(writer.Open(path_, OpenMode::kReadWrite, ShareMode::kDenyNone));
    ASSERT_TRUE(writer.SetLength(40));
  }
  Bytes got(40);
  ASSERT_TRUE(in.Bytes(got.data(), got.size()));
  uint8_t more[8];
  EXPECT_FALSE(in.Bytes(more, sizeof more));
}

TEST_F(RecordIo, AStreamingWriterWritesEverythingThroughASmallBuffer) {
  File file;
  ASSERT_TRUE(file.Open(path_, OpenMode::kCreate));
  ByteWriter out(file, 3, 16);  // the record below is sent on before it ends
  const Bytes bytes = Counting(100);
  out.Raw(bytes.data(), 10);
  const uint64_t record = out.BeginRecord();
  out.U16(0x1234);
  out.I32(-2);
  out.EndRecord(record);
  out.Raw(bytes.data(), bytes.size());
  out.Text("end");
  EXPECT_EQ(out.Position(), 3u + 10 + 4 + 6 + 100 + 8);
  ASSERT_TRUE(out.Flush());
  ASSERT_TRUE(file.Close());

  const Bytes written = testsupport::ReadFileBytes(path_);
  ASSERT_EQ(written.size(), out.Position());
  EXPECT_EQ(Bytes(written.begin() + 3, written.begin() + 13), Bytes(bytes.begin(), bytes.begin() + 10));
  EXPECT_EQ(platform::ReadU32LE(written.data() + 13), 6u);
  EXPECT_EQ(platform::ReadU16LE(written.data() + 17), 0x1234);
  EXPECT_EQ(platform::ReadI32LE(written.data() + 19), -2);
  EXPECT_EQ(Bytes(written.begin() + 23, written.begin() + 123), bytes);
  EXPECT_EQ(platform::ReadU32LE(written.data() + 123), 4u);
  EXPECT_EQ(std::string(written.begin() + 127, written.end()), std::string("end", 4));
}

// A failed read answers why: a window that ends first, a count that cannot
// be, or the file's own error (here an injected one), with the file's path.
TEST_F(RecordIo, AFailedReadAnswersWhy) {
  platform::ScopedFaultReset reset;
  Bytes bytes(8, 0);
  platform::WriteU32LE(bytes.data(), 0xFFFFFFFF);
  BoundedReader in(OpenWith(bytes));
  int32_t count = 0;
  const platform::Status refused = in.Count(count, 1);
  EXPECT_EQ(refused.Code(), platform::kErrorInvalidData);
  EXPECT_EQ(refused.Error().Path(), path_);
  uint8_t field[8];
  EXPECT_EQ(in.Bytes(field, sizeof field).Code(), platform::kErrorHandleEof);
  platform::FaultInjector::FailNth(platform::FileOp::kRead, 1, platform::kErrorReadFault);
  BoundedReader again(file_);
  EXPECT_EQ(again.Bytes(field, 4).Code(), platform::kErrorReadFault);
  EXPECT_TRUE(again.Bytes(field, 4));  // the next read goes through
}

// A writer keeps its first failure and writes nothing more to the file
// after it; Flush answers it.
TEST_F(RecordIo, AWriterAnswersItsFirstFailureAtFlush) {
  platform::ScopedFaultReset reset;
  File file;
  ASSERT_TRUE(file.Open(path_, OpenMode::kCreate));
  ByteWriter out(file, 0, 16);
  const Bytes bytes = Counting(64);
  platform::FaultInjector::FailNth(platform::FileOp::kWrite, 2, platform::kErrorDiskFull);
  out.Raw(bytes.data(), bytes.size());
  EXPECT_TRUE(out.Failed());
  out.U32(7);
  EXPECT_EQ(out.Flush().Code(), platform::kErrorDiskFull);
  EXPECT_EQ(platform::FaultInjector::Count(platform::FileOp::kWrite), 2);
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(testsupport::ReadFileBytes(path_), Bytes(bytes.begin(), bytes.begin() + 16));
}

}  // namespace
