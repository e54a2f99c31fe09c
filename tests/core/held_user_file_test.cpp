// The one held user file: held while a run works on it (or its name, while
// it is missing), replaced whole through a replacement beside it, let go
// only for the moment of the replace, held again where the caller goes on,
// its stamp read right after the replace.
#include <gtest/gtest.h>

#include <string>

#include "env/file_helpers.h"
#include "paperfiles/file_stamp.h"
#include "paperfiles/held_user_file.h"
#include "paperfiles/replacement_file.h"
#include "platform/fault_injector.h"
#include "platform/win_constants.h"
#include "support/test_folder.h"

namespace {

using paperfiles::HeldUserFile;
using testsupport::Bytes;

class HeldUserFileTest : public testing::Test {
 protected:
  std::string Path() const { return folder_ / "QMPLA1.QPL"; }
  bool Locked() const { return env::IsFileLocked(folder_.Path(), "QMPLA1.QPL") == 2; }
  // Writes new content into the held file's replacement and flushes it.
  void WriteReplacement(HeldUserFile& file, const std::string& text) {
    const platform::Expected<platform::File*> out = file.Replacement();
    ASSERT_TRUE(out);
    ASSERT_TRUE((*out)->Write(text.data(), text.size()));
    ASSERT_TRUE(file.FinishReplacement());
  }
  std::string Content() const {
    const Bytes bytes = testsupport::ReadFileBytes(Path());
    return std::string(bytes.begin(), bytes.end());
  }
  // What the file held open holds (no one else may read it meanwhile).
  static std::string HeldContent(HeldUserFile& file) {
    platform::File* held = file.File();
    if (held == nullptr || !held->Seek(0)) return "(not held)";
    std::string text(64, '\0');
    text.resize(held->Read(text.data(), text.size()).ValueOr(0));
    return text;
  }

  testsupport::TestFolder folder_;
  platform::ScopedFaultReset faults_;
};

TEST_F(HeldUserFileTest, AnExistingFileIsHeldAndReplacedWholeThenHeldAgain) {
  testsupport::WriteFileText(Path(), "old");
  HeldUserFile file(Path());
  ASSERT_EQ(file.Hold(), HeldUserFile::HoldResult::kHeld);
  ASSERT_NE(file.File(), nullptr);
  EXPECT_TRUE(Locked());
  WriteReplacement(file, "new content");
  EXPECT_EQ(HeldContent(file), "old");  // nothing in place before the replace
  ASSERT_TRUE(file.PutReplacementInPlace(platform::FolderFlush::kNow, HeldUserFile::AfterReplace::kHoldAgain));
  EXPECT_TRUE(Locked());
  EXPECT_EQ(HeldContent(file), "new content");  // the new file is the one held
  ASSERT_TRUE(file.Stamp().has_value());
  file.Release();
  EXPECT_EQ(Content(), "new content");
  EXPECT_FALSE(Locked());
  EXPECT_EQ(paperfiles::ReadFileStamp(Path()), file.Stamp());
  EXPECT_EQ(testsupport::ListFolder(folder_.Path()), std::vector<std::string>{"QMPLA1.QPL"});
}

TEST_F(HeldUserFileTest, AMissingFileAppearsOnlyWhenReplacedAndIsLetGoWhenAsked) {
  HeldUserFile file(Path());
  ASSERT_EQ(file.Hold(), HeldUserFile::HoldResult::kMissing);
  EXPECT_FALSE(testsupport::FileExists(Path()));
  EXPECT_EQ(file.File(), nullptr);
  EXPECT_TRUE(file.Holds());
  // The name is held by the replacement, which no one else may open.
  EXPECT_EQ(env::IsFileLocked(folder_.Path(), std::string("QMPLA1.QPL") + paperfiles::kReplacementSuffix), 2);
  WriteReplacement(file, "made");
  ASSERT_TRUE(file.PutReplacementInPlace(platform::FolderFlush::kNow, HeldUserFile::AfterReplace::kLetGo));
  EXPECT_EQ(Content(), "made");
  EXPECT_FALSE(Locked());
  EXPECT_FALSE(file.Holds());
}

TEST_F(HeldUserFileTest, AMissingFileThatIsNeverReplacedLeavesNothing) {
  {
    HeldUserFile file(Path());
    ASSERT_EQ(file.Hold(), HeldUserFile::HoldResult::kMissing);
  }
  EXPECT_TRUE(testsupport::ListFolder(folder_.Path()).empty());
}

// A replace that fails leaves the old file in place, whole and held again;
// the replacement goes.
TEST_F(HeldUserFileTest, AFailedReplaceKeepsTheOldFileHeld) {
  testsupport::WriteFileText(Path(), "old");
  HeldUserFile file(Path());
  ASSERT_EQ(file.Hold(), HeldUserFile::HoldResult::kHeld);
  WriteReplacement(file, "new");
  platform::FaultInjector::FailNth(platform::FileOp::kReplace, 1, platform::kErrorAccessDenied);
  EXPECT_EQ(file.PutReplacementInPlace(platform::FolderFlush::kNow, HeldUserFile::AfterReplace::kHoldAgain).Code(),
            platform::kErrorAccessDenied);
  EXPECT_TRUE(Locked());
  EXPECT_EQ(HeldContent(file), "old");
  EXPECT_FALSE(file.Stamp().has_value());
  file.Release();
  EXPECT_EQ(Content(), "old");
  EXPECT_EQ(testsupport::ListFolder(folder_.Path()), std::vector<std::string>{"QMPLA1.QPL"});
}

TEST_F(HeldUserFileTest, AMissingFileWhoseReplaceFailsStaysMissing) {
  HeldUserFile file(Path());
  ASSERT_EQ(file.Hold(), HeldUserFile::HoldResult::kMissing);
  WriteReplacement(file, "new");
  platform::FaultInjector::FailNth(platform::FileOp::kReplace, 1, platform::kErrorAccessDenied);
  EXPECT_FALSE(file.PutReplacementInPlace(platform::FolderFlush::kNow, HeldUserFile::AfterReplace::kHoldAgain));
  EXPECT_FALSE(file.Holds());
  EXPECT_TRUE(testsupport::ListFolder(folder_.Path()).empty());
}

TEST_F(HeldUserFileTest, AFileAnotherProgramHoldsIsNotTaken) {
  testsupport::WriteFileText(Path(), "theirs");
  platform::File other;
  ASSERT_TRUE(other.Open(Path(), platform::OpenMode::kRead, platform::ShareMode::kDenyNone));
  HeldUserFile file(Path());
  EXPECT_EQ(file.Hold(), HeldUserFile::HoldResult::kFailed);
  EXPECT_FALSE(file.Holds());
  ASSERT_TRUE(other.Close());
  EXPECT_EQ(Content(), "theirs");
  EXPECT_EQ(testsupport::ListFolder(folder_.Path()), std::vector<std::string>{"QMPLA1.QPL"});
}

}  // namespace
