// Folders, search, deletion, attributes, copies and temporary names in the
// backend of this build.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/fault_injector.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"
#include "support/scoped_temp_path.h"
#include "support/test_folder.h"
#include "text/sjis.h"

namespace {

using platform::FindEntry;
using testsupport::Bytes;
using testsupport::FileExists;
using testsupport::ReadFileBytes;
using testsupport::TestFolder;
using testsupport::WriteFileText;

constexpr uint32_t kDosBits =
    platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem | platform::kAttrArchive;

std::vector<std::string> Names(const std::vector<FindEntry>& entries) {
  std::vector<std::string> names;
  for (const FindEntry& entry : entries) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

bool IsHexDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

// ---- search ------------------------------------------------------------

TEST(FindFiles, PatternsMatchWithoutRegardToCase) {
  TestFolder folder;
  WriteFileText(folder / "MAKER.QPL", "1");
  WriteFileText(folder / "other.qpl", "22");
  WriteFileText(folder / "notes.txt", "333");
  ASSERT_EQ(platform::CreateDirectory(folder / "emf"), 0u);

  EXPECT_EQ(Names(platform::FindFiles(folder / "*.qpl")), (std::vector<std::string>{"MAKER.QPL", "other.qpl"}));
  EXPECT_EQ(Names(platform::FindFiles(folder / "*.QPL")), (std::vector<std::string>{"MAKER.QPL", "other.qpl"}));
  EXPECT_EQ(Names(platform::FindFiles(folder / "maker.qpl")), (std::vector<std::string>{"MAKER.QPL"}));
  EXPECT_EQ(Names(platform::FindFiles(folder / "?????.txt")), (std::vector<std::string>{"notes.txt"}));
  EXPECT_EQ(Names(platform::FindFiles(folder / "*.*")),
            (std::vector<std::string>{"MAKER.QPL", "emf", "notes.txt", "other.qpl"}));
  EXPECT_TRUE(platform::FindFiles(folder / "*.emf").empty());
}

TEST(FindFiles, EntriesCarryAttributesSizeAndTime) {
  TestFolder folder;
  WriteFileText(folder / "a.qpl", "12345");
  ASSERT_EQ(platform::CreateDirectory(folder / "sub"), 0u);
  platform::FileTimes times;
  times.creation = times.lastAccess = times.lastWrite = 132'000'000'000'000'000ull;
  ASSERT_EQ(platform::SetFileTimes(folder / "a.qpl", times), 0u);

  for (const FindEntry& entry : platform::FindFiles(folder / "*.*")) {
    if (entry.name == "sub") {
      EXPECT_NE(entry.attributes & platform::kAttrDirectory, 0u);
    } else {
      EXPECT_EQ(entry.name, "a.qpl");
      EXPECT_EQ(entry.attributes & platform::kAttrDirectory, 0u);
      EXPECT_EQ(entry.size, 5u);
      EXPECT_EQ(entry.lastWriteTime, times.lastWrite);
    }
  }
  EXPECT_EQ(platform::FindFiles(folder / "*.*").size(), 2u);
}

TEST(FindFiles, MissingFolderGivesNothing) {
  TestFolder folder;
  EXPECT_TRUE(platform::FindFiles(folder / "missing\\*.*").empty());
  EXPECT_TRUE(platform::FindFiles(folder / "missing.qpl").empty());
}

// ---- double-byte names -------------------------------------------------

// Names whose second byte is 0x5C, the code of the backslash.
class DoubleByteNames : public ::testing::TestWithParam<const char*> {};

TEST_P(DoubleByteNames, CreatedFoundOpenedAndDeleted) {
  const std::string name = GetParam();
  ASSERT_NE(name.find('\x5C'), std::string::npos);  // the literal is Shift-JIS at run time
  TestFolder folder;
  const std::string path = folder / name;
  WriteFileText(path, "paper");

  EXPECT_EQ(Names(platform::FindFiles(path)), (std::vector<std::string>{name}));
  EXPECT_EQ(Names(platform::FindFiles(folder / "*.*")), (std::vector<std::string>{name}));
  EXPECT_EQ(Names(platform::FindFiles(folder / "*.qpl")), (std::vector<std::string>{name}));
  EXPECT_EQ(ReadFileBytes(path), (Bytes{'p', 'a', 'p', 'e', 'r'}));
  EXPECT_EQ(platform::DeleteFile(path), 0u);
  EXPECT_FALSE(FileExists(path));
  EXPECT_TRUE(platform::FindFiles(folder / "*.*").empty());
}

INSTANTIATE_TEST_SUITE_P(Platform, DoubleByteNames, ::testing::Values("表.qpl", "ソフト.qpl", "予定表.qpl"));

TEST(DoubleByteNames, FolderEndingInTrailByteBackslash) {
  TestFolder folder;
  const std::string sub = folder / "表";
  ASSERT_EQ(platform::CreateDirectory(sub), 0u);
  WriteFileText(sub + "\\a.qpl", "x");
  EXPECT_EQ(Names(platform::FindFiles(sub + "\\*.qpl")), (std::vector<std::string>{"a.qpl"}));
  const std::vector<FindEntry> top = platform::FindFiles(folder / "*.*");
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].name, "表");
  EXPECT_NE(top[0].attributes & platform::kAttrDirectory, 0u);
  EXPECT_EQ(platform::DeleteFile(sub + "\\a.qpl"), 0u);
  EXPECT_EQ(platform::RemoveDirectory(sub), 0u);
}

