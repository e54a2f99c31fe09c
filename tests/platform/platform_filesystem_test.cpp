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
  ASSERT_TRUE(platform::CreateDirectory(folder / "emf"));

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
  ASSERT_TRUE(platform::CreateDirectory(folder / "sub"));
  platform::FileTimes times;
  times.creation = times.lastAccess = times.lastWrite = 132'000'000'000'000'000ull;
  ASSERT_TRUE(platform::SetFileTimes(folder / "a.qpl", times));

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
  EXPECT_TRUE(platform::DeleteFile(path));
  EXPECT_FALSE(FileExists(path));
  EXPECT_TRUE(platform::FindFiles(folder / "*.*").empty());
}

INSTANTIATE_TEST_SUITE_P(Platform, DoubleByteNames, ::testing::Values("表.qpl", "ソフト.qpl", "予定表.qpl"));

TEST(DoubleByteNames, FolderEndingInTrailByteBackslash) {
  TestFolder folder;
  const std::string sub = folder / "表";
  ASSERT_TRUE(platform::CreateDirectory(sub));
  WriteFileText(sub + "\\a.qpl", "x");
  EXPECT_EQ(Names(platform::FindFiles(sub + "\\*.qpl")), (std::vector<std::string>{"a.qpl"}));
  const std::vector<FindEntry> top = platform::FindFiles(folder / "*.*");
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].name, "表");
  EXPECT_NE(top[0].attributes & platform::kAttrDirectory, 0u);
  EXPECT_TRUE(platform::DeleteFile(sub + "\\a.qpl"));
  EXPECT_TRUE(platform::RemoveDirectory(sub));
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
  EXPECT_EQ(platform::DeleteFile(folder / "missing").Code(), platform::kErrorFileNotFound);

  WriteFileText(folder / "open", "x");
  {
    platform::File holder;
    ASSERT_TRUE(holder.Open(folder / "open", platform::OpenMode::kRead, platform::ShareMode::kDenyNone));
    EXPECT_EQ(platform::DeleteFile(folder / "open").Code(), platform::kErrorSharingViolation);
  }
  EXPECT_TRUE(FileExists(folder / "open"));
  EXPECT_TRUE(platform::DeleteFile(folder / "open"));
  EXPECT_FALSE(FileExists(folder / "open"));

  ASSERT_TRUE(platform::CreateDirectory(folder / "sub"));
  EXPECT_EQ(platform::DeleteFile(folder / "sub").Code(), platform::kErrorAccessDenied);
}

TEST(DeleteFile, InjectedFaultLeavesTheFile) {
  TestFolder folder;
  WriteFileText(folder / "a", "x");
  platform::FaultInjector::FailNth(platform::FileOp::kDelete, 1, platform::kErrorAccessDenied);
  EXPECT_EQ(platform::DeleteFile(folder / "a").Code(), platform::kErrorAccessDenied);
  EXPECT_TRUE(FileExists(folder / "a"));
  EXPECT_TRUE(platform::DeleteFile(folder / "a"));
}

TEST(Folders, CreateAndRemoveAnswerWin32Codes) {
  TestFolder folder;
  const std::string sub = folder / "sub";
  EXPECT_TRUE(platform::CreateDirectory(sub));
  EXPECT_EQ(platform::CreateDirectory(sub).Code(), platform::kErrorAlreadyExists);
  EXPECT_EQ(platform::CreateDirectory(folder / "missing\\sub").Code(), platform::kErrorPathNotFound);
  ASSERT_TRUE(platform::GetFileAttributes(sub).has_value());
  EXPECT_NE(*platform::GetFileAttributes(sub) & platform::kAttrDirectory, 0u);

  WriteFileText(sub + "\\a", "x");
  EXPECT_EQ(platform::RemoveDirectory(sub).Code(), platform::kErrorDirNotEmpty);
  ASSERT_TRUE(platform::DeleteFile(sub + "\\a"));
  EXPECT_TRUE(platform::RemoveDirectory(sub));
  EXPECT_FALSE(FileExists(sub));
}

