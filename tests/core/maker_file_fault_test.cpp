// Every file-system failure point of opening, saving and summarising a maker
// file, driven one at a time with the fault injector: the answer is the
// operation's code, the maker file on disk is unchanged by a failed save, and
// no temporary copy stays behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include "maker_file_fixture.h"
#include "platform/posix/native_path.h"

namespace makertest {
namespace {

using paperfiles::CMakerFile;
using platform::FaultInjector;
using platform::FileOp;

struct OpKind {
  const char* name;
  FileOp op;
};

const OpKind kOpKinds[] = {
    {"read", FileOp::kRead}, {"write", FileOp::kWrite}, {"seek", FileOp::kSeek}, {"setlength", FileOp::kSetLength}};

class MakerFileFaults : public MakerFileTest, public testing::WithParamInterface<OpKind> {
 protected:
  // A maker file of three papers and two definitions to add. Replacing the
  // first paper with a smaller one makes the file shorter; the last paper is
  // large enough to take several buffers.
  void Prepare() {
    WriteMakerFile({{"B", 1, 0, 0, 3000}, {"D"}, {"F", 1, 0, 0, 600000}});
    before_ = MakerBytes();
    newer_ = WriteDefinition({"B", 1, 3, 0, 0});
    added_ = WriteDefinition({"C", 1, 0, 0, 100});
  }

  // Opens the file and adds both papers; answers false when that failed.
  bool OpenAndAdd(CMakerFile& maker) {
    if (maker.Open() != paperfiles::MakerFileCode::kOk) return false;
    for (const std::string& path : {newer_, added_}) {
      paperfiles::CPaperDefinition definition(path);
      if (definition.Open() != paperfiles::CPaperDefinition::OpenResult::kLoaded ||
          maker.AddPaper(definition) != paperfiles::CMakerFile::AddResult::kAdded)
        return false;
      definition.Close();
    }
    return true;
  }