TEST(DoubleByteNames, WildcardsTakeWholeCharacters) {
  TestFolder folder;
  WriteFileText(folder / "ア.qpl", "1");  // 0x83 0x41: the trail byte is the code of "A"
  WriteFileText(folder / "ヂ.qpl", "2");  // 0x83 0x61: the trail byte is the code of "a"
  EXPECT_EQ(Names(platform::FindFiles(folder / "ア.qpl")), (std::vector<std::string>{"ア.qpl"}));
  EXPECT_EQ(Names(platform::FindFiles(folder / "ア*")), (std::vector<std::string>{"ア.qpl"}));
  EXPECT_EQ(Names(platform::FindFiles(folder / "?.qpl")), (std::vector<std::string>{"ア.qpl", "ヂ.qpl"}));
}

// ---- deletion and folders -----------------------------------------------

TEST(DeleteFile, AnswersWin32Codes) {
  TestFolder folder;
  EXPECT_EQ(platform::DeleteFile(folder / "missing"), platform::kErrorFileNotFound);

  WriteFileText(folder / "open", "x");
  {
    platform::File holder;
    holder.Open(folder / "open", platform::OpenMode::kRead, platform::ShareMode::kDenyNone);
    EXPECT_EQ(platform::DeleteFile(folder / "open"), platform::kErrorSharingViolation);
  }
  EXPECT_TRUE(FileExists(folder / "open"));
  EXPECT_EQ(platform::DeleteFile(folder / "open"), 0u);
  EXPECT_FALSE(FileExists(folder / "open"));

  ASSERT_EQ(platform::CreateDirectory(folder / "sub"), 0u);
  EXPECT_EQ(platform::DeleteFile(folder / "sub"), platform::kErrorAccessDenied);
}

TEST(DeleteFile, InjectedFaultLeavesTheFile) {
  TestFolder folder;
  WriteFileText(folder / "a", "x");
  platform::FaultInjector::FailNth(platform::FileOp::kDelete, 1, platform::kErrorAccessDenied);
  EXPECT_EQ(platform::DeleteFile(folder / "a"), platform::kErrorAccessDenied);
  EXPECT_TRUE(FileExists(folder / "a"));
  EXPECT_EQ(platform::DeleteFile(folder / "a"), 0u);
}

