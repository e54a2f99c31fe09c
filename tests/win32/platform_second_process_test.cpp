// A file held open exclusively by another process: the holder process opens
// the file for reading and writing with no sharing and keeps it until told to
// let go. Pipes order the steps, so nothing waits on a clock.
#include <gtest/gtest.h>

#include <string>

#include "paperfiles/maker_file.h"
#include "platform/file.h"
#include "platform/win32/windows_api.h"
#include "platform/win_constants.h"
#include "support/crash_scenario.h"
#include "support/test_folder.h"
#include "support/win32/holder_process.h"

namespace {

using testsupport::HolderProcess;

uint32_t OpenError(const std::string& path, platform::OpenMode mode, platform::ShareMode share) {
  platform::File file;
  return file.Open(path, mode, share).Code();
}

TEST(SecondProcess, ExclusiveHolderLocksOutEveryOpenUntilItCloses) {
  testsupport::TestFolder folder;
  const std::string path = folder / "held.qpl";
  testsupport::WriteFileText(path, "held");

  HolderProcess holder("hold", path);
  ASSERT_TRUE(holder.Started());
  ASSERT_EQ(holder.Answer(), 'R');
  EXPECT_EQ(OpenError(path, platform::OpenMode::kRead, platform::ShareMode::kDenyNone),
            platform::kErrorSharingViolation);
  EXPECT_EQ(OpenError(path, platform::OpenMode::kReadWrite, platform::ShareMode::kExclusive),
            platform::kErrorSharingViolation);
  EXPECT_EQ(OpenError(path, platform::OpenMode::kCreate, platform::ShareMode::kExclusive),
            platform::kErrorSharingViolation);
  EXPECT_EQ(holder.Release(), 0u);

  EXPECT_EQ(OpenError(path, platform::OpenMode::kReadWrite, platform::ShareMode::kExclusive), 0u);
  EXPECT_EQ(testsupport::ReadFileBytes(path).size(), 4u);  // the refused create truncated nothing
}

TEST(SecondProcess, HolderCannotTakeAFileWeHold) {
  testsupport::TestFolder folder;
  const std::string path = folder / "ours.qpl";
  platform::File ours;
  ASSERT_TRUE(ours.Open(path, platform::OpenMode::kCreate, platform::ShareMode::kExclusive));
  HolderProcess other("hold", path);
  ASSERT_TRUE(other.Started());
  EXPECT_EQ(other.Answer(), 'F');
  EXPECT_EQ(other.Release(), 1u);
}

// A maker file that another process holds: the run answers 1010 and the
// holder's file is untouched, whole, with no replacement left beside it.
TEST(SecondProcess, MakerFileHeldElsewhereAnswers1010AndLosesNothing) {
  testsupport::TestFolder root;
  testsupport::CrashScenario scenario(root.Path(), 5);
  ASSERT_TRUE(scenario.Prepare());
  const std::string path = root.Path() + "\\Paper\\QMPLA1.QPL";
  const testsupport::Bytes before = testsupport::ReadFileBytes(path);
  HolderProcess holder("hold", path);
  ASSERT_TRUE(holder.Started());
  ASSERT_EQ(holder.Answer(), 'R');
  paperfiles::CMakerFile maker(path, 0);
  EXPECT_EQ(maker.Open(), paperfiles::MakerFileCode::kOpenFailed);
  maker.Close();
  EXPECT_EQ(holder.Release(), 0u);
  EXPECT_EQ(testsupport::ReadFileBytes(path), before);
  EXPECT_FALSE(testsupport::FileExists(path + ".qphnew"));
}

}  // namespace
