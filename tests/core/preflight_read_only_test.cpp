#include <gtest/gtest.h>

#include <string>

#include "env/read_only_clearing.h"
#include "platform/fault_injector.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"
#include "support/test_folder.h"

namespace {

using platform::kAttrArchive;
using platform::kAttrHidden;
using platform::kAttrNormal;
using platform::kAttrReadOnly;
using platform::kAttrSystem;

// 2001-02-03 04:05:06 UTC in FILETIME ticks: an old stamp that a rewrite of
// the times from "now" would not give back.
constexpr platform::FileTime kOldStamp = 126257511060000000ull;

class ReadOnlyClearing : public testing::Test {
 protected:
  // A file with the given attributes and an old last-write time.
  std::string MakeFile(const std::string& path, uint32_t attributes) {
    testsupport::WriteFileText(path, "data");
    platform::FileTimes times = platform::GetFileTimes(path).ValueOr({});
    times.lastWrite = kOldStamp;
    times.lastAccess = kOldStamp;
    EXPECT_TRUE(platform::SetFileTimes(path, times));
    EXPECT_TRUE(platform::SetFileAttributes(path, attributes));
    return path;
  }
  uint32_t Attributes(const std::string& path) { return platform::GetFileAttributes(path).value_or(0xFFFFFFFF); }
  platform::FileTime LastWrite(const std::string& path) {
    const platform::Expected<platform::FileTimes> times = platform::GetFileTimes(path);
    EXPECT_TRUE(times);
    return times.ValueOr({}).lastWrite;
  }
  // The paper folder with its two picture folders.
  void MakePictureFolders() {
    ASSERT_TRUE(platform::CreateDirectory(paper / "emf"));
    ASSERT_TRUE(platform::CreateDirectory(paper / "jpg"));
  }