TEST(Folders, CreateAndRemoveAnswerWin32Codes) {
  TestFolder folder;
  const std::string sub = folder / "sub";
  EXPECT_EQ(platform::CreateDirectory(sub), 0u);
  EXPECT_EQ(platform::CreateDirectory(sub), platform::kErrorAlreadyExists);
  EXPECT_EQ(platform::CreateDirectory(folder / "missing\\sub"), platform::kErrorPathNotFound);
  ASSERT_TRUE(platform::GetFileAttributes(sub).has_value());
  EXPECT_NE(*platform::GetFileAttributes(sub) & platform::kAttrDirectory, 0u);

  WriteFileText(sub + "\\a", "x");
  EXPECT_EQ(platform::RemoveDirectory(sub), platform::kErrorDirNotEmpty);
  ASSERT_EQ(platform::DeleteFile(sub + "\\a"), 0u);
  EXPECT_EQ(platform::RemoveDirectory(sub), 0u);
  EXPECT_FALSE(FileExists(sub));
}

TEST(Folders, InjectedCreateFaultCreatesNothing) {
  TestFolder folder;
  platform::FaultInjector::FailNth(platform::FileOp::kCreateDirectory, 1, platform::kErrorDiskFull);
  EXPECT_EQ(platform::CreateDirectory(folder / "sub"), platform::kErrorDiskFull);
  EXPECT_FALSE(FileExists(folder / "sub"));
}

// ---- attributes ----------------------------------------------------------

struct AttributeCase {
  const char* name;
  uint32_t set;
  uint32_t expected;  // the DOS bits read back
};

class Attributes : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(Attributes, ReadBackAsSet) {
  TestFolder folder;
  const std::string path = folder / "a.qpl";
  WriteFileText(path, "x");
  ASSERT_EQ(platform::SetFileAttributes(path, GetParam().set), 0u);
  const std::optional<uint32_t> attributes = platform::GetFileAttributes(path);
  ASSERT_TRUE(attributes.has_value());
  // Wine reports every plain file as archived, so archive is only checked
  // where it was set.
  EXPECT_EQ(*attributes & kDosBits & ~platform::kAttrArchive, GetParam().expected & ~platform::kAttrArchive);
  EXPECT_EQ(*attributes & GetParam().expected & platform::kAttrArchive, GetParam().expected & platform::kAttrArchive);
  EXPECT_EQ(*attributes & platform::kAttrDirectory, 0u);
}

const AttributeCase kAttributeCases[] = {
    {"Normal", platform::kAttrNormal, 0},
    {"ReadOnly", platform::kAttrReadOnly, platform::kAttrReadOnly},
    {"HiddenArchive", platform::kAttrHidden | platform::kAttrArchive, platform::kAttrHidden | platform::kAttrArchive},
    {"AllFour", kDosBits, kDosBits},
};