  Bytes before_;
  std::string newer_;
  std::string added_;
};

TEST_P(MakerFileFaults, EveryFailedSaveLeavesTheMakerFileAsItWas) {
  Prepare();
  const FileOp op = GetParam().op;
  int total = 0;
  {
    platform::ScopedFaultReset reset;
    CMakerFile maker(MakerPath(), 0);
    ASSERT_TRUE(OpenAndAdd(maker));
    FaultInjector::Reset();
    ASSERT_EQ(maker.Save(), paperfiles::CMakerFile::SaveResult::kSaved);
    total = FaultInjector::Count(op);
    maker.Close();
  }
  const Bytes saved = MakerBytes();
  ASSERT_LT(saved.size(), before_.size());
  testsupport::WriteFileBytes(MakerPath(), before_);
  ASSERT_GT(total, 0);

  for (int n = 1; n <= total; ++n) {
    SCOPED_TRACE(std::string(GetParam().name) + " " + std::to_string(n));
    platform::ScopedFaultReset reset;
    CMakerFile maker(MakerPath(), 0);
    ASSERT_TRUE(OpenAndAdd(maker));
    FaultInjector::Reset();
    FaultInjector::FailNth(op, n, platform::kErrorDiskFull);
    EXPECT_EQ(maker.Save(), paperfiles::CMakerFile::SaveResult::kSaveFailed);
    maker.Close();
    EXPECT_EQ(MakerBytes(), before_);
    EXPECT_TRUE(TempFiles().empty());
  }
}

TEST_P(MakerFileFaults, EveryFailedLoadAnswers1004AndChangesNothing) {
  Prepare();
  const FileOp op = GetParam().op;
  if (op == FileOp::kSetLength) GTEST_SKIP() << "loading cuts nothing";
  int total = 0;
  {
    platform::ScopedFaultReset reset;
    CMakerFile maker(MakerPath(), 0);
    ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
    total = FaultInjector::Count(op);
    maker.Close();
  }
  ASSERT_GT(total, 0);
  for (int n = 1; n <= total; ++n) {
    SCOPED_TRACE(n);
    platform::ScopedFaultReset reset;
    FaultInjector::FailNth(op, n, platform::kErrorReadFault);
    CMakerFile maker(MakerPath(), 0);
    EXPECT_EQ(maker.Open(), paperfiles::MakerFileCode::kLoadFailed);
    maker.Close();
    EXPECT_EQ(MakerBytes(), before_);
    EXPECT_TRUE(TempFiles().empty());
  }
}

TEST_P(MakerFileFaults, EveryFailedSummaryReadAnswers1007) {
  Prepare();
  const FileOp op = GetParam().op;
  if (op != FileOp::kRead && op != FileOp::kSeek) GTEST_SKIP() << "the summary only seeks and reads";
  int total = 0;
  {
    CMakerFile maker(MakerPath(), 0);
    ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
    platform::ScopedFaultReset reset;
    paperfiles::CMakerFileEntry entry;
    ASSERT_EQ(maker.FillFileEntry(entry), paperfiles::MakerFileCode::kOk);
    EXPECT_EQ(entry.paperEntries.size(), 3u);
    total = FaultInjector::Count(op);
    maker.Close();
  }
  ASSERT_GT(total, 0);
  for (int n = 1; n <= total; ++n) {
    SCOPED_TRACE(n);
    CMakerFile maker(MakerPath(), 0);
    ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
    platform::ScopedFaultReset reset;
    FaultInjector::FailNth(op, n, platform::kErrorReadFault);
    paperfiles::CMakerFileEntry entry;
    EXPECT_EQ(maker.FillFileEntry(entry), paperfiles::MakerFileCode::kSummaryReadFailed);
    maker.Close();
    EXPECT_EQ(MakerBytes(), before_);
    EXPECT_TRUE(TempFiles().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Ops, MakerFileFaults, testing::ValuesIn(kOpKinds),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(MakerFileTest, FailedSaveOfANewFileLeavesNoFile) {
  const std::string definitionPath = WriteDefinition({"A"});
  int total = 0;
  {
    platform::ScopedFaultReset reset;
    CMakerFile maker(MakerPath(), 0);
    ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
    ASSERT_EQ(Add(maker, {"A"}), CMakerFile::AddResult::kAdded);
    FaultInjector::Reset();
    ASSERT_EQ(maker.Save(), paperfiles::CMakerFile::SaveResult::kSaved);
    total = FaultInjector::Count(FileOp::kWrite);
    maker.Close();
  }
  ASSERT_GT(total, 0);
  for (int n = 1; n <= total; ++n) {
    SCOPED_TRACE(n);
    (void)platform::DeleteFile(MakerPath());
    platform::ScopedFaultReset reset;
    CMakerFile maker(MakerPath(), 0);
    ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
    ASSERT_EQ(Add(maker, {"A"}), CMakerFile::AddResult::kAdded);
    FaultInjector::FailNth(FileOp::kWrite, n, platform::kErrorDiskFull, "QMPLA1");
    EXPECT_EQ(maker.Save(), paperfiles::CMakerFile::SaveResult::kSaveFailed);
    maker.Close();
    EXPECT_TRUE(testsupport::ListFolder(paperFolder_.Path()).empty());
    EXPECT_TRUE(TempFiles().empty());
  }
}

TEST_F(MakerFileTest, FailedSecondSaveRestoresTheFirstSave) {
  WriteMakerFile({{"A"}, {"C"}});
  CMakerFile maker(MakerPath(), 0);
  ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
  ASSERT_EQ(Add(maker, {"B", 1, 0, 0, 5000}), CMakerFile::AddResult::kAdded);
  ASSERT_EQ(maker.Save(), paperfiles::CMakerFile::SaveResult::kSaved);
  ASSERT_EQ(Add(maker, {"B", 1, 3}), CMakerFile::AddResult::kAdded);
  {
    platform::ScopedFaultReset reset;
    // The second save makes the file shorter: cutting it is its last step,
    // so every new byte is written by then.
    FaultInjector::FailNth(FileOp::kSetLength, 1, platform::kErrorDiskFull, "QMPLA1");
    EXPECT_EQ(maker.Save(), paperfiles::CMakerFile::SaveResult::kSaveFailed);
  }
  maker.Close();
  const Bytes file = MakerBytes();
  EXPECT_EQ(PapersIn(file), (std::vector<StoredPaper>{{"A", 1, 0, 0}, {"B", 1, 0, 0}, {"C", 1, 0, 0}}));
  ExpectConsistentLayout(file);
}

TEST_F(MakerFileTest, FailedWriteOfTheEmptyFormRestoresTheFile) {
  // A file without papers but with bytes of its own after the offset slot.
  std::string bytes = paperfiles::BuildMakerFile({});
  bytes += "trailing";
  testsupport::WriteFileBytes(MakerPath(), ToBytes(bytes));
  platform::ScopedFaultReset reset;
  CMakerFile maker(MakerPath(), 0);
  ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
  FaultInjector::FailNth(FileOp::kWrite, 1, platform::kErrorDiskFull, "QMPLA1");
  EXPECT_EQ(maker.Save(), paperfiles::CMakerFile::SaveResult::kSaveFailed);
  maker.Close();
  EXPECT_EQ(MakerBytes(), ToBytes(bytes));
}

TEST_F(MakerFileTest, FailedAddLeavesTheReplacedPaperLive) {
  WriteMakerFile({{"P", 1, 0}});
  CMakerFile maker(MakerPath(), 0);
  ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
  {
    platform::ScopedFaultReset reset;
    FaultInjector::FailNth(FileOp::kWrite, 1, platform::kErrorDiskFull, "qplTemp");
    EXPECT_EQ(Add(maker, {"P", 1, 3}), CMakerFile::AddResult::kAddFailed);
  }
  EXPECT_EQ(Add(maker, {"Q"}), CMakerFile::AddResult::kAdded);
  EXPECT_EQ(maker.Save(), paperfiles::CMakerFile::SaveResult::kSaved);
  maker.Close();
  EXPECT_EQ(PapersIn(MakerBytes()), (std::vector<StoredPaper>{{"P", 1, 0, 0}, {"Q", 1, 0, 0}}));
}

struct OpenFaultCase {
  const char* what;
  bool openBefore;  // a first open chooses the temporary name
  FileOp op;
  int n;
  bool every;  // fail from the nth on
  const char* pathFilter;
  int code;
};

class MakerFileOpenFaults : public MakerFileTest, public testing::WithParamInterface<OpenFaultCase> {};

TEST_P(MakerFileOpenFaults, AnswersItsCodeAndLeavesNoTemporaryCopy) {
  const OpenFaultCase& c = GetParam();
  WriteMakerFile({{"A"}});
  const Bytes before = MakerBytes();
  CMakerFile maker(MakerPath(), 0);
  if (c.openBefore) {
    ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
    maker.Close();
  }
  {
    platform::ScopedFaultReset reset;
    if (c.every)
      FaultInjector::FailFrom(c.op, c.n, platform::kErrorAccessDenied, c.pathFilter);
    else
      FaultInjector::FailNth(c.op, c.n, platform::kErrorAccessDenied, c.pathFilter);
    EXPECT_EQ(static_cast<int>(maker.Open()), c.code);  // the number the log shows
    maker.Close();
  }
  EXPECT_EQ(MakerBytes(), before);
  EXPECT_TRUE(TempFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MakerFileOpenFaults,
    testing::Values(OpenFaultCase{"no_temporary_name", false, FileOp::kOpen, 1, true, "qplTemp", 1009},
                    OpenFaultCase{"remembered_name_refused", true, FileOp::kOpen, 1, false, "qplTemp", 1008},
                    OpenFaultCase{"maker_file_refused", false, FileOp::kOpen, 1, true, "QMPLA1", 1010},
                    OpenFaultCase{"maker_file_length", false, FileOp::kSeek, 1, false, "QMPLA1", 1004}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

// A save whose writes fail and whose clean-up fails too (a persistent write
// error): the old maker file was never touched, so it is whole, and the next
// open reads it.
TEST_F(MakerFileTest, DoubleFaultLeavesTheOldFileWholeForTheNextRun) {
  WriteMakerFile({{"B", 1, 0, 0, 3000}, {"D"}, {"F", 1, 0, 0, 600000}});
  const Bytes before = MakerBytes();
  {
    platform::ScopedFaultReset reset;
    CMakerFile maker(MakerPath(), 0);
    ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
    ASSERT_EQ(Add(maker, {"C"}), CMakerFile::AddResult::kAdded);
    FaultInjector::FailFrom(FileOp::kWrite, 2, platform::kErrorWriteFault);
    FaultInjector::FailFrom(FileOp::kDelete, 1, platform::kErrorAccessDenied);
    EXPECT_EQ(maker.Save(), paperfiles::CMakerFile::SaveResult::kSaveFailed);
    maker.Close();
    EXPECT_EQ(FaultInjector::Count(FileOp::kWrite), 2);
  }
  EXPECT_EQ(MakerBytes(), before);
  CMakerFile next(MakerPath(), 0);
  ASSERT_EQ(next.Open(), paperfiles::MakerFileCode::kOk);
  EXPECT_EQ(Add(next, {"C"}), CMakerFile::AddResult::kAdded);
  EXPECT_EQ(next.Save(), paperfiles::CMakerFile::SaveResult::kSaved);
  next.Close();
  EXPECT_EQ(PapersIn(MakerBytes()).size(), 4u);
}

// A maker file that does not exist appears only whole: opening it creates
// nothing under its name, and closing it unsaved leaves no file at all.
TEST_F(MakerFileTest, NewMakerFileIsNeverBornEmpty) {
  CMakerFile maker(MakerPath(), 0);
  ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
  EXPECT_FALSE(testsupport::FileExists(MakerPath()));
  ASSERT_EQ(Add(maker, {"A"}), CMakerFile::AddResult::kAdded);
  maker.Close();
  EXPECT_FALSE(testsupport::FileExists(MakerPath()));
  EXPECT_TRUE(testsupport::ListFolder(paperFolder_.Path()).empty());
}

// A torn maker file (cut short) is refused with the read-failure code, by the
// loader and by the summary, instead of being read as papers it does not
// hold, whatever its offset table says.
struct TornCase {
  const char* what;
  size_t cutFromEnd;        // bytes missing at the end
  int64_t lastOffsetBump;   // added to the last offset of the table
};

class TornMakerFile : public MakerFileTest, public testing::WithParamInterface<TornCase> {
 protected:
  Bytes Whole() {
    return ToBytes(paperfiles::BuildMakerFile({RecordOf({"A", 1, 0, 0, 300}), RecordOf({"B"}), RecordOf({"C", 1, 0, 0, 900})}));
  }
  Bytes Torn() {
    Bytes bytes = Whole();
    const size_t last = paperfiles::kMakerOffsetTableOffset + 4 * 3;
    platform::WriteU32LE(bytes.data() + last, static_cast<uint32_t>(U32At(bytes, last) + GetParam().lastOffsetBump));
    bytes.resize(bytes.size() - GetParam().cutFromEnd);
    return bytes;
  }
};

TEST_P(TornMakerFile, OpenAnswers1004) {
  testsupport::WriteFileBytes(MakerPath(), Torn());
  CMakerFile maker(MakerPath(), 0);
  EXPECT_EQ(maker.Open(), paperfiles::MakerFileCode::kLoadFailed);
  maker.Close();
  EXPECT_EQ(MakerBytes(), Torn());
}

TEST_P(TornMakerFile, SummaryAnswers1007) {
  testsupport::WriteFileBytes(MakerPath(), Whole());
  CMakerFile maker(MakerPath(), 0);
  ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
  // Another writer tears the file while it is open here.
  const Bytes torn = Torn();
  const std::string native = platform::posix::ToNativePath(MakerPath());
  FILE* out = std::fopen(native.c_str(), "r+b");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(std::fwrite(torn.data(), 1, torn.size(), out), torn.size());
  std::fclose(out);
  ASSERT_EQ(truncate(native.c_str(), static_cast<off_t>(torn.size())), 0);
  paperfiles::CMakerFileEntry entry;
  EXPECT_EQ(maker.FillFileEntry(entry), paperfiles::MakerFileCode::kSummaryReadFailed);
  maker.Close();
}

INSTANTIATE_TEST_SUITE_P(Cases, TornMakerFile,
                         testing::Values(TornCase{"last_byte_missing", 1, 0},
                                         TornCase{"last_body_half_missing", 500, 0},
                                         TornCase{"only_the_prefix_and_a_record", 1000, 0},
                                         TornCase{"cut_with_a_table_that_matches_no_record", 1, -7}),
                         [](const auto& param_info) { return std::string(param_info.param.what); });

}  // namespace
}  // namespace makertest
