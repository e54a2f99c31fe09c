// The file class in the backend of this build: open modes, sharing, reading
// at the end, lengths, closing, and injected faults.
#include <gtest/gtest.h>

#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <new>

#include "platform/posix/native_path.h"
#include "support/allocation_failure.h"
#endif

#include "platform/fault_injector.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"
#include "support/test_folder.h"

namespace {

using platform::File;
using platform::FileOp;
using platform::OpenMode;
using platform::ShareMode;
using testsupport::Bytes;
using testsupport::ReadFileBytes;
using testsupport::TestFolder;
using testsupport::WriteFileText;

// Runs f; answers the code of the failure it answers (0 when it succeeded).
template <typename F>
uint32_t ErrorOf(F f) {
  return platform::Status(f()).Code();
}

std::string ReadAll(File& file) {
  std::string text(static_cast<size_t>(file.Length().ValueOr(0)), '\0');
  EXPECT_TRUE(file.Seek(0));
  text.resize(file.Read(text.data(), text.size()).ValueOr(0));
  return text;
}

// ---- open modes ---------------------------------------------------------

struct OpenModeCase {
  const char* name;
  OpenMode mode;
  bool fileExists;
  uint32_t expectedError;  // 0: opens
  const char* expectedContent;  // after opening (when it opens)
};

class OpenModes : public ::testing::TestWithParam<OpenModeCase> {};

TEST_P(OpenModes, CreateTruncateAndRefuseAsTheModeSays) {
  const OpenModeCase& c = GetParam();
  TestFolder folder;
  const std::string path = folder / "data.bin";
  if (c.fileExists) WriteFileText(path, "abc");

  File file;
  EXPECT_EQ(ErrorOf([&] { return file.Open(path, c.mode); }), c.expectedError);
  if (c.expectedError != 0) {
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(testsupport::FileExists(path), c.fileExists);
    return;
  }
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.Path(), path);
  EXPECT_EQ(ReadAll(file), c.expectedContent);
  ASSERT_TRUE(file.Close());
  EXPECT_TRUE(testsupport::FileExists(path));
}

