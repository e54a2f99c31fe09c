// A run killed at every step. The update runs in a forked child whose fault
// injector ends it abruptly (no destructor, no clean-up) just before its Nth
// change to the disk, for every N of the run. After each kill, every maker
// file and the index are whole and hold every paper they held before; then
// the same papers applied again give exactly the paper folder of a run that
// was never interrupted, with nothing temporary left behind. The same holds
// where the paper folder refuses new files and files are rewritten in place.
//
// And the same run cut by a power cut at every step: the folders are rebuilt
// as stable storage holds them then (each file as of its last flush, each
// folder's names as of its last flush plus any number of the later ones, see
// PowerCutRecorder), and the run again must give the uninterrupted result.
//
// Either way the history then holds whole entries only, never one that would
// take a run back wrongly: undoing every entry gives the folder as it was
// before the first run.
#include <gtest/gtest.h>

#include <string>

#include "paperfiles/replacement_file.h"
#include "paperfiles/rewrite_journal.h"
#include "platform/fault_injector.h"
#include "platform/win_constants.h"
#include "support/folder_rules.h"
#include "support/crash_scenario.h"
#include "support/fixed_clock.h"
#include "support/history_checks.h"
#include "support/kill_at_every_change.h"
#include "support/posix/power_cut_recorder.h"
#include "support/test_folder.h"

namespace {

using platform::FaultInjector;

// Two maker files of 150 papers each: a few hundred papers in all.
constexpr int kPapersPerFile = 150;

// How the paper folder treats new files: allowed, or refused while its
// files may be changed (the platform's create of a replacement is refused,
// as an access rule refuses it), so that files are rewritten in place under
// a journal.
struct CrashCase {
  const char* name;
  bool refusesNewFiles;
  int papersPerFile;  // fewer where every rewrite is journaled: many more steps
};

class UpdateCrash : public testing::TestWithParam<CrashCase> {
 protected:
  void ArmFolderRules() {
    if (!GetParam().refusesNewFiles) return;
    testsupport::RefuseNewFilesInPaperFolder();
  }
};

// The first file in which two paper folders differ, for the failure message.
std::string FirstDifference(const testsupport::Snapshot& got, const testsupport::Snapshot& expected) {
  for (const auto& [path, bytes] : expected) {
    const auto at = got.find(path);
    if (at == got.end()) return path + " is missing";
    if (at->second != bytes)
      return path + " holds " + std::to_string(at->second.size()) + " bytes, not the " + std::to_string(bytes.size()) +
             " expected";
  }
  for (const auto& [path, bytes] : got)
    if (!expected.count(path)) return path + " should not be there";
  return std::string();
}

// The paper folder without the log, which an undo neither keeps nor puts back.
testsupport::Snapshot WithoutLog(testsupport::Snapshot snapshot) {
  snapshot.erase("QMPLERR.LOG");
  return snapshot;
}

TEST_P(UpdateCrash, KilledAtEveryChangeLosesNothingAndTheRerunFinishesTheJob) {
  testsupport::FixedClock clock(2024, 5, 17);
  testsupport::TestFolder root;
  testsupport::CrashScenario scenario(root.Path(), GetParam().papersPerFile);
  const std::string paperFolder = root / "Paper";

  platform::ScopedFaultReset reset;
  ASSERT_TRUE(scenario.Prepare());
  const testsupport::Snapshot before = scenario.PaperFolder();
  update::UpdateResult answer = update::UpdateResult::kFailed;
  const int changes = testsupport::CountChanges(root.Path(), [&] {
    ArmFolderRules();
    answer = scenario.Run();
  });
  const testsupport::Snapshot expected = scenario.PaperFolder();
  EXPECT_TRUE(scenario.TempFiles().empty());
  ASSERT_GT(changes, 20);
  ASSERT_NE(expected, before);
  // A new maker file needs a new file in the folder: only where it may be made.
  ASSERT_EQ(answer, GetParam().refusesNewFiles ? update::UpdateResult::kFailed : update::UpdateResult::kSucceeded);
  ASSERT_EQ(expected.count("QMPLNEW.QPL"), GetParam().refusesNewFiles ? 0u : 1u);

  testsupport::KillAtEveryChange(
      changes,
      [&] {
        FaultInjector::Reset();
        ASSERT_TRUE(scenario.Prepare());
      },
      testsupport::ForkedRun(root.Path(),
                             [&] {
                               ArmFolderRules();
                               (void)scenario.Run();
                             }),
      [&] {
        // A rewrite in place can be cut off half-way: its journal puts the
        // old bytes back before anything else reads the folder.
        if (GetParam().refusesNewFiles) paperfiles::RestoreInterruptedRewrites(paperFolder);
        EXPECT_EQ(scenario.CheckNothingLost(), "");
        // The same papers again: the uninterrupted result, byte for byte.
        ArmFolderRules();
        EXPECT_EQ(scenario.Run(), answer);
        EXPECT_TRUE(scenario.PaperFolder() == expected);
        EXPECT_TRUE(scenario.TempFiles().empty());
        // The history holds whole entries only: taking them all back gives
        // the folder as before the first run (the log aside).
        EXPECT_EQ(testsupport::UndoEveryRun(paperFolder), "");
        EXPECT_EQ(FirstDifference(WithoutLog(scenario.PaperFolder()), before), "");
      });
}

TEST_P(UpdateCrash, PowerCutAtEveryChangeLosesNothingAndTheRerunFinishesTheJob) {
  testsupport::FixedClock clock(2024, 5, 17);
  testsupport::TestFolder root;
  // Fewer papers: each write of a file that is not flushed yet is a state of
  // its own here, and the order of flushes does not depend on the count.
  testsupport::CrashScenario scenario(root.Path(), GetParam().papersPerFile / 5);
  const std::string paperFolder = root / "Paper";

  platform::ScopedFaultReset reset;
  ASSERT_TRUE(scenario.Prepare());
  const testsupport::Snapshot before = scenario.PaperFolder();
  ArmFolderRules();
  const update::UpdateResult answer = scenario.Run();
  const testsupport::Snapshot expected = scenario.PaperFolder();

  FaultInjector::Reset();
  ASSERT_TRUE(scenario.Prepare());
  const std::vector<testsupport::PowerCut> cuts = testsupport::PowerCutRecorder::Trace(root.Path(), [&] {
    ArmFolderRules();
    (void)scenario.Run();
  });
  ASSERT_GT(cuts.size(), 20u);

  for (const testsupport::PowerCut& cut : cuts) {
    SCOPED_TRACE(cut.Describe());
    FaultInjector::Reset();
    testsupport::PowerCutRecorder::Restore(root.Path(), cut.tree);
    if (GetParam().refusesNewFiles) paperfiles::RestoreInterruptedRewrites(paperFolder);
    EXPECT_EQ(scenario.CheckNothingLost(), "");
    ArmFolderRules();
    EXPECT_EQ(scenario.Run(), answer);
    EXPECT_EQ(FirstDifference(scenario.PaperFolder(), expected), "");
    EXPECT_TRUE(scenario.TempFiles().empty());
    EXPECT_EQ(testsupport::UndoEveryRun(paperFolder), "");
    EXPECT_EQ(FirstDifference(WithoutLog(scenario.PaperFolder()), before), "");
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, UpdateCrash,
                         testing::Values(CrashCase{"NewFilesAllowed", false, kPapersPerFile},
                                         CrashCase{"NewFilesRefused", true, kPapersPerFile / 3}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
