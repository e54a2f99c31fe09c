// File-system failures at every step of opening and committing the index,
// with the answer and what is left on disk.
#include <gtest/gtest.h>

#include "paper_index_fixture.h"
#include "paperfiles/paper_index.h"
#include "platform/fault_injector.h"
#include "platform/win_constants.h"
#include "support/test_folder.h"

namespace {

using indextest::Bytes;
using platform::FaultInjector;
using platform::FileOp;
using paperfiles::CPaperIndex;
using testsupport::FileExists;
using testsupport::ReadFileBytes;
using testsupport::TestFolder;
using testsupport::WriteFileBytes;

constexpr char kIndexName[] = "QMPLHEAD.QPL";

// One maker file with enough papers that the index spans several reads.
Bytes LargeImage() {
  indextest::FixedClock clock(2024, 5, 17);
  paperfiles::IndexModel index;
  indextest::FillOneMaker(index, 3000);
  return *paperfiles::BuildIndexImage(index);
}

enum class Disk { kUnchanged, kMissing };

struct OpenFault {
  const char* name;
  bool fileExists;
  bool large;
  FileOp op;
  int n;
  Disk after;
};

class PaperIndexOpenFault : public testing::TestWithParam<OpenFault> {};

TEST_P(PaperIndexOpenFault, AnswersMinusOneAndLeavesTheDiskAlone) {
  const OpenFault& c = GetParam();
  platform::ScopedFaultReset reset;
  TestFolder folder;
  const std::string path = folder / kIndexName;
  const Bytes image = c.large ? LargeImage() : indextest::OneMakerImage();
  if (c.fileExists) WriteFileBytes(path, image);
  FaultInjector::FailNth(c.op, c.n, platform::kErrorAccessDenied, kIndexName);
  CPaperIndex index(path);
  EXPECT_EQ(index.Open(), CPaperIndex::OpenResult::kOpenFailed);
  EXPECT_GE(FaultInjector::Count(c.op), c.n);  // the fault was reached
  EXPECT_FALSE(index.File());
  FaultInjector::Reset();
  EXPECT_EQ(index.Commit(), CPaperIndex::CommitResult::kCommitted);
  if (c.after == Disk::kUnchanged) {
    EXPECT_EQ(ReadFileBytes(path), image);
  } else {
    EXPECT_FALSE(FileExists(path));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PaperIndexOpenFault,
    testing::Values(
        // No file, and creating it fails too.
        OpenFault{"CreateFails", false, false, FileOp::kOpen, 2, Disk::kMissing},
        // The file is there but cannot be opened: it must not be taken for a
        // missing one (which the commit would delete).
        OpenFault{"OpenOfExistingFileFails", true, false, FileOp::kOpen, 1, Disk::kUnchanged},
        OpenFault{"SeekFails", true, false, FileOp::kSeek, 1, Disk::kUnchanged},
        OpenFault{"FirstReadFails", true, false, FileOp::kRead, 1, Disk::kUnchanged},
        OpenFault{"ReadInTheMiddleFails", true, true, FileOp::kRead, 2, Disk::kUnchanged},
        OpenFault{"LastReadFails", true, true, FileOp::kRead, 3, Disk::kUnchanged}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PaperIndexFaults, LargeIndexIsReadInThreePieces) {
  // The two read faults above rely on this.
  platform::ScopedFaultReset reset;
  TestFolder folder;
  const Bytes image = LargeImage();
  ASSERT_GT(image.size(), 2u * 64 * 1024);
  ASSERT_LT(image.size(), 3u * 64 * 1024);
  WriteFileBytes(folder / kIndexName, image);
  CPaperIndex index(folder / kIndexName);
  FaultInjector::FailNth(FileOp::kRead, 1000, platform::kErrorReadFault, kIndexName);  // count only
  ASSERT_EQ(index.Open(), CPaperIndex::OpenResult::kOpened);
  EXPECT_EQ(FaultInjector::Count(FileOp::kRead), 3);
  EXPECT_EQ(index.MakerEntries()[0]->fileEntries[0]->paperEntries.size(), 3000u);
  (void)index.Commit();
}

struct CommitFault {
  const char* name;
  bool shorter;  // the new index is shorter than the file
  FileOp op;
  int n;
};

class PaperIndexCommitFault : public testing::TestWithParam<CommitFault> {};

// A failed write keeps the previous index whole (deleting it would stop
// every later run), and leaves no replacement behind.
TEST_P(PaperIndexCommitFault, AnswersZeroAndKeepsThePreviousIndex) {
  const CommitFault& c = GetParam();
  indextest::FixedClock clock(2024, 5, 17);
  platform::ScopedFaultReset reset;
  TestFolder folder;
  const std::string path = folder / kIndexName;
  const Bytes before = c.shorter ? LargeImage() : indextest::OneMakerImage();
  WriteFileBytes(path, before);
  CPaperIndex index(path);
  ASSERT_EQ(index.Open(), CPaperIndex::OpenResult::kOpened);
  if (c.shorter) {  // one paper where there were 3000
    ASSERT_EQ(index.MergeFileEntry(indextest::OneMakerFile()), paperfiles::IndexModel::MergeResult::kMerged);
  }
  FaultInjector::Reset();
  FaultInjector::FailNth(c.op, c.n, platform::kErrorDiskFull, kIndexName);
  EXPECT_EQ(index.Commit(), CPaperIndex::CommitResult::kCommitFailed);
  EXPECT_GE(FaultInjector::Count(c.op), c.n);  // the fault was reached
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_EQ(testsupport::ListFolder(folder.Path()), std::vector<std::string>{kIndexName});
  EXPECT_FALSE(index.File());
  EXPECT_TRUE(index.MakerEntries().empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, PaperIndexCommitFault,
                         testing::Values(CommitFault{"SeekFails", false, FileOp::kSeek, 1},
                                         CommitFault{"WriteFails", false, FileOp::kWrite, 1},
                                         CommitFault{"FlushFails", true, FileOp::kFlush, 1},
                                         CommitFault{"CloseFails", false, FileOp::kClose, 1},
                                         CommitFault{"ReplaceFails", false, FileOp::kReplace, 1}),
                         [](const auto& p) { return std::string(p.param.name); });

// The double fault: the write fails and so does every deletion; the old
// index is still there, whole, for the next run.
TEST(PaperIndexFaults, FailedWriteWhoseDeletionFailsLeavesTheOldFile) {
  TestFolder folder;
  const std::string path = folder / kIndexName;
  WriteFileBytes(path, indextest::OneMakerImage());
  CPaperIndex index(path);
  ASSERT_EQ(index.Open(), CPaperIndex::OpenResult::kOpened);
  index.AddMakerEntry(indextest::NewMaker(50, "added"));
  FaultInjector::FailFrom(FileOp::kWrite, 1, platform::kErrorDiskFull, kIndexName);
  FaultInjector::FailFrom(FileOp::kDelete, 1, platform::kErrorAccessDenied, kIndexName);
  EXPECT_EQ(index.Commit(), CPaperIndex::CommitResult::kCommitFailed);
  EXPECT_EQ(ReadFileBytes(path), indextest::OneMakerImage());
  // The next run reads it and can write it.
  FaultInjector::Reset();
  CPaperIndex next(path);
  ASSERT_EQ(next.Open(), CPaperIndex::OpenResult::kOpened);
  next.AddMakerEntry(indextest::NewMaker(50, "added"));
  EXPECT_EQ(next.Commit(), CPaperIndex::CommitResult::kCommitted);
  CPaperIndex reread(path);
  ASSERT_EQ(reread.Open(), CPaperIndex::OpenResult::kOpened);
  EXPECT_EQ(reread.MakerEntries().size(), 2u);
}

// A new index that cannot be written leaves nothing, not an empty file.
TEST(PaperIndexFaults, NewIndexWhoseWriteFailsLeavesNoFile) {
  indextest::FixedClock clock(2024, 5, 17);
  platform::ScopedFaultReset reset;
  TestFolder folder;
  const std::string path = folder / kIndexName;
  CPaperIndex index(path);
  ASSERT_EQ(index.Open(), CPaperIndex::OpenResult::kCreatedEmpty);
  indextest::FillOneMaker(index);
  FaultInjector::FailNth(FileOp::kWrite, 1, platform::kErrorDiskFull, kIndexName);
  EXPECT_EQ(index.Commit(), CPaperIndex::CommitResult::kCommitFailed);
  EXPECT_FALSE(FileExists(path));
  EXPECT_TRUE(testsupport::ListFolder(folder.Path()).empty());
}

// A read index left unchanged is not written, so a failing close of it is
// harmless and nothing is deleted.
TEST(PaperIndexFaults, CloseFailureOfAnUnchangedIndexKeepsIt) {
  TestFolder folder;
  const std::string path = folder / kIndexName;
  indextest::Assembler a;
  a.Raw(indextest::IndexHeader(0)).U32(0).Raw(indextest::kWrittenStamp).U32(152).U32(156).U32(160);
  a.U32(0).U32(0).U32(0).Text("emf").Text("jpg").U32(0).U32(0);
  WriteFileBytes(path, a.bytes);
  CPaperIndex index(path);
  ASSERT_EQ(index.Open(), CPaperIndex::OpenResult::kOpened);
  FaultInjector::FailNth(FileOp::kClose, 1, platform::kErrorWriteFault, kIndexName);
  EXPECT_EQ(index.Commit(), CPaperIndex::CommitResult::kCommitted);
  EXPECT_EQ(ReadFileBytes(path), a.bytes);
}

}  // namespace
