#pragma once
// A run killed at every step, the loop that the crash tests share: the run
// goes once through to count its changes to the disk under a folder, then
// for each n it is prepared afresh and run in a child process whose fault
// injector ends it abruptly (no destructor, no clean-up) just before its nth
// change there, and the test looks at what the kill left. The native suite
// forks the child (ForkedRun); the Windows suite starts itself again in a
// crash mode of its own.
#include <functional>
#include <string>

namespace testsupport {

// Runs the run in a child killed just before change n; answers the child's
// exit code (the injector's kKilledExitCode when it was killed).
using KilledRun = std::function<int(int n)>;

// The changes that run makes under root, going through once, unkilled.
int CountChanges(const std::string& root, const std::function<void()>& run);

// For n = 1 .. changes: prepare, the run killed before change n (it must
// have been), then afterKill. Stops at the first failure of the test, which
// names n.
void KillAtEveryChange(int changes, const std::function<void()>& prepare, const KilledRun& killedRun,
                       const std::function<void()>& afterKill);

#ifndef _WIN32
// The run in a forked child, killed at change n under root.
KilledRun ForkedRun(const std::string& root, std::function<void()> run);
#endif

}  // namespace testsupport
