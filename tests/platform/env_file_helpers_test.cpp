#include "env/file_helpers.h"

#include <gtest/gtest.h>

#include "platform/fault_injector.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"
#include "support/test_folder.h"

namespace {

using testsupport::TestFolder;

TEST(JoinPath, RefusesWhatWouldNotFitInMaxPath) {
  const std::string folder(250, 'a');
  EXPECT_EQ(env::JoinPath(folder, "12345678").value(), folder + "\\12345678");  // 260 with the terminator
  EXPECT_FALSE(env::JoinPath(folder, "123456789").has_value());
  EXPECT_EQ(env::JoinPath("", "Stikora.exe").value(), "\\Stikora.exe");
  EXPECT_EQ(env::JoinPath("C:\\表", "x").value(), "C:\\表\\x");
}

TEST(IsPlainFile, FilesOnly) {
  TestFolder folder;
  testsupport::WriteFileText(folder / "a.qpl", "x");
  ASSERT_TRUE(platform::CreateDirectory(folder / "emf"));
  EXPECT_EQ(env::IsPlainFile(folder / "a.qpl"), 1);
  EXPECT_EQ(env::IsPlainFile(folder / "emf"), 0);
  EXPECT_EQ(env::IsPlainFile(folder / "missing.qpl"), 0);
  EXPECT_EQ(env::IsPlainFile(folder / "nothere\\a.qpl"), 0);
}

TEST(IsFileLocked, AnswersTwoOnlyWhileAnotherOpenerHoldsTheFile) {
  TestFolder folder;
  testsupport::WriteFileText(folder / "Stikora.exe", "MZ");
  EXPECT_EQ(env::IsFileLocked(folder.Path(), "missing.exe"), 0);
  EXPECT_EQ(env::IsFileLocked(folder.Path(), "Stikora.exe"), 0);
  {
    platform::File holder;
    ASSERT_TRUE(holder.Open(folder / "Stikora.exe", platform::OpenMode::kRead, platform::ShareMode::kDenyNone));
    EXPECT_EQ(env::IsFileLocked(folder.Path(), "Stikora.exe"), 2);
  }
  // The test open itself holds nothing afterwards.
  EXPECT_EQ(env::IsFileLocked(folder.Path(), "Stikora.exe"), 0);
  platform::File exclusive;
  EXPECT_TRUE(exclusive.Open(folder / "Stikora.exe", platform::OpenMode::kReadWrite));
}

TEST(IsFileLocked, FolderWithTrailingSeparatorAndDoubleByteName) {
  TestFolder folder;
  testsupport::WriteFileText(folder / "表.dll", "MZ");
  EXPECT_EQ(env::IsFileLocked(folder.Path() + "\\", "表.dll"), 0);
  platform::File holder;
  ASSERT_TRUE(holder.Open(folder / "表.dll", platform::OpenMode::kRead, platform::ShareMode::kExclusive));
  EXPECT_EQ(env::IsFileLocked(folder.Path() + "\\", "表.dll"), 2);
}

TEST(DeleteFilesInFolder, DeletesPlainFilesAndLeavesSubFolders) {
  TestFolder folder;
  for (const char* name : {"a.qps", "b.qps", "ソ.emf"}) testsupport::WriteFileText(folder / name, name);
  ASSERT_TRUE(platform::CreateDirectory(folder / "sub"));
  testsupport::WriteFileText(folder / "sub\\kept.txt", "k");
  EXPECT_TRUE(platform::DeleteFilesInFolder(folder.Path() + "\\"));
  EXPECT_EQ(testsupport::ListFolder(folder.Path()), std::vector<std::string>{"sub"});
  EXPECT_TRUE(testsupport::FileExists(folder / "sub\\kept.txt"));
}

TEST(DeleteFilesInFolder, FirstFailedDeletionIsAnsweredAndTheRestAreLeft) {
  TestFolder folder;
  for (const char* name : {"a", "b", "c"}) testsupport::WriteFileText(folder / name, name);
  platform::FaultInjector::FailNth(platform::FileOp::kDelete, 2, platform::kErrorAccessDenied);
  EXPECT_EQ(platform::DeleteFilesInFolder(folder.Path() + "\\").Code(), platform::kErrorAccessDenied);
  EXPECT_EQ(testsupport::ListFolder(folder.Path()).size(), 2u);
}

TEST(DeleteFilesInFolder, ReadOnlyFileStopsTheDeletion) {
  TestFolder folder;
  testsupport::WriteFileText(folder / "locked", "x");
  ASSERT_TRUE(platform::SetFileAttributes(folder / "locked", platform::kAttrReadOnly));
  EXPECT_EQ(platform::DeleteFilesInFolder(folder.Path() + "\\").Code(), platform::kErrorAccessDenied);
  EXPECT_TRUE(testsupport::FileExists(folder / "locked"));
}

}  // namespace
