// A file held open exclusively by another process: a second process of this
// test program, started in its helper mode, opens the file and keeps it until
// told to let go. Pipes order the steps, so nothing waits on a clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "paperfiles/maker_file.h"
#include "platform/file.h"
#include "platform/win32/windows_api.h"
#include "platform/win_constants.h"
#include "support/crash_scenario.h"
#include "support/test_folder.h"

namespace {

constexpr const char* kHoldFlag = "--paperhelper-hold-exclusively=";

// Helper mode, run before the test framework starts: hold the named file
// open exclusively, say "R" on standard output, and wait for a byte (or the
// end) on standard input before closing it.
const bool kHelperModeChecked = [] {
  const std::string commandLine = ::GetCommandLineA();
  const size_t flag = commandLine.find(kHoldFlag);
  if (flag == std::string::npos) return false;
  std::string path = commandLine.substr(flag + std::strlen(kHoldFlag));
  if (!path.empty() && path.front() == '"') path = path.substr(1, path.find('"', 1) - 1);
  DWORD written = 0, read = 0;
  char byte = 0;
  platform::File file;
  try {
    file.Open(path, platform::OpenMode::kReadWrite, platform::ShareMode::kExclusive);
  } catch (const platform::FileError&) {
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), "F", 1, &written, nullptr);
    ::ExitProcess(1);
  }
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), "R", 1, &written, nullptr);
  ::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &read, nullptr);
  file.Close();
  ::ExitProcess(0);
}();

class HoldingProcess {
 public:
  explicit HoldingProcess(const std::string& path) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE childInput = nullptr, childOutput = nullptr;
    if (!::CreatePipe(&childInput, &toChild_, &inherit, 0) || !::CreatePipe(&fromChild_, &childOutput, &inherit, 0))
      return;
    ::SetHandleInformation(toChild_, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(fromChild_, HANDLE_FLAG_INHERIT, 0);

    char self[MAX_PATH * 2] = {};
    ::GetModuleFileNameA(nullptr, self, sizeof self);
    std::string commandLine = std::string("\"") + self + "\" " + kHoldFlag + "\"" + path + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput;
    startup.hStdOutput = childOutput;
    startup.hStdError = childOutput;
    started_ = ::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                &process_);
    ::CloseHandle(childInput);
    ::CloseHandle(childOutput);
  }
  ~HoldingProcess() {
    Release();
    if (toChild_) ::CloseHandle(toChild_);
    if (fromChild_) ::CloseHandle(fromChild_);
  }
  HoldingProcess(const HoldingProcess&) = delete;
  HoldingProcess& operator=(const HoldingProcess&) = delete;

  bool Started() const { return started_; }
  // The child's first word: 'R' once it holds the file, 'F' if it could not.
  char WaitUntilHeld() {
    char answer = 0;
    DWORD read = 0;
    if (!::ReadFile(fromChild_, &answer, 1, &read, nullptr) || read != 1) return 0;
    return answer;
  }
  // Lets the child close the file and waits for it to end; its exit code.
  DWORD Release() {
    if (!started_) return 0;
    DWORD written = 0;
    ::WriteFile(toChild_, "x", 1, &written, nullptr);
    ::WaitForSingleObject(process_.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process_.hProcess, &code);
    ::CloseHandle(process_.hProcess);
    ::CloseHandle(process_.hThread);
    started_ = false;
    return code;
  }

 private:
  HANDLE toChild_ = nullptr;
  HANDLE fromChild_ = nullptr;
  PROCESS_INFORMATION process_ = {};
  bool started_ = false;
};

uint32_t OpenError(const std::string& path, platform::OpenMode mode, platform::ShareMode share) {
  platform::File file;
  try {
    file.Open(path, mode, share);
  } catch (const platform::FileError& error) {
    return error.Code();
  }
  return 0;
}

TEST(SecondProcess, ExclusiveHolderLocksOutEveryOpenUntilItCloses) {
  ASSERT_FALSE(kHelperModeChecked);
  testsupport::TestFolder folder;
  const std::string path = folder / "held.qpl";
  testsupport::WriteFileText(path, "held");

  HoldingProcess holder(path);
  ASSERT_TRUE(holder.Started());
  ASSERT_EQ(holder.WaitUntilHeld(), 'R');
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
  ours.Open(path, platform::OpenMode::kCreate, platform::ShareMode::kExclusive);
  HoldingProcess other(path);
  ASSERT_TRUE(other.Started());
  EXPECT_EQ(other.WaitUntilHeld(), 'F');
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
  HoldingProcess holder(path);
  ASSERT_TRUE(holder.Started());
  ASSERT_EQ(holder.WaitUntilHeld(), 'R');
  paperfiles::CMakerFile maker(path, 0);
  EXPECT_EQ(maker.Open(), paperfiles::MakerFileCode::kOpenFailed);
  maker.Close();
  EXPECT_EQ(holder.Release(), 0u);
  EXPECT_EQ(testsupport::ReadFileBytes(path), before);
  EXPECT_FALSE(testsupport::FileExists(path + ".qphnew"));
}

}  // namespace