const OpenModeCase kOpenModeCases[] = {
    {"ReadMissing", OpenMode::kRead, false, platform::kErrorFileNotFound, ""},
    {"ReadWriteMissing", OpenMode::kReadWrite, false, platform::kErrorFileNotFound, ""},
    {"OpenOrCreateMissing", OpenMode::kOpenOrCreate, false, 0, ""},
    {"CreateMissing", OpenMode::kCreate, false, 0, ""},
    {"ReadExisting", OpenMode::kRead, true, 0, "abc"},
    {"ReadWriteKeepsContent", OpenMode::kReadWrite, true, 0, "abc"},
    {"OpenOrCreateKeepsContent", OpenMode::kOpenOrCreate, true, 0, "abc"},
    {"CreateTruncates", OpenMode::kCreate, true, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(File, OpenModes, ::testing::ValuesIn(kOpenModeCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(FileOpen, MissingFolderIsPathNotFound) {
  TestFolder folder;
  for (OpenMode mode : {OpenMode::kRead, OpenMode::kReadWrite, OpenMode::kOpenOrCreate, OpenMode::kCreate}) {
    File file;
    EXPECT_EQ(ErrorOf([&] { return file.Open(folder / "missing\\data.bin", mode); }), platform::kErrorPathNotFound);
  }
}

#ifndef _WIN32
// Memory that runs out while a file is being opened leaves no descriptor and
// no lock behind: the file can be opened again at once.
TEST(FileOpen, AFailedAllocationLeavesNoLockBehind) {
  TestFolder folder;
  const std::string path = folder / "new.qpl";
  const int failures = testsupport::WalkAllocationFailures([&](int n) {
    (void)platform::DeleteFile(path);
    bool failed = false;
    {
      File file;
      testsupport::ScopedAllocationFailure failure(n);
      try {
        (void)file.Open(path, OpenMode::kCreate, ShareMode::kExclusive);
      } catch (const std::bad_alloc&) {
      }
      failed = failure.Failed();
    }
    File again;
    EXPECT_TRUE(again.Open(path, OpenMode::kOpenOrCreate, ShareMode::kExclusive)) << "allocation " << n;
    return failed;
  });
  EXPECT_GT(failures, 0);
}
#endif

TEST(FileOpen, FolderCannotBeOpenedForWriting) {
  TestFolder folder;
  ASSERT_TRUE(platform::CreateDirectory(folder / "sub"));
  File file;
  EXPECT_EQ(ErrorOf([&] { return file.Open(folder / "sub", OpenMode::kReadWrite); }), platform::kErrorAccessDenied);
}

TEST(FileOpen, FileOpenedForReadingRefusesWrites) {
  TestFolder folder;
  WriteFileText(folder / "a", "abc");
  File file;
  ASSERT_TRUE(file.Open(folder / "a", OpenMode::kRead, ShareMode::kDenyNone));
  const char byte = 'x';
  EXPECT_EQ(ErrorOf([&] { return file.Write(&byte, 1); }), platform::kErrorAccessDenied);
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadFileBytes(folder / "a"), (Bytes{'a', 'b', 'c'}));
}

// ---- sharing ------------------------------------------------------------

struct SharingCase {
  const char* name;
  OpenMode firstMode;
  ShareMode firstShare;
  OpenMode secondMode;
  ShareMode secondShare;
  bool secondOpens;
};

class Sharing : public ::testing::TestWithParam<SharingCase> {};

TEST_P(Sharing, SecondOpenInTheSameProcess) {
  const SharingCase& c = GetParam();
  TestFolder folder;
  const std::string path = folder / "shared.bin";
  WriteFileText(path, "content");

  File first;
  ASSERT_TRUE(first.Open(path, c.firstMode, c.firstShare));
  File second;
  const uint32_t error = ErrorOf([&] { return second.Open(path, c.secondMode, c.secondShare); });
  EXPECT_EQ(error, c.secondOpens ? 0u : platform::kErrorSharingViolation);
  EXPECT_EQ(second.IsOpen(), c.secondOpens);
  second.Abort();
  ASSERT_TRUE(first.Close());
  // A refused open, even one that would truncate, leaves the file alone.
  EXPECT_EQ(ReadFileBytes(path).size(), 7u);
}

const SharingCase kSharingCases[] = {
    {"ExclusiveThenExclusive", OpenMode::kReadWrite, ShareMode::kExclusive, OpenMode::kReadWrite,
     ShareMode::kExclusive, false},
    {"ExclusiveThenSharedRead", OpenMode::kReadWrite, ShareMode::kExclusive, OpenMode::kRead, ShareMode::kDenyNone,
     false},
    {"ExclusiveReadThenSharedRead", OpenMode::kRead, ShareMode::kExclusive, OpenMode::kRead, ShareMode::kDenyNone,
     false},
    {"SharedReadThenExclusive", OpenMode::kRead, ShareMode::kDenyNone, OpenMode::kReadWrite, ShareMode::kExclusive,
     false},
    {"ExclusiveThenCreate", OpenMode::kReadWrite, ShareMode::kExclusive, OpenMode::kCreate, ShareMode::kExclusive,
     false},
    {"SharedReadThenSharedRead", OpenMode::kRead, ShareMode::kDenyNone, OpenMode::kRead, ShareMode::kDenyNone, true},
    {"DenyWriteReadersTogether", OpenMode::kRead, ShareMode::kDenyWrite, OpenMode::kRead, ShareMode::kDenyWrite,
     true},
    {"SharedWritersTogether", OpenMode::kReadWrite, ShareMode::kDenyNone, OpenMode::kReadWrite, ShareMode::kDenyNone,
     true},
};

INSTANTIATE_TEST_SUITE_P(File, Sharing, ::testing::ValuesIn(kSharingCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(FileSharing, ClosingReleasesTheFile) {
  TestFolder folder;
  const std::string path = folder / "a.bin";
  File first;
  ASSERT_TRUE(first.Open(path, OpenMode::kCreate, ShareMode::kExclusive));
  ASSERT_TRUE(first.Close());
  File second;
  ASSERT_TRUE(second.Open(path, OpenMode::kReadWrite, ShareMode::kExclusive));
  EXPECT_TRUE(second.IsOpen());
}

TEST(FileSharing, MovedFileKeepsItsLockAndTheSourceIsEmpty) {
  TestFolder folder;
  const std::string path = folder / "a.bin";
  File original;
  ASSERT_TRUE(original.Open(path, OpenMode::kCreate, ShareMode::kExclusive));
  File moved(std::move(original));
  EXPECT_FALSE(original.IsOpen());  // NOLINT(bugprone-use-after-move): checking the moved-from state
  EXPECT_TRUE(moved.IsOpen());
  EXPECT_EQ(moved.Path(), path);
  File other;
  EXPECT_EQ(ErrorOf([&] { return other.Open(path, OpenMode::kRead, ShareMode::kDenyNone); }),
            platform::kErrorSharingViolation);
  moved = File();  // assignment closes the file it held
  ASSERT_TRUE(other.Open(path, OpenMode::kRead, ShareMode::kDenyNone));
  EXPECT_TRUE(other.IsOpen());
}

#ifndef _WIN32
// A second process holds the file exclusively; pipes order the steps. (The
// Windows build starts a second process of its own in tests/win32.)
TEST(FileSharing, ExclusiveHolderInAnotherProcessLocksUsOut) {
  TestFolder folder;
  const std::string path = folder / "held.qpl";
  WriteFileText(path, "held");
  int toChild[2], fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char byte = 'F';
    File held;
    if (!held.Open(path, OpenMode::kReadWrite, ShareMode::kExclusive)) {
      (void)!write(fromChild[1], &byte, 1);
      _exit(1);
    }
    byte = 'R';
    (void)!write(fromChild[1], &byte, 1);
    (void)!read(toChild[0], &byte, 1);
    _exit(held.Close() ? 0 : 1);
  }
  close(toChild[0]);
  close(fromChild[1]);
  char answer = 0;
  ASSERT_EQ(read(fromChild[0], &answer, 1), 1);
  EXPECT_EQ(answer, 'R');
  File ours;
  EXPECT_EQ(ErrorOf([&] { return ours.Open(path, OpenMode::kRead, ShareMode::kDenyNone); }),
            platform::kErrorSharingViolation);
  EXPECT_EQ(ErrorOf([&] { return ours.Open(path, OpenMode::kCreate, ShareMode::kExclusive); }),
            platform::kErrorSharingViolation);
  EXPECT_EQ(platform::DeleteFile(path).Code(), platform::kErrorSharingViolation);
  ASSERT_EQ(write(toChild[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(toChild[1]);
  close(fromChild[0]);
  EXPECT_EQ(ErrorOf([&] { return ours.Open(path, OpenMode::kReadWrite, ShareMode::kExclusive); }), 0u);
  EXPECT_EQ(ours.Length(), 4u);  // the refused create truncated nothing
}
#endif

// ---- reading, writing, positions, lengths ------------------------------

TEST(FileReadWrite, ReadsStopAtTheEnd) {
  TestFolder folder;
  WriteFileText(folder / "a", "abcde");
  File file;
  ASSERT_TRUE(file.Open(folder / "a", OpenMode::kRead));
  char buffer[16] = {};
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer, 5), "abcde");
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
  EXPECT_EQ(file.Seek(3), 3u);
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 2u);
  EXPECT_EQ(std::string(buffer, 2), "de");
  EXPECT_EQ(file.Seek(100), 100u);  // beyond the end is allowed; nothing to read there
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
  EXPECT_EQ(file.Position(), 100u);
  EXPECT_EQ(file.Length(), 5u);
}

TEST(FileReadWrite, WritesMoveThePositionAndWritingPastTheEndFillsWithZeros) {
  TestFolder folder;
  File file;
  ASSERT_TRUE(file.Open(folder / "a", OpenMode::kCreate));
  ASSERT_TRUE(file.Write("abc", 3));
  EXPECT_EQ(file.Position(), 3u);
  EXPECT_EQ(file.SeekToEnd(), 3u);
  ASSERT_TRUE(file.Seek(5));
  ASSERT_TRUE(file.Write("z", 1));
  EXPECT_EQ(file.Length(), 6u);
  ASSERT_TRUE(file.Seek(1));
  ASSERT_TRUE(file.Write("B", 1));  // in place, the rest kept
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadFileBytes(folder / "a"), (Bytes{'a', 'B', 'c', 0, 0, 'z'}));
}

TEST(FileReadWrite, SetLengthCutsAndExtendsAndKeepsThePosition) {
  TestFolder folder;
  File file;
  ASSERT_TRUE(file.Open(folder / "a", OpenMode::kCreate));
  ASSERT_TRUE(file.Write("abcdef", 6));
  ASSERT_TRUE(file.Seek(4));
  ASSERT_TRUE(file.SetLength(2));
  EXPECT_EQ(file.Length(), 2u);
  EXPECT_EQ(file.Position(), 4u);
  EXPECT_EQ(ReadAll(file), "ab");
  ASSERT_TRUE(file.Seek(1));
  ASSERT_TRUE(file.SetLength(4));
  EXPECT_EQ(file.Position(), 1u);
  EXPECT_EQ(ReadAll(file), std::string("ab\0\0", 4));
  ASSERT_TRUE(file.SetLength(0));
  EXPECT_EQ(file.Length(), 0u);
  ASSERT_TRUE(file.Close());
  EXPECT_TRUE(ReadFileBytes(folder / "a").empty());
}

TEST(FileReadWrite, LargeBlocksRoundTrip) {
  TestFolder folder;
  Bytes data(3 * 1024 * 1024 + 17);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 251);
  testsupport::WriteFileBytes(folder / "big", data);
  EXPECT_EQ(ReadFileBytes(folder / "big"), data);
}

TEST(FileReadWrite, ClosedFileRefusesEveryOperation) {
  File file;
  char byte = 0;
  EXPECT_EQ(ErrorOf([&] { return file.Read(&byte, 1); }), platform::kErrorInvalidHandle);
  EXPECT_EQ(ErrorOf([&] { return file.Write(&byte, 1); }), platform::kErrorInvalidHandle);
  EXPECT_EQ(ErrorOf([&] { return file.Seek(0); }), platform::kErrorInvalidHandle);
  EXPECT_EQ(ErrorOf([&] { return file.Length(); }), platform::kErrorInvalidHandle);
  EXPECT_EQ(ErrorOf([&] { return file.SetLength(0); }), platform::kErrorInvalidHandle);
  EXPECT_EQ(ErrorOf([&] { return file.Close(); }), 0u);  // closing a closed file is no error
}

// ---- injected faults ----------------------------------------------------

TEST(FileFaults, NthWriteFailsWithTheGivenCodeAndOthersGoThrough) {
  TestFolder folder;
  File file;
  ASSERT_TRUE(file.Open(folder / "a", OpenMode::kCreate));
  platform::FaultInjector::FailNth(FileOp::kWrite, 2, platform::kErrorDiskFull);
  EXPECT_EQ(ErrorOf([&] { return file.Write("1", 1); }), 0u);
  EXPECT_EQ(ErrorOf([&] { return file.Write("2", 1); }), platform::kErrorDiskFull);
  EXPECT_EQ(ErrorOf([&] { return file.Write("3", 1); }), 0u);
  EXPECT_EQ(platform::FaultInjector::Count(FileOp::kWrite), 3);
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadFileBytes(folder / "a"), (Bytes{'1', '3'}));  // the failed write wrote nothing
}

TEST(FileFaults, FailFromFailsEveryLaterOperationOnlyOnMatchingPaths) {
  TestFolder folder;
  File target;
  ASSERT_TRUE(target.Open(folder / "target.bin", OpenMode::kCreate));
  File other;
  ASSERT_TRUE(other.Open(folder / "other.bin", OpenMode::kCreate));
  platform::FaultInjector::FailFrom(FileOp::kWrite, 2, platform::kErrorWriteFault, "target");
  EXPECT_EQ(ErrorOf([&] { return other.Write("o", 1); }), 0u);  // not counted
  EXPECT_EQ(ErrorOf([&] { return target.Write("t", 1); }), 0u);
  EXPECT_EQ(ErrorOf([&] { return target.Write("t", 1); }), platform::kErrorWriteFault);
  EXPECT_EQ(ErrorOf([&] { return target.Write("t", 1); }), platform::kErrorWriteFault);
  EXPECT_EQ(ErrorOf([&] { return other.Write("o", 1); }), 0u);
  EXPECT_EQ(platform::FaultInjector::Count(FileOp::kWrite), 3);
}

TEST(FileFaults, FailedOpenCreatesNothing) {
  TestFolder folder;
  platform::FaultInjector::FailNth(FileOp::kOpen, 1, platform::kErrorTooManyOpenFiles);
  File file;
  EXPECT_EQ(ErrorOf([&] { return file.Open(folder / "a", OpenMode::kCreate); }), platform::kErrorTooManyOpenFiles);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(testsupport::FileExists(folder / "a"));
}

TEST(FileFaults, FailedCloseStillClosesTheFile) {
  TestFolder folder;
  File file;
  ASSERT_TRUE(file.Open(folder / "a", OpenMode::kCreate));
  platform::FaultInjector::FailNth(FileOp::kClose, 1, platform::kErrorWriteFault);
  EXPECT_EQ(ErrorOf([&] { return file.Close(); }), platform::kErrorWriteFault);
  EXPECT_FALSE(file.IsOpen());
  File again;
  ASSERT_TRUE(again.Open(folder / "a", OpenMode::kReadWrite, ShareMode::kExclusive));
  EXPECT_TRUE(again.IsOpen());
}

struct FaultedOperationCase {
  const char* name;
  FileOp op;
  platform::Status (*run)(File&);
};

class FaultedOperations : public ::testing::TestWithParam<FaultedOperationCase> {};

TEST_P(FaultedOperations, AnswerTheInjectedCode) {
  TestFolder folder;
  WriteFileText(folder / "a", "abc");
  File file;
  ASSERT_TRUE(file.Open(folder / "a", OpenMode::kReadWrite));
  platform::FaultInjector::FailNth(GetParam().op, 1, platform::kErrorLockViolation);
  EXPECT_EQ(ErrorOf([&] { return GetParam().run(file); }), platform::kErrorLockViolation);
  EXPECT_EQ(ErrorOf([&] { return GetParam().run(file); }), 0u);
}

const FaultedOperationCase kFaultedOperations[] = {
    {"Read", FileOp::kRead,
     [](File& f) -> platform::Status {
       char b[4];
       return f.Read(b, sizeof b);
     }},
    {"Seek", FileOp::kSeek, [](File& f) -> platform::Status { return f.Seek(1); }},
    {"SeekToEnd", FileOp::kSeek, [](File& f) -> platform::Status { return f.SeekToEnd(); }},
    {"SetLength", FileOp::kSetLength, [](File& f) -> platform::Status { return f.SetLength(1); }},
};

INSTANTIATE_TEST_SUITE_P(File, FaultedOperations, ::testing::ValuesIn(kFaultedOperations),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- work files ------------------------------------------------------------

TEST(WorkFile, IsCreatedOrOpenedWithoutTruncation) {
  TestFolder folder;
  File file;
  ASSERT_TRUE(file.Open(folder / "w.tmp", OpenMode::kWorkFile));
  ASSERT_TRUE(file.Write("abc", 3));
  ASSERT_TRUE(file.Close());
  ASSERT_TRUE(file.Open(folder / "w.tmp", OpenMode::kWorkFile));
  EXPECT_EQ(file.Length(), 3u);
  ASSERT_TRUE(file.Close());
}

TEST(WorkFile, AFolderInItsPlaceIsRefused) {
  TestFolder folder;
  ASSERT_TRUE(platform::CreateDirectory(folder / "w.tmp"));
  EXPECT_EQ(ErrorOf([&] {
              File file;
              return file.Open(folder / "w.tmp", OpenMode::kWorkFile);
            }),
            platform::kErrorAccessDenied);
}

#ifndef _WIN32
TEST(WorkFile, ALinkOrAnotherUsersFileIsRefusedAndLeftAlone) {
  TestFolder folder;
  WriteFileText(folder / "target", "keep");
  ASSERT_EQ(symlink("target", (platform::posix::ToNativePath(folder.Path()) + "/link").c_str()), 0);
  ASSERT_EQ(symlink("missing", (platform::posix::ToNativePath(folder.Path()) + "/dangling").c_str()), 0);
  for (const char* name : {"link", "dangling"}) {
    EXPECT_EQ(ErrorOf([&] {
                File file;
                return file.Open(folder / name, OpenMode::kWorkFile);
              }),
              platform::kErrorAccessDenied)
        << name;
  }
  EXPECT_EQ(ReadFileBytes(folder / "target"), Bytes({'k', 'e', 'e', 'p'}));
  EXPECT_FALSE(testsupport::FileExists(folder / "missing"));
  if (geteuid() == 0) {
    WriteFileText(folder / "theirs", "theirs");
    ASSERT_EQ(chown(platform::posix::ToNativePath(folder / "theirs").c_str(), 65534, 65534), 0);
    EXPECT_EQ(ErrorOf([&] {
                File file;
                return file.Open(folder / "theirs", OpenMode::kWorkFile);
              }),
              platform::kErrorAccessDenied);
  }
}
#endif

}  // namespace