  platform::ScopedFaultReset faults;
  testsupport::TestFolder paper;
};

struct AttributeCase {
  uint32_t before;
  uint32_t after;
};

class ClearReadOnlyAttributes : public ReadOnlyClearing, public testing::WithParamInterface<AttributeCase> {};

TEST_P(ClearReadOnlyAttributes, RemovesOnlyReadOnlyAndKeepsTheTimes) {
  const std::string path = MakeFile(paper / "A.qpl", GetParam().before);
  EXPECT_EQ(env::ClearReadOnly(path), env::ClearResult::kCleared);
  EXPECT_EQ(Attributes(path), GetParam().after);
  EXPECT_EQ(LastWrite(path), kOldStamp);
}

INSTANTIATE_TEST_SUITE_P(Attributes, ClearReadOnlyAttributes,
                         testing::Values(AttributeCase{kAttrReadOnly, kAttrNormal},
                                         AttributeCase{kAttrReadOnly | kAttrHidden, kAttrHidden},
                                         AttributeCase{kAttrReadOnly | kAttrSystem | kAttrArchive,
                                                       kAttrSystem | kAttrArchive},
                                         AttributeCase{kAttrArchive, kAttrArchive},
                                         AttributeCase{kAttrNormal, kAttrNormal}));

TEST_F(ReadOnlyClearing, ClearReadOnlyOfAMissingFileAnswersZero) {
  EXPECT_EQ(env::ClearReadOnly(paper / "missing.qpl"), env::ClearResult::kNotCleared);
}

TEST_F(ReadOnlyClearing, FailedWritesAnswerTheirFileError) {
  const std::string path = MakeFile(paper / "A.qpl", kAttrReadOnly);
  platform::FaultInjector::FailNth(platform::FileOp::kSetAttributes, 1, platform::kErrorAccessDenied);
  EXPECT_EQ(env::ClearReadOnly(path).Code(), platform::kErrorAccessDenied);
  platform::FaultInjector::Reset();
  platform::FaultInjector::FailNth(platform::FileOp::kSetTimes, 1, platform::kErrorWriteFault);
  EXPECT_EQ(env::ClearReadOnly(path).Code(), platform::kErrorWriteFault);
}

TEST_F(ReadOnlyClearing, PaperFolderMakerFilesAndPicturesBecomeWritable) {
  MakePictureFolders();
  const std::string maker = MakeFile(paper / "MAKER1.QPL", kAttrReadOnly);
  const std::string hidden = MakeFile(paper / "maker2.qpl", kAttrReadOnly | kAttrHidden);
  const std::string emf = MakeFile(paper / "emf\\P1.emf", kAttrReadOnly);
  const std::string jpg = MakeFile(paper / "jpg\\P1.jpg", kAttrReadOnly | kAttrArchive);
  // Files outside the three patterns are not touched.
  const std::string other = MakeFile(paper / "notes.txt", kAttrReadOnly);
  const std::string jpgInEmf = MakeFile(paper / "emf\\P2.jpg", kAttrReadOnly);
  const std::string qplInJpg = MakeFile(paper / "jpg\\X.qpl", kAttrReadOnly);
  ASSERT_TRUE(platform::CreateDirectory(paper / "folder.qpl"));

  env::ClearPaperReadOnly(paper.Path());

  EXPECT_EQ(Attributes(maker), kAttrNormal);
  EXPECT_EQ(Attributes(hidden), kAttrHidden);
  EXPECT_EQ(Attributes(emf), kAttrNormal);
  EXPECT_EQ(Attributes(jpg), kAttrArchive);
  EXPECT_EQ(Attributes(other), kAttrReadOnly);
  EXPECT_EQ(Attributes(jpgInEmf), kAttrReadOnly);
  EXPECT_EQ(Attributes(qplInJpg), kAttrReadOnly);
  EXPECT_EQ(Attributes(paper / "folder.qpl") & platform::kAttrDirectory, platform::kAttrDirectory);
  for (const std::string& path : {maker, hidden, emf, jpg}) EXPECT_EQ(LastWrite(path), kOldStamp) << path;
}

TEST_F(ReadOnlyClearing, MissingPictureFoldersDoNotStopTheOthers) {
  ASSERT_TRUE(platform::CreateDirectory(paper / "jpg"));
  const std::string maker = MakeFile(paper / "A.qpl", kAttrReadOnly);
  const std::string jpg = MakeFile(paper / "jpg\\B.jpg", kAttrReadOnly);
  env::ClearPaperReadOnly(paper.Path());
  EXPECT_EQ(Attributes(maker), kAttrNormal);
  EXPECT_EQ(Attributes(jpg), kAttrNormal);
}

TEST_F(ReadOnlyClearing, EmptyOrMissingPaperFolderDoesNothing) {
  EXPECT_NO_THROW(env::ClearPaperReadOnly(""));
  EXPECT_NO_THROW(env::ClearPaperReadOnly(paper / "absent"));
  EXPECT_EQ(platform::FaultInjector::Count(platform::FileOp::kSetAttributes), 0);
}

// A failed attribute write in the "emf" folder ends the step: the maker files
// before it are cleared, the pictures after it keep their attributes, and no
// error leaves the operation.
TEST_F(ReadOnlyClearing, FailedWriteEndsTheStepSilently) {
  MakePictureFolders();
  const std::string maker = MakeFile(paper / "A.qpl", kAttrReadOnly);
  const std::string emf = MakeFile(paper / "emf\\B.emf", kAttrReadOnly);
  const std::string jpg = MakeFile(paper / "jpg\\C.jpg", kAttrReadOnly);
  platform::FaultInjector::FailNth(platform::FileOp::kSetAttributes, 1, platform::kErrorAccessDenied, "B.emf");
  EXPECT_NO_THROW(env::ClearPaperReadOnly(paper.Path()));
  EXPECT_EQ(Attributes(maker), kAttrNormal);
  EXPECT_EQ(Attributes(emf), kAttrReadOnly);
  EXPECT_EQ(Attributes(jpg), kAttrReadOnly);
}

}  // namespace
