#include "support/kill_at_every_change.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "platform/fault_injector.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace testsupport {

using platform::FaultInjector;

int CountChanges(const std::string& root, const std::function<void()>& run) {
  FaultInjector::KillAtChange(0, root);  // count only
  run();
  return FaultInjector::ChangeCount();
}

void KillAtEveryChange(int changes, const std::function<void()>& prepare, const KilledRun& killedRun,
                       const std::function<void()>& afterKill) {
  for (int n = 1; n <= changes; ++n) {
    SCOPED_TRACE("killed before change " + std::to_string(n) + " of " + std::to_string(changes));
    prepare();
    ASSERT_EQ(killedRun(n), FaultInjector::kKilledExitCode);
    afterKill();
    if (testing::Test::HasFailure()) return;
  }
}

#ifndef _WIN32
KilledRun ForkedRun(const std::string& root, std::function<void()> run) {
  return [root, run = std::move(run)](int n) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
      FaultInjector::KillAtChange(n, root);
      run();
      std::_Exit(0);  // not killed: the run has fewer changes than counted
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  };
}
#endif

}  // namespace testsupport
