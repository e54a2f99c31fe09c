// The crash test of the Win32 backend: a run killed at every step. The child
// is this test program again, started in its crash mode (before the test
// framework starts) with the scenario's folder and the number of the change
// before which its fault injector ends it. A smaller paper folder than the
// native test's keeps the many process starts affordable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/fault_injector.h"
#include "platform/win32/windows_api.h"
#include "support/crash_scenario.h"
#include "support/fixed_clock.h"
#include "support/kill_at_every_change.h"
#include "support/test_folder.h"

namespace {

using platform::FaultInjector;

constexpr int kPapersPerFile = 12;
constexpr const char* kCrashFlag = "--paperhelper-crash-at=";  // followed by N and the folder in quotes

void RunScenarioUntilKilled(int n, const std::string& folder) {
  testsupport::FixedClock clock(2024, 5, 17);
  testsupport::CrashScenario scenario(folder, kPapersPerFile);
  FaultInjector::KillAtChange(n, folder);
  (void)scenario.Run();
}

const bool kCrashModeChecked = [] {
  const std::string commandLine = ::GetCommandLineA();
  const size_t flag = commandLine.find(kCrashFlag);
  if (flag == std::string::npos) return false;
  const std::string rest = commandLine.substr(flag + std::strlen(kCrashFlag));
  const int n = std::atoi(rest.c_str());
  const size_t quote = rest.find('"');
  const std::string folder = rest.substr(quote + 1, rest.find('"', quote + 1) - quote - 1);
  RunScenarioUntilKilled(n, folder);
  ::ExitProcess(0);  // not killed: the run has fewer changes than counted
}();

// Starts the crash mode and answers its exit code.
DWORD RunKilledChild(int n, const std::string& folder) {
  char self[MAX_PATH * 2] = {};
  ::GetModuleFileNameA(nullptr, self, sizeof self);
  std::string commandLine = std::string("\"") + self + "\" " + kCrashFlag + std::to_string(n) + " \"" + folder + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return 0xFFFFFFFF;
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  return code;
}

TEST(UpdateCrash, KilledAtEveryChangeLosesNothingAndTheRerunFinishesTheJob) {
  ASSERT_FALSE(kCrashModeChecked);
  testsupport::FixedClock clock(2024, 5, 17);
  testsupport::TestFolder root;
  testsupport::CrashScenario scenario(root.Path(), kPapersPerFile);

  platform::ScopedFaultReset reset;
  ASSERT_TRUE(scenario.Prepare());
  update::UpdateResult answer = update::UpdateResult::kFailed;
  const int changes = testsupport::CountChanges(root.Path(), [&] { answer = scenario.Run(); });
  ASSERT_EQ(answer, update::UpdateResult::kSucceeded);
  const testsupport::Snapshot expected = scenario.PaperFolder();
  ASSERT_GT(changes, 20);
  ASSERT_TRUE(expected.count("QMPLNEW.QPL"));

  testsupport::KillAtEveryChange(
      changes,
      [&] {
        FaultInjector::Reset();
        ASSERT_TRUE(scenario.Prepare());
      },
      [&](int n) { return static_cast<int>(RunKilledChild(n, root.Path())); },
      [&] {
        EXPECT_EQ(scenario.CheckNothingLost(), "");
        EXPECT_EQ(scenario.Run(), update::UpdateResult::kSucceeded);
        EXPECT_TRUE(scenario.PaperFolder() == expected);
        EXPECT_TRUE(scenario.TempFiles().empty());
      });
}

}  // namespace
