// An undo killed at every step, and cut by a power cut at every step: the
// next start (a run, a repair, an undo: each first finishes an interrupted
// undo and removes leftovers) finds the paper folder as it was after the run or as it was before
// it, never in between, and the history then takes back what is left to
// take back, down to the folder as it was before the run. The same where
// the paper folder refuses new files: its files are rewritten in place, and
// its history lies in the user's private journal folder.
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
#include "update/history_undo.h"
#include "update/run_record.h"

namespace {

using platform::FaultInjector;

struct UndoCrashCase {
  const char* name;
  bool refusesNewFiles;
};

class UndoCrash : public testing::TestWithParam<UndoCrashCase> {
 protected:
  void ArmFolderRules() {
    if (!GetParam().refusesNewFiles) return;
    testsupport::RefuseNewFilesInPaperFolder();
  }
  // The folder before the run, then after it (the run's entry in the history).
  void PrepareRun() {
    FaultInjector::Reset();
    ASSERT_TRUE(scenario_.Prepare());
    before_ = WithoutLog(scenario_.PaperFolder());
    ArmFolderRules();
    (void)scenario_.Run();
    after_ = WithoutLog(scenario_.PaperFolder());
    ASSERT_NE(after_, before_);
  }
  void Undo() {
    ArmFolderRules();
    (void)update::UndoRuns(paper_, std::nullopt, false);
  }
  // What the next start finds: the folder after the run, or before it; then
  // the history takes it back to before the run.
  void ExpectWholeAndTakenBack() {
    if (GetParam().refusesNewFiles) paperfiles::RestoreInterruptedRewrites(paper_);
    ArmFolderRules();
    update::FinishInterruptedUndo(paper_);
    update::RemoveRunLeftovers(paper_);
    const testsupport::Snapshot now = WithoutLog(scenario_.PaperFolder());
    EXPECT_TRUE(now == after_ || now == before_) << "an undo left the folder in between";
    EXPECT_EQ(scenario_.CheckNothingLost(), "");
    EXPECT_EQ(testsupport::UndoEveryRun(paper_), "");
    EXPECT_TRUE(WithoutLog(scenario_.PaperFolder()) == before_);
    EXPECT_TRUE(scenario_.TempFiles().empty());
  }
  static testsupport::Snapshot WithoutLog(testsupport::Snapshot snapshot) {
    snapshot.erase("QMPLERR.LOG");
    return snapshot;
  }

  testsupport::FixedClock clock_{2024, 5, 17};
  platform::ScopedFaultReset reset_;
  testsupport::TestFolder root_;
  testsupport::CrashScenario scenario_{root_.Path(), 12};
  std::string paper_ = root_ / "Paper";
  testsupport::Snapshot before_;
  testsupport::Snapshot after_;
};

TEST_P(UndoCrash, KilledAtEveryChangeTheNextStartFindsItWholeOrFinishesIt) {
  PrepareRun();
  const int changes = testsupport::CountChanges(root_.Path(), [&] { Undo(); });
  ASSERT_TRUE(WithoutLog(scenario_.PaperFolder()) == before_);
  ASSERT_GT(changes, 5);
  testsupport::KillAtEveryChange(
      changes, [&] { PrepareRun(); }, testsupport::ForkedRun(root_.Path(), [&] { Undo(); }),
      [&] { ExpectWholeAndTakenBack(); });
}

TEST_P(UndoCrash, PowerCutAtEveryChangeTheNextStartFindsItWholeOrFinishesIt) {
  PrepareRun();
  const std::vector<testsupport::PowerCut> cuts = testsupport::PowerCutRecorder::Trace(root_.Path(), [&] { Undo(); });
  const testsupport::CutTree start = [&] {
    // The tree the undo started from: the first cut, before its first change, with nothing lost.
    for (const testsupport::PowerCut& cut : cuts)
      if (cut.change == 1 && cut.undone == 0 && !cut.writtenKept) return cut.tree;
    return testsupport::CutTree();
  }();
  ASSERT_FALSE(start.empty());
  ASSERT_GT(cuts.size(), 5u);
  for (const testsupport::PowerCut& cut : cuts) {
    SCOPED_TRACE(cut.Describe());
    FaultInjector::Reset();
    testsupport::PowerCutRecorder::Restore(root_.Path(), cut.tree);
    ExpectWholeAndTakenBack();
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, UndoCrash,
                         testing::Values(UndoCrashCase{"NewFilesAllowed", false},
                                         UndoCrashCase{"NewFilesRefused", true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