TEST(Folders, InjectedCreateFaultCreatesNothing) {
  TestFolder folder;
  platform::FaultInjector::FailNth(platform::FileOp::kCreateDirectory, 1, platform::kErrorDiskFull);
  EXPECT_EQ(platform::CreateDirectory(folder / "sub").Code(), platform::kErrorDiskFull);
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
  ASSERT_TRUE(platform::SetFileAttributes(path, GetParam().set));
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
  ASSERT_TRUE(platform::SetFileAttributes(path, kDosBits));
  const uint32_t before = *platform::GetFileAttributes(path);
  ASSERT_TRUE(platform::SetFileAttributes(path, before & ~platform::kAttrReadOnly));
  EXPECT_EQ(*platform::GetFileAttributes(path) & kDosBits,
            platform::kAttrHidden | platform::kAttrSystem | platform::kAttrArchive);
  platform::File file;
  ASSERT_TRUE(file.Open(path, platform::OpenMode::kReadWrite));  // writable again
  EXPECT_TRUE(file.IsOpen());
}

TEST(Attributes, MissingPath) {
  TestFolder folder;
  EXPECT_FALSE(platform::GetFileAttributes(folder / "missing").has_value());
  EXPECT_EQ(platform::SetFileAttributes(folder / "missing", platform::kAttrNormal).Code(),
            platform::kErrorFileNotFound);
}

TEST(Attributes, InjectedFaultChangesNothing) {
  TestFolder folder;
  WriteFileText(folder / "a", "x");
  ASSERT_TRUE(platform::SetFileAttributes(folder / "a", platform::kAttrReadOnly));
  platform::FaultInjector::FailNth(platform::FileOp::kSetAttributes, 1, platform::kErrorAccessDenied);
  EXPECT_EQ(platform::SetFileAttributes(folder / "a", platform::kAttrNormal).Code(), platform::kErrorAccessDenied);
  EXPECT_NE(*platform::GetFileAttributes(folder / "a") & platform::kAttrReadOnly, 0u);
  (void)platform::SetFileAttributes(folder / "a", platform::kAttrNormal);
}

class ReadOnlyFile : public ::testing::TestWithParam<platform::OpenMode> {};

TEST_P(ReadOnlyFile, CannotBeOpenedForWriting) {
  TestFolder folder;
  const std::string path = folder / "a.qpl";
  WriteFileText(path, "abc");
  ASSERT_TRUE(platform::SetFileAttributes(path, platform::kAttrReadOnly));
  platform::File file;
  EXPECT_EQ(file.Open(path, GetParam()).Code(), platform::kErrorAccessDenied);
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
  ASSERT_TRUE(platform::SetFileAttributes(path, platform::kAttrReadOnly));
  EXPECT_EQ(ReadFileBytes(path).size(), 3u);
  EXPECT_EQ(platform::DeleteFile(path).Code(), platform::kErrorAccessDenied);
  EXPECT_TRUE(FileExists(path));
  ASSERT_TRUE(platform::SetFileAttributes(path, platform::kAttrNormal));
  EXPECT_TRUE(platform::DeleteFile(path));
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
  ASSERT_TRUE(platform::SetFileTimes(path, set));
  const platform::Expected<platform::FileTimes> got = platform::GetFileTimes(path);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->lastWrite, set.lastWrite);
  EXPECT_EQ(got->lastAccess, set.lastAccess);
}

TEST(FileTimes, MissingFileAndInjectedFault) {
  TestFolder folder;
  platform::FileTimes times;
  EXPECT_EQ(platform::GetFileTimes(folder / "missing").Code(), platform::kErrorFileNotFound);
  EXPECT_EQ(platform::SetFileTimes(folder / "missing", times).Code(), platform::kErrorFileNotFound);

  WriteFileText(folder / "a", "x");
  const platform::Expected<platform::FileTimes> before = platform::GetFileTimes(folder / "a");
  ASSERT_TRUE(before);
  platform::FaultInjector::FailNth(platform::FileOp::kSetTimes, 1, platform::kErrorAccessDenied);
  times.lastWrite = times.lastAccess = times.creation = 120'000'000'000'000'000ull;
  EXPECT_EQ(platform::SetFileTimes(folder / "a", times).Code(), platform::kErrorAccessDenied);
  const platform::Expected<platform::FileTimes> after = platform::GetFileTimes(folder / "a");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->lastWrite, before->lastWrite);
}

TEST(FileTimes, ReadableWhileTheFileIsHeldExclusively) {
  TestFolder folder;
  const std::string path = folder / "a";
  platform::File holder;
  ASSERT_TRUE(holder.Open(path, platform::OpenMode::kCreate, platform::ShareMode::kExclusive));
  const platform::Expected<platform::FileTimes> times = platform::GetFileTimes(path);
  ASSERT_TRUE(times);
  EXPECT_NE(times->lastWrite, 0u);
}