INSTANTIATE_TEST_SUITE_P(Platform, Attributes, ::testing::ValuesIn(kAttributeCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Attributes, ClearingReadOnlyKeepsHiddenSystemAndArchive) {
  TestFolder folder;
  const std::string path = folder / "a.qpl";
  WriteFileText(path, "x");
  ASSERT_EQ(platform::SetFileAttributes(path, kDosBits), 0u);
  const uint32_t before = *platform::GetFileAttributes(path);
  ASSERT_EQ(platform::SetFileAttributes(path, before & ~platform::kAttrReadOnly), 0u);
  EXPECT_EQ(*platform::GetFileAttributes(path) & kDosBits,
            platform::kAttrHidden | platform::kAttrSystem | platform::kAttrArchive);
  platform::File file;
  file.Open(path, platform::OpenMode::kReadWrite);  // writable again
  EXPECT_TRUE(file.IsOpen());
}

TEST(Attributes, MissingPath) {
  TestFolder folder;
  EXPECT_FALSE(platform::GetFileAttributes(folder / "missing").has_value());
  EXPECT_EQ(platform::SetFileAttributes(folder / "missing", platform::kAttrNormal), platform::kErrorFileNotFound);
}

TEST(Attributes, InjectedFaultChangesNothing) {
  TestFolder folder;
  WriteFileText(folder / "a", "x");
  ASSERT_EQ(platform::SetFileAttributes(folder / "a", platform::kAttrReadOnly), 0u);
  platform::FaultInjector::FailNth(platform::FileOp::kSetAttributes, 1, platform::kErrorAccessDenied);
  EXPECT_EQ(platform::SetFileAttributes(folder / "a", platform::kAttrNormal), platform::kErrorAccessDenied);
  EXPECT_NE(*platform::GetFileAttributes(folder / "a") & platform::kAttrReadOnly, 0u);
  (void)platform::SetFileAttributes(folder / "a", platform::kAttrNormal);
}

class ReadOnlyFile : public ::testing::TestWithParam<platform::OpenMode> {};

TEST_P(ReadOnlyFile, CannotBeOpenedForWriting) {
  TestFolder folder;
  const std::string path = folder / "a.qpl";
  WriteFileText(path, "abc");
  ASSERT_EQ(platform::SetFileAttributes(path, platform::kAttrReadOnly), 0u);
  platform::File file;
  uint32_t error = 0;
  try {
    file.Open(path, GetParam());
  } catch (const platform::FileError& e) {
    error = e.Code();
  }
  EXPECT_EQ(error, platform::kErrorAccessDenied);
  EXPECT_EQ(ReadFileBytes(path).size(), 3u);  // not truncated
  (void)platform::SetFileAttributes(path, platform::kAttrNormal);
}

INSTANTIATE_TEST_SUITE_P(Platform, ReadOnlyFile,
                         ::testing::Values(platform::OpenMode::kReadWrite, platform::OpenMode::kOpenOrCreate,
                                           platform::OpenMode::kCreate));

TEST(ReadOnlyFile, CanBeReadButNotDeleted) {
  TestFolder folder;
  const std::string path = folder / "a.qpl";
  WriteFileText(path, "abc");
  ASSERT_EQ(platform::SetFileAttributes(path, platform::kAttrReadOnly), 0u);
  EXPECT_EQ(ReadFileBytes(path).size(), 3u);
  EXPECT_EQ(platform::DeleteFile(path), platform::kErrorAccessDenied);
  EXPECT_TRUE(FileExists(path));
  ASSERT_EQ(platform::SetFileAttributes(path, platform::kAttrNormal), 0u);
  EXPECT_EQ(platform::DeleteFile(path), 0u);
}

// ---- time stamps ---------------------------------------------------------

TEST(FileTimes, SetThenGetRoundTrips) {
  TestFolder folder;
  const std::string path = folder / "a";
  WriteFileText(path, "x");
  platform::FileTimes set;
  set.creation = 125'000'000'000'000'000ull;
  set.lastAccess = 131'111'111'111'230'000ull;  // millisecond steps, as a calendar time gives
  set.lastWrite = 133'222'222'222'220'000ull;
  ASSERT_EQ(platform::SetFileTimes(path, set), 0u);
  platform::FileTimes got;
  ASSERT_EQ(platform::GetFileTimes(path, got), 0u);
  EXPECT_EQ(got.lastWrite, set.lastWrite);
  EXPECT_EQ(got.lastAccess, set.lastAccess);
}

TEST(FileTimes, MissingFileAndInjectedFault) {
  TestFolder folder;
  platform::FileTimes times;
  EXPECT_EQ(platform::GetFileTimes(folder / "missing", times), platform::kErrorFileNotFound);
  EXPECT_EQ(platform::SetFileTimes(folder / "missing", times), platform::kErrorFileNotFound);

  WriteFileText(folder / "a", "x");
  platform::FileTimes before;
  ASSERT_EQ(platform::GetFileTimes(folder / "a", before), 0u);
  platform::FaultInjector::FailNth(platform::FileOp::kSetTimes, 1, platform::kErrorAccessDenied);
  times.lastWrite = times.lastAccess = times.creation = 120'000'000'000'000'000ull;
  EXPECT_EQ(platform::SetFileTimes(folder / "a", times), platform::kErrorAccessDenied);
  platform::FileTimes after;
  ASSERT_EQ(platform::GetFileTimes(folder / "a", after), 0u);
  EXPECT_EQ(after.lastWrite, before.lastWrite);
}

TEST(FileTimes, ReadableWhileTheFileIsHeldExclusively) {
  TestFolder folder;
  const std::string path = folder / "a";
  platform::File holder;
  holder.Open(path, platform::OpenMode::kCreate, platform::ShareMode::kExclusive);
  platform::FileTimes times;
  EXPECT_EQ(platform::GetFileTimes(path, times), 0u);
  EXPECT_NE(times.lastWrite, 0u);
}

// ---- copies ----------------------------------------------------------------

TEST(CopyFile, ReplacesTheTarget) {
  TestFolder folder;
  WriteFileText(folder / "from", "new");
  WriteFileText(folder / "to", "older and longer");
  EXPECT_EQ(platform::CopyFile(folder / "from", folder / "to"), 0u);
  EXPECT_EQ(ReadFileBytes(folder / "to"), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(ReadFileBytes(folder / "from"), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(platform::CopyFile(folder / "from", folder / "fresh"), 0u);
  EXPECT_EQ(ReadFileBytes(folder / "fresh"), (Bytes{'n', 'e', 'w'}));
}

TEST(CopyFile, FailuresLeaveTheTargetAlone) {
  TestFolder folder;
  WriteFileText(folder / "to", "keep");
  EXPECT_EQ(platform::CopyFile(folder / "missing", folder / "to"), platform::kErrorFileNotFound);

  WriteFileText(folder / "from", "new");
  {
    platform::File holder;
    holder.Open(folder / "from", platform::OpenMode::kReadWrite, platform::ShareMode::kExclusive);
    EXPECT_EQ(platform::CopyFile(folder / "from", folder / "to"), platform::kErrorSharingViolation);
  }
  ASSERT_EQ(platform::SetFileAttributes(folder / "to", platform::kAttrReadOnly), 0u);
  EXPECT_EQ(platform::CopyFile(folder / "from", folder / "to"), platform::kErrorAccessDenied);
  EXPECT_EQ(ReadFileBytes(folder / "to"), (Bytes{'k', 'e', 'e', 'p'}));
  (void)platform::SetFileAttributes(folder / "to", platform::kAttrNormal);
}

TEST(CopyFile, InjectedWriteFaultIsTheAnswer) {
  TestFolder folder;
  WriteFileText(folder / "from", "data");
  platform::FaultInjector::FailNth(platform::FileOp::kWrite, 1, platform::kErrorDiskFull, "to");
  EXPECT_EQ(platform::CopyFile(folder / "from", folder / "to"), platform::kErrorDiskFull);
}

// A flushed copy flushes its file once (FlushFileBuffers, fsync), and its
// failure is the answer: the copy is then not known to be on the disk.
TEST(CopyFile, FlushedCopyFlushesTheTargetAndAnswersItsFailure) {
  TestFolder folder;
  WriteFileText(folder / "from", "data");
  platform::FaultInjector::FailNth(platform::FileOp::kFlush, 1 << 30, platform::kErrorDiskFull, "to");
  EXPECT_EQ(platform::CopyFile(folder / "from", folder / "to", platform::CopyFlush::kFlush), 0u);
  EXPECT_EQ(platform::FaultInjector::Count(platform::FileOp::kFlush), 1);
  EXPECT_EQ(platform::CopyFile(folder / "from", folder / "to2"), 0u);
  EXPECT_EQ(platform::FaultInjector::Count(platform::FileOp::kFlush), 1);  // unflushed by default
  EXPECT_EQ(ReadFileBytes(folder / "to"), (Bytes{'d', 'a', 't', 'a'}));

  platform::FaultInjector::FailNth(platform::FileOp::kFlush, 1, platform::kErrorDiskFull, "to");
  EXPECT_EQ(platform::CopyFile(folder / "from", folder / "to", platform::CopyFlush::kFlush), platform::kErrorDiskFull);
}

// ---- folder flushes ----------------------------------------------------------

// Linux flushes the folder; Windows (and Wine) has nothing to flush but
// answers as for any folder.
TEST(FlushFolder, AnswersSuccessForAFolderAndAnErrorOtherwise) {
  TestFolder folder;
  EXPECT_EQ(platform::FlushFolder(folder.Path()), 0u);
  EXPECT_EQ(platform::FlushFolder(folder.Path() + "\\"), 0u);
  ASSERT_EQ(platform::CreateDirectory(folder / "表"), 0u);
  EXPECT_EQ(platform::FlushFolder(folder / "表"), 0u);
  EXPECT_NE(platform::FlushFolder(folder / "missing"), 0u);
  WriteFileText(folder / "file", "x");
  EXPECT_NE(platform::FlushFolder(folder / "file"), 0u);

  platform::FaultInjector::FailNth(platform::FileOp::kFlush, 1, platform::kErrorDiskFull, "表");
  EXPECT_EQ(platform::FlushFolder(folder / "表"), platform::kErrorDiskFull);
}

// ---- temporary folder and names ------------------------------------------

TEST(TempPath, EndsWithBackslashAndCanBeRedirected) {
  const std::string own = platform::GetTempPath();
  ASSERT_FALSE(own.empty());
  EXPECT_TRUE(text::EndsWithBackslash(own));

  TestFolder folder;
  {
    testsupport::ScopedTempPath tempPath(folder.Path());
    EXPECT_EQ(platform::GetTempPath(), folder.Path() + "\\");
    tempPath.Point(folder.Path() + "\\");
    EXPECT_EQ(platform::GetTempPath(), folder.Path() + "\\");
  }
  EXPECT_EQ(platform::GetTempPath(), own);
}

TEST(PrivateFolder, IsMadeWhenMissingAndTakenWhenThere) {
  TestFolder folder;
  const std::string work = folder / "work\\";
  EXPECT_EQ(platform::PreparePrivateFolder(work, false), platform::FolderProblem::kUnavailable);
  EXPECT_EQ(platform::PreparePrivateFolder(work, true), platform::FolderProblem::kNone);
  EXPECT_EQ(platform::GetFileAttributes(work).value_or(0) & platform::kAttrDirectory, platform::kAttrDirectory);
  EXPECT_EQ(platform::PreparePrivateFolder(work, true), platform::FolderProblem::kNone);
  EXPECT_EQ(platform::PreparePrivateFolder(work, false), platform::FolderProblem::kNone);
}

TEST(PrivateFolder, AFileInItsPlaceIsRefusedAndNamed) {
  TestFolder folder;
  testsupport::WriteFileText(folder / "work", "x");
  EXPECT_EQ(platform::PreparePrivateFolder(folder / "work\\", true), platform::FolderProblem::kNotFolder);
  const std::string text = platform::FolderProblemText(platform::FolderProblem::kNotFolder, folder / "work\\");
  EXPECT_NE(text.find(platform::DisplayPath(folder / "work")), std::string::npos) << text;
  EXPECT_EQ(testsupport::ReadFileBytes(folder / "work"), Bytes({'x'}));
}

TEST(DisplayPath, IsTheNativeForm) {
#ifdef _WIN32
  EXPECT_EQ(platform::DisplayPath("C:\\a\\表\\b.qps"), "C:\\a\\表\\b.qps");
#else
  // The trail byte 0x5C of "表" stays.
  EXPECT_EQ(platform::DisplayPath("\\tmp\\表\\b.qps"), "/tmp/表/b.qps");
#endif
}

TEST(TempFileName, UniqueZeroCreatesAnEmptyFileWithAFreshName) {
  TestFolder folder;
  std::string first, second;
  ASSERT_EQ(platform::GetTempFileName(folder.Path(), "QMAxyz", 0, first), 0u);
  ASSERT_EQ(platform::GetTempFileName(folder.Path() + "\\", "QMAxyz", 0, second), 0u);
  EXPECT_NE(first, second);
  for (const std::string& name : {first, second}) {
    const std::string prefix = folder.Path() + "\\QMA";
    ASSERT_GT(name.size(), prefix.size() + 4);
    EXPECT_EQ(name.substr(0, prefix.size()), prefix);
    EXPECT_TRUE(text::EqualsNoCase(name.substr(name.size() - 4), ".TMP")) << name;
    EXPECT_TRUE(IsHexDigits(name.substr(prefix.size(), name.size() - 4 - prefix.size()))) << name;
    EXPECT_TRUE(FileExists(name));
    EXPECT_TRUE(ReadFileBytes(name).empty());
  }
  EXPECT_EQ(testsupport::ListFolder(folder.Path()).size(), 2u);
}

TEST(TempFileName, GivenNumberOnlyFormsTheName) {
  TestFolder folder;
  std::string name;
  ASSERT_EQ(platform::GetTempFileName(folder.Path(), "qpl", 0x12AB, name), 0u);
  EXPECT_TRUE(text::EqualsNoCase(name, folder.Path() + "\\qpl12AB.TMP")) << name;
  EXPECT_FALSE(FileExists(name));
}

TEST(TempFileName, FailuresCreateNothing) {
  TestFolder folder;
  std::string name;
  EXPECT_EQ(platform::GetTempFileName(folder / "missing", "QMB", 0, name), platform::kErrorDirectory);
  platform::FaultInjector::FailNth(platform::FileOp::kTempName, 1, platform::kErrorDiskFull);
  EXPECT_EQ(platform::GetTempFileName(folder.Path(), "QMB", 0, name), platform::kErrorDiskFull);
  EXPECT_TRUE(testsupport::ListFolder(folder.Path()).empty());
}

// A work file made through the handle that then writes, reads, stamps and
// deletes it.
TEST(TempFile, IsMadeUnderAFreshNameAndHeldExclusively) {
  TestFolder folder;
  platform::File first;
  platform::File second;
  const std::string firstName = first.CreateTemp(folder.Path(), "QMAxyz");
  const std::string secondName = second.CreateTemp(folder.Path() + "\\", "QMAxyz");
  EXPECT_NE(firstName, secondName);
  const std::string prefix = folder.Path() + "\\QMA";
  ASSERT_GT(firstName.size(), prefix.size() + 4);
  EXPECT_EQ(firstName.substr(0, prefix.size()), prefix);
  EXPECT_TRUE(IsHexDigits(firstName.substr(prefix.size(), firstName.size() - 4 - prefix.size()))) << firstName;
  EXPECT_TRUE(text::EqualsNoCase(firstName.substr(firstName.size() - 4), ".TMP")) << firstName;
  EXPECT_EQ(first.Path(), firstName);

  const std::string text = "work";
  first.Write(text.data(), text.size());
  first.Seek(0);
  char back[4] = {};
  EXPECT_EQ(first.Read(back, sizeof back), 4u);
  EXPECT_EQ(std::string(back, 4), text);
  platform::File other;
  EXPECT_THROW(other.Open(firstName, platform::OpenMode::kRead, platform::ShareMode::kDenyNone), platform::FileError);

  EXPECT_TRUE(first.CloseAndDelete());
  EXPECT_FALSE(first.IsOpen());
  EXPECT_FALSE(FileExists(firstName));
  EXPECT_TRUE(second.CloseAndDelete());
  EXPECT_TRUE(testsupport::ListFolder(folder.Path()).empty());
  EXPECT_FALSE(second.CloseAndDelete());  // nothing open: nothing to delete
}

TEST(TempFile, FailuresMakeNothing) {
  TestFolder folder;
  platform::File file;
  try {
    (void)file.CreateTemp(folder / "missing", "QMB");
    ADD_FAILURE() << "a missing folder gave a work file";
  } catch (const platform::FileError& error) {
    EXPECT_EQ(error.Code(), platform::kErrorDirectory);
  }
  platform::FaultInjector::FailNth(platform::FileOp::kTempName, 1, platform::kErrorDiskFull);
  try {
    (void)file.CreateTemp(folder.Path(), "QMB");
    ADD_FAILURE() << "an injected failure gave a work file";
  } catch (const platform::FileError& error) {
    EXPECT_EQ(error.Code(), platform::kErrorDiskFull);
  }
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(testsupport::ListFolder(folder.Path()).empty());
}

TEST(TempFile, TakesTimesThroughItsHandle) {
  TestFolder folder;
  platform::File file;
  const std::string name = file.CreateTemp(folder.Path(), "QMB");
  const platform::FileTime stamp = 127000000000000000ull;  // 2003-06-14
  file.SetTimes({stamp, stamp, stamp});
  EXPECT_EQ(file.Times().lastWrite, stamp);
  EXPECT_EQ(file.Times().lastAccess, stamp);
  file.Close();
  platform::FileTimes times;
  ASSERT_EQ(platform::GetFileTimes(name, times), 0u);
  EXPECT_EQ(times.lastWrite, stamp);
}

}  // namespace
