// A run killed at every step. The update runs in a forked child whose fault
// injector ends it abruptly (no destructor, no clean-up) just before its Nth
// change to the disk, for every N of the run. After each kill, every maker
// file and the index are whole and hold every paper they held before; then
// the same papers applied again give exactly the paper folder of a run that
// was never interrupted, with nothing temporary left behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/fault_injector.h"
#include "support/crash_scenario.h"
#include "support/fixed_clock.h"
#include "support/test_folder.h"

namespace {

using platform::FaultInjector;

// Two maker files of 150 papers each: a few hundred papers in all.
constexpr int kPapersPerFile = 150;

TEST(UpdateCrash, KilledAtEveryChangeLosesNothingAndTheRerunFinishesTheJob) {
  testsupport::FixedClock clock(2024, 5, 17);
  testsupport::TestFolder root;
  testsupport::CrashScenario scenario(root.Path(), kPapersPerFile);

  platform::ScopedFaultReset reset;
  ASSERT_TRUE(scenario.Prepare());
  const testsupport::Snapshot before = scenario.PaperFolder();
  FaultInjector::KillAtChange(0, root.Path());  // count only
  ASSERT_EQ(scenario.Run(), 1);
  const int changes = FaultInjector::ChangeCount();
  const testsupport::Snapshot expected = scenario.PaperFolder();
  EXPECT_TRUE(scenario.TempFiles().empty());
  ASSERT_GT(changes, 20);
  ASSERT_NE(expected, before);
  ASSERT_TRUE(expected.count("QMPLNEW.QPL"));

  for (int n = 1; n <= changes; ++n) {
    SCOPED_TRACE("killed before change " + std::to_string(n) + " of " + std::to_string(changes));
    FaultInjector::Reset();
    ASSERT_TRUE(scenario.Prepare());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FaultInjector::KillAtChange(n, root.Path());
      scenario.Run();
      std::_Exit(0);  // not killed: the run has fewer changes than counted
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), FaultInjector::kKilledExitCode);

    EXPECT_EQ(scenario.CheckNothingLost(), "");
    // The same papers again: the uninterrupted result, byte for byte.
    EXPECT_EQ(scenario.Run(), 1);
    EXPECT_TRUE(scenario.PaperFolder() == expected);
    EXPECT_TRUE(scenario.TempFiles().empty());
    if (HasFailure()) break;
  }
}

}  // namespace
