// Replacing a file in one step (the new content written beside it, flushed,
// then put in its place), and creating a file only when its name is free, in
// the backend of this build.
#include <gtest/gtest.h>

#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/native_path.h"
#endif

#include "platform/fault_injector.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"
#include "support/test_folder.h"

namespace {

using testsupport::FileExists;
using testsupport::ReadFileBytes;
using testsupport::TestFolder;
using testsupport::WriteFileText;

constexpr uint32_t kKeptBits = platform::kAttrHidden | platform::kAttrSystem | platform::kAttrArchive;

std::string Text(const testsupport::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

void WriteFlushed(const std::string& path, const std::string& text) {
  platform::File file;
  ASSERT_TRUE(file.Open(path, platform::OpenMode::kCreate));
  ASSERT_TRUE(file.Write(text.data(), text.size()));
  ASSERT_TRUE(file.Flush());
  ASSERT_TRUE(file.Close());
}

struct KeptAttributes {
  const char* name;
  uint32_t old;
};

class ReplaceFileAttributes : public testing::TestWithParam<KeptAttributes> {};

TEST_P(ReplaceFileAttributes, NewContentTakesTheOldFilesAttributes) {
  TestFolder folder;
  const std::string target = folder / "QMPLA1.QPL";
  const std::string replacement = folder / "QMPLA1.QPL.new";
  WriteFileText(target, "old");
  ASSERT_TRUE(platform::SetFileAttributes(target, GetParam().old));
  WriteFlushed(replacement, "new content");
  ASSERT_TRUE(platform::ReplaceFile(replacement, target));
  EXPECT_EQ(Text(ReadFileBytes(target)), "new content");
  EXPECT_FALSE(FileExists(replacement));
  // Hidden and system exactly as before; archive kept (a file system may set
  // it on any change, as it does for a new file).
  const uint32_t now = *platform::GetFileAttributes(target);
  const uint32_t hiddenSystem = platform::kAttrHidden | platform::kAttrSystem;
  EXPECT_EQ(now & hiddenSystem, GetParam().old & hiddenSystem);
  EXPECT_EQ(now & GetParam().old & platform::kAttrArchive, GetParam().old & platform::kAttrArchive);
}

INSTANTIATE_TEST_SUITE_P(Platform, ReplaceFileAttributes,
                         testing::Values(KeptAttributes{"Normal", platform::kAttrNormal},
                                         KeptAttributes{"Archive", platform::kAttrArchive},
                                         KeptAttributes{"HiddenSystemArchive", kKeptBits}),
                         [](const auto& p) { return std::string(p.param.name); });

#ifndef _WIN32
// The new content keeps the old file's owner and group where the process may
// give them (root may, as in CI; others keep their own and skip this).
TEST(ReplaceFile, NewContentKeepsTheOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only a privileged process may give a file to another owner";
  TestFolder folder;
  WriteFileText(folder / "a", "old");
  const std::string native = platform::posix::ToNativePath(folder / "a");
  ASSERT_EQ(chown(native.c_str(), 4321, 8765), 0);
  WriteFlushed(folder / "a.new", "new");
  ASSERT_TRUE(platform::ReplaceFile(folder / "a.new", folder / "a"));
  struct stat st {};
  ASSERT_EQ(stat(native.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 8765u);
  EXPECT_EQ(Text(ReadFileBytes(folder / "a")), "new");
}
#endif

TEST(ReplaceFile, WithoutTargetTheReplacementTakesTheName) {
  TestFolder folder;
  WriteFlushed(folder / "b.new", "b");
  ASSERT_TRUE(platform::ReplaceFile(folder / "b.new", folder / "b"));
  EXPECT_EQ(Text(ReadFileBytes(folder / "b")), "b");
  EXPECT_FALSE(FileExists(folder / "b.new"));
}

TEST(ReplaceFile, InjectedFaultLeavesBothFiles) {
  TestFolder folder;
  WriteFileText(folder / "a", "old");
  WriteFlushed(folder / "a.new", "new");
  platform::FaultInjector::FailNth(platform::FileOp::kReplace, 1, platform::kErrorAccessDenied);
  EXPECT_EQ(platform::ReplaceFile(folder / "a.new", folder / "a").Code(), platform::kErrorAccessDenied);
  EXPECT_EQ(Text(ReadFileBytes(folder / "a")), "old");
  EXPECT_EQ(Text(ReadFileBytes(folder / "a.new")), "new");
}

TEST(FileFlush, InjectedFaultAnswersItsCode) {
  TestFolder folder;
  platform::File file;
  ASSERT_TRUE(file.Open(folder / "f", platform::OpenMode::kCreate));
  ASSERT_TRUE(file.Write("x", 1));
  platform::FaultInjector::FailNth(platform::FileOp::kFlush, 1, platform::kErrorWriteFault);
  EXPECT_EQ(file.Flush().Code(), platform::kErrorWriteFault);
  ASSERT_TRUE(file.Flush());  // the next one goes through
  ASSERT_TRUE(file.Close());
}

TEST(CreateNew, RefusesANameInUseAndLeavesItsFile) {
  TestFolder folder;
  WriteFileText(folder / "taken", "keep");
  platform::File file;
  EXPECT_EQ(file.Open(folder / "taken", platform::OpenMode::kCreateNew).Code(), platform::kErrorFileExists);
  EXPECT_EQ(Text(ReadFileBytes(folder / "taken")), "keep");
  ASSERT_TRUE(file.Open(folder / "free", platform::OpenMode::kCreateNew));
  EXPECT_TRUE(file.IsOpen());
  ASSERT_TRUE(file.Close());
  EXPECT_TRUE(FileExists(folder / "free"));
}

}  // namespace
