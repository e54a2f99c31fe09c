// The index's rebuild killed at every step: it runs in a forked child whose
// fault injector ends it abruptly just before its Nth change to the disk.
// After each kill the index is whole (the old one or the new one) and no
// maker file has changed; the rebuild run again then gives the folder of a
// rebuild that was never interrupted. The same holds where the paper folder
// refuses new files and the index is rewritten in place under a journal.
// And the same after a power cut at every step (see PowerCutRecorder: the
// folders as stable storage holds them then). Either way, taking the rebuild
// back then gives the old index.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "paperfiles/replacement_file.h"
#include "paperfiles/rewrite_journal.h"
#include "platform/fault_injector.h"
#include "platform/win_constants.h"
#include "support/folder_rules.h"
#include "support/fixed_clock.h"
#include "support/history_checks.h"
#include "support/kill_at_every_change.h"
#include "support/posix/power_cut_recorder.h"
#include "support/update_run_fixture.h"
#include "update/history_store.h"
#include "update/index_repair.h"
#include "update/run_record.h"

namespace {

using platform::FaultInjector;
using testsupport::Bytes;
using updatetest::Named;
using Files = std::map<std::string, Bytes>;  // name -> bytes

class IndexRepairCrash : public testing::TestWithParam<bool>, public updatetest::PaperFolder {
 protected:
  bool RefusesNewFiles() const { return GetParam(); }
  // Where the folder refuses new files, the replacement beside the index
  // cannot be made, as an access rule refuses it.
  void ArmFolderRules() {
    if (!RefusesNewFiles()) return;
    testsupport::RefuseNewFilesInPaperFolder();
  }
  // A stale index (a file it does not list, another listed without its
  // papers), a killed run's record and one of its leftovers.
  void Prepare() {
    for (const std::string& name : testsupport::ListFolder(paper_)) (void)platform::DeleteFile(PaperPath(name));
    testsupport::RemoveTree(PaperPath(update::kHistoryFolderName));
    testsupport::RemoveTree(temp_ + "\\QPHJRNL");  // a private history
    WriteMakerFile("QMPLA1.QPL", {Named("A-1", "エーワン", 3), Named("A-2", "エーワン", 3)});
    WriteMakerFile("QMPLKO.QPL", {Named("K-1", "コクヨ", 7)});
    WriteIndex({{"エーワン", 3, {"QMPLA1.QPL"}}});
    ASSERT_TRUE(update::WriteRunRecord(paper_, {"QMPLA1.QPL"}));
    testsupport::WriteFileText(PaperPath(std::string("QMPLKO.QPL") + paperfiles::kReplacementSuffix), "torn");
  }
  // After an interruption, with any torn rewrite put back: no maker file has
  // changed, and the index is the old one or the new one, whole. Answers it.
  Bytes ExpectNothingTorn(const Files& before, const Files& expected) {
    if (RefusesNewFiles()) paperfiles::RestoreInterruptedRewrites(paper_);
    const Files now = Folder();
    for (const std::string name : {"QMPLA1.QPL", "QMPLKO.QPL"}) EXPECT_EQ(now.at(name), before.at(name)) << name;
    const Bytes& index = now.at("QMPLHEAD.QPL");
    EXPECT_TRUE(index == before.at("QMPLHEAD.QPL") || index == expected.at("QMPLHEAD.QPL"));
    return index;
  }
  // The paper files, without the history.
  Files Folder() {
    Files files;
    for (const std::string& name : testsupport::ListFolder(paper_))
      if (name != update::kHistoryFolderName) files[name] = testsupport::ReadFileBytes(PaperPath(name));
    return files;
  }
  // Taking the rebuild back gives the old index again.
  void ExpectUndoGivesTheOldIndex(const Files& before) {
    EXPECT_EQ(testsupport::UndoEveryRun(paper_), "");
    EXPECT_EQ(Folder().at("QMPLHEAD.QPL"), before.at("QMPLHEAD.QPL"));
  }
};

TEST_P(IndexRepairCrash, KilledAtEveryChangeTheIndexIsWholeAndTheRerunFinishesTheJob) {
  testsupport::FixedClock clock(2024, 5, 17);
  platform::ScopedFaultReset reset;
  Prepare();
  const Files before = Folder();
  update::IndexRepair::Outcome outcome = update::IndexRepair::Outcome::kIndexBusy;
  const int changes = testsupport::CountChanges(root_.Path(), [&] {
    ArmFolderRules();
    outcome = update::RepairIndex(paper_).outcome;
  });
  ASSERT_EQ(outcome, update::IndexRepair::Outcome::kWritten);
  const Files expected = Folder();
  ASSERT_GT(changes, 2);
  ASSERT_NE(expected.at("QMPLHEAD.QPL"), before.at("QMPLHEAD.QPL"));

  testsupport::KillAtEveryChange(
      changes,
      [&] {
        FaultInjector::Reset();
        Prepare();
      },
      testsupport::ForkedRun(root_.Path(),
                             [&] {
                               ArmFolderRules();
                               (void)update::RepairIndex(paper_);
                             }),
      [&] {
        // A rewrite in place can be cut off half-way: its journal puts the
        // old bytes back before anything else reads the folder.
        const Bytes index = ExpectNothingTorn(before, expected);
        ArmFolderRules();
        EXPECT_EQ(update::RepairIndex(paper_).outcome, index == expected.at("QMPLHEAD.QPL")
                                                           ? update::IndexRepair::Outcome::kAlreadyMatched
                                                           : update::IndexRepair::Outcome::kWritten);
        EXPECT_TRUE(Folder() == expected);
        ExpectUndoGivesTheOldIndex(before);
      });
}

TEST_P(IndexRepairCrash, PowerCutAtEveryChangeTheIndexIsWholeAndTheRerunFinishesTheJob) {
  testsupport::FixedClock clock(2024, 5, 17);
  platform::ScopedFaultReset reset;
  Prepare();
  const Files before = Folder();
  ArmFolderRules();
  ASSERT_EQ(update::RepairIndex(paper_).outcome, update::IndexRepair::Outcome::kWritten);
  const Files expected = Folder();

  FaultInjector::Reset();
  Prepare();
  const std::vector<testsupport::PowerCut> cuts = testsupport::PowerCutRecorder::Trace(root_.Path(), [&] {
    ArmFolderRules();
    (void)update::RepairIndex(paper_);
  });
  ASSERT_GT(cuts.size(), 2u);

  for (const testsupport::PowerCut& cut : cuts) {
    SCOPED_TRACE(cut.Describe());
    FaultInjector::Reset();
    testsupport::PowerCutRecorder::Restore(root_.Path(), cut.tree);
    (void)ExpectNothingTorn(before, expected);

    ArmFolderRules();
    (void)update::RepairIndex(paper_);
    EXPECT_TRUE(Folder() == expected);
    ExpectUndoGivesTheOldIndex(before);
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, IndexRepairCrash, testing::Values(false, true),
                         [](const auto& param_info) { return std::string(param_info.param ? "NewFilesRefused" : "NewFilesAllowed"); });

}  // namespace