// ---- copies ----------------------------------------------------------------

TEST(CopyFile, ReplacesTheTarget) {
  TestFolder folder;
  WriteFileText(folder / "from", "new");
  WriteFileText(folder / "to", "older and longer");
  EXPECT_TRUE(platform::CopyFile(folder / "from", folder / "to"));
  EXPECT_EQ(ReadFileBytes(folder / "to"), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(ReadFileBytes(folder / "from"), (Bytes{'n', 'e', 'w'}));
  EXPECT_TRUE(platform::CopyFile(folder / "from", folder / "fresh"));
  EXPECT_EQ(ReadFileBytes(folder / "fresh"), (Bytes{'n', 'e', 'w'}));
}

TEST(CopyFile, FailuresLeaveTheTargetAlone) {
  TestFolder folder;
  WriteFileText(folder / "to", "keep");
  EXPECT_EQ(platform::CopyFile(folder / "missing", folder / "to").Code(), platform::kErrorFileNotFound);

  WriteFileText(folder / "from", "new");
  {
    platform::File holder;
    ASSERT_TRUE(holder.Open(folder / "from", platform::OpenMode::kReadWrite, platform::ShareMode::kExclusive));
    EXPECT_EQ(platform::CopyFile(folder / "from", folder / "to").Code(), platform::kErrorSharingViolation);
  }
  ASSERT_TRUE(platform::SetFileAttributes(folder / "to", platform::kAttrReadOnly));
  EXPECT_EQ(platform::CopyFile(folder / "from", folder / "to").Code(), platform::kErrorAccessDenied);
  EXPECT_EQ(ReadFileBytes(folder / "to"), (Bytes{'k', 'e', 'e', 'p'}));
  (void)platform::SetFileAttributes(folder / "to", platform::kAttrNormal);
}

TEST(CopyFile, InjectedWriteFaultIsTheAnswer) {
  TestFolder folder;
  WriteFileText(folder / "from", "data");
  platform::FaultInjector::FailNth(platform::FileOp::kWrite, 1, platform::kErrorDiskFull, "to");
  EXPECT_EQ(platform::CopyFile(folder / "from", folder / "to").Code(), platform::kErrorDiskFull);
}

// A flushed copy flushes its file once (FlushFileBuffers, fsync), and its
// failure is the answer: the copy is then not known to be on the disk.
TEST(CopyFile, FlushedCopyFlushesTheTargetAndAnswersItsFailure) {
  TestFolder folder;
  WriteFileText(folder / "from", "data");
  platform::FaultInjector::FailNth(platform::FileOp::kFlush, 1 << 30, platform::kErrorDiskFull, "to");
  EXPECT_TRUE(platform::CopyFile(folder / "from", folder / "to", platform::CopyFlush::kFlush));
  EXPECT_EQ(platform::FaultInjector::Count(platform::FileOp::kFlush), 1);
  EXPECT_TRUE(platform::CopyFile(folder / "from", folder / "to2"));
  EXPECT_EQ(platform::FaultInjector::Count(platform::FileOp::kFlush), 1);  // unflushed by default
  EXPECT_EQ(ReadFileBytes(folder / "to"), (Bytes{'d', 'a', 't', 'a'}));

  platform::FaultInjector::FailNth(platform::FileOp::kFlush, 1, platform::kErrorDiskFull, "to");
  EXPECT_EQ(platform::CopyFile(folder / "from", folder / "to", platform::CopyFlush::kFlush).Code(),
            platform::kErrorDiskFull);
}

// ---- folder flushes ----------------------------------------------------------

// Linux flushes the folder; Windows (and Wine) has nothing to flush but
// answers as for any folder.
TEST(FlushFolder, AnswersSuccessForAFolderAndAnErrorOtherwise) {
  TestFolder folder;
  EXPECT_TRUE(platform::FlushFolder(folder.Path()));
  EXPECT_TRUE(platform::FlushFolder(folder.Path() + "\\"));
  ASSERT_TRUE(platform::CreateDirectory(folder / "表"));
  EXPECT_TRUE(platform::FlushFolder(folder / "表"));
  EXPECT_FALSE(platform::FlushFolder(folder / "missing"));
  WriteFileText(folder / "file", "x");
  EXPECT_FALSE(platform::FlushFolder(folder / "file"));

  platform::FaultInjector::FailNth(platform::FileOp::kFlush, 1, platform::kErrorDiskFull, "表");
  EXPECT_EQ(platform::FlushFolder(folder / "表").Code(), platform::kErrorDiskFull);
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
  const std::string first = platform::GetTempFileName(folder.Path(), "QMAxyz", 0).ValueOr("");
  const std::string second = platform::GetTempFileName(folder.Path() + "\\", "QMAxyz", 0).ValueOr("");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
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
  const std::string name = platform::GetTempFileName(folder.Path(), "qpl", 0x12AB).ValueOr("");
  EXPECT_TRUE(text::EqualsNoCase(name, folder.Path() + "\\qpl12AB.TMP")) << name;
  EXPECT_FALSE(FileExists(name));
}

TEST(TempFileName, FailuresCreateNothing) {
  TestFolder folder;
  EXPECT_EQ(platform::GetTempFileName(folder / "missing", "QMB", 0).Code(), platform::kErrorDirectory);
  platform::FaultInjector::FailNth(platform::FileOp::kTempName, 1, platform::kErrorDiskFull);
  EXPECT_EQ(platform::GetTempFileName(folder.Path(), "QMB", 0).Code(), platform::kErrorDiskFull);
  EXPECT_TRUE(testsupport::ListFolder(folder.Path()).empty());
}

// A work file made through the handle that then writes, reads, stamps and
// deletes it.
TEST(TempFile, IsMadeUnderAFreshNameAndHeldExclusively) {
  TestFolder folder;
  platform::File first;
  platform::File second;
  const std::string firstName = first.CreateTemp(folder.Path(), "QMAxyz").ValueOr("");
  const std::string secondName = second.CreateTemp(folder.Path() + "\\", "QMAxyz").ValueOr("");
  ASSERT_FALSE(firstName.empty());
  ASSERT_FALSE(secondName.empty());
  EXPECT_NE(firstName, secondName);
  const std::string prefix = folder.Path() + "\\QMA";
  ASSERT_GT(firstName.size(), prefix.size() + 4);
  EXPECT_EQ(firstName.substr(0, prefix.size()), prefix);
  EXPECT_TRUE(IsHexDigits(firstName.substr(prefix.size(), firstName.size() - 4 - prefix.size()))) << firstName;
  EXPECT_TRUE(text::EqualsNoCase(firstName.substr(firstName.size() - 4), ".TMP")) << firstName;
  EXPECT_EQ(first.Path(), firstName);

  const std::string text = "work";
  ASSERT_TRUE(first.Write(text.data(), text.size()));
  ASSERT_TRUE(first.Seek(0));
  char back[4] = {};
  EXPECT_EQ(first.Read(back, sizeof back), 4u);
  EXPECT_EQ(std::string(back, 4), text);
  platform::File other;
  EXPECT_FALSE(other.Open(firstName, platform::OpenMode::kRead, platform::ShareMode::kDenyNone));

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
  EXPECT_EQ(file.CreateTemp(folder / "missing", "QMB").Code(), platform::kErrorDirectory);
  platform::FaultInjector::FailNth(platform::FileOp::kTempName, 1, platform::kErrorDiskFull);
  EXPECT_EQ(file.CreateTemp(folder.Path(), "QMB").Code(), platform::kErrorDiskFull);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(testsupport::ListFolder(folder.Path()).empty());
}

TEST(TempFile, TakesTimesThroughItsHandle) {
  TestFolder folder;
  platform::File file;
  const std::string name = file.CreateTemp(folder.Path(), "QMB").ValueOr("");
  ASSERT_FALSE(name.empty());
  const platform::FileTime stamp = 127000000000000000ull;  // 2003-06-14
  ASSERT_TRUE(file.SetTimes({stamp, stamp, stamp}));
  EXPECT_EQ(file.Times()->lastWrite, stamp);
  EXPECT_EQ(file.Times()->lastAccess, stamp);
  ASSERT_TRUE(file.Close());
  const platform::Expected<platform::FileTimes> times = platform::GetFileTimes(name);
  ASSERT_TRUE(times);
  EXPECT_EQ(times->lastWrite, stamp);
}

}  // namespace
