// A three-paper run (A, A, B) with one failing file-system operation: for
// each kind of operation, every one of them is made to fail in turn. Whatever
// fails, the run's answer and the log agree, no maker file is left
// half-written, the index never lists papers its files do not hold, and no
// temporary copy stays behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/fault_injector.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"
#include "update/paper_updater.h"
#include "update/run_record.h"
#include "support/update_run_fixture.h"

namespace {

using platform::FaultInjector;
using platform::FileOp;
using testsupport::Bytes;
using updatetest::Named;
using updatetest::Paper;
using updatetest::PaperFolder;
using Names = std::vector<std::string>;

const Names kOldA = {"A-1", "A-3"};
const Names kOldB = {"E-0"};

struct PaperToApply {
  std::string definition;
  std::string target;
  std::string name;
  bool toA;
};

// The folder of every run: A (QMPLA1.QPL) and B (QMPLEC.QPL) listed in the
// index without papers; the auxiliary folders do not exist yet.
std::vector<PaperToApply> Prepare(PaperFolder& folder) {
  folder.WriteIndex({{"エーワン", 3, {"QMPLA1.QPL"}}, {"エレコム", 5, {"QMPLEC.QPL"}}});
  folder.WriteMakerFile("QMPLA1.QPL", {Named("A-1", "エーワン", 3), Named("A-3", "エーワン", 3)});
  folder.WriteMakerFile("QMPLEC.QPL", {Named("E-0", "エレコム", 5)});
  Paper withFiles = Named("A-2", "エーワン", 3);
  withFiles.attachments = {{"a.emf", "b.emf"}};
  withFiles.preview = "x.jpg";
  for (const char* name : {"a.emf", "b.emf", "x.jpg"}) testsupport::WriteFileText(folder.work_ + "\\" + name, name);
  return {{folder.WriteDefinition("p1.qps", withFiles), "QMPLA1.QPL", "A-2", true},
          {folder.WriteDefinition("p2.qps", Named("A-0", "エーワン", 3)), "", "A-0", true},
          {folder.WriteDefinition("p3.qps", Named("E-1", "エレコム", 5)), "QMPLEC.QPL", "E-1", false}};
}

constexpr auto kAdded = paperfiles::CMakerFile::AddResult::kAdded;
using update::BeginResult;
using update::UpdateResult;

struct Outcome {
  BeginResult begin = BeginResult::kReady;
  std::vector<paperfiles::CMakerFile::AddResult> results;
  UpdateResult finish = UpdateResult::kFailed;
};

Outcome RunThreePapers(PaperFolder& folder, const std::vector<PaperToApply>& papers) {
  Outcome outcome;
  update::CPaperUpdater updater;
  outcome.begin = updater.Begin(folder.paper_);
  if (outcome.begin == BeginResult::kReady) {
    (void)updater.SetSourceSubfolders(std::string(), std::string());
    for (const PaperToApply& paper : papers) outcome.results.push_back(updater.Apply(paper.definition, paper.target));
  }
  outcome.finish = updater.Finish();
  return outcome;
}

Names Sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The log must be one whole record of a code the run can raise.
bool IsWholeLogRecord(const Bytes& log, const std::set<std::optional<std::string>>& paths) {
  for (int code : {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1014, 1015, 2010, 2011, 2012, 2013}) {
    for (const auto& path : paths) {
      if (log == PaperFolder::LogRecord(code, path)) return true;
    }
  }
  return false;
}

// The file holds either its old papers or its old papers plus the ones the
// run added to it: never a part of a save.
void ExpectWholeMakerFile(PaperFolder& folder, const std::string& file, const Names& oldPapers,
                          const std::vector<PaperToApply>& papers, const Outcome& outcome, bool isA) {
  Names added = oldPapers;
  for (size_t i = 0; i < outcome.results.size(); ++i)
    if (outcome.results[i] == kAdded && papers[i].toA == isA) {
      added.push_back(papers[i].name);
    }
  const auto held = folder.PapersIn(file);
  ASSERT_TRUE(held.has_value()) << file << " cannot be read whole";
  EXPECT_TRUE(Sorted(*held) == Sorted(oldPapers) || Sorted(*held) == Sorted(added)) << file;
  if (outcome.finish == UpdateResult::kSucceeded) {
    EXPECT_EQ(Sorted(*held), Sorted(added)) << file;
  }
}

// Whether a paper of the run went into this file.
bool ReceivedPapers(const std::vector<PaperToApply>& papers, const Outcome& outcome, bool isA) {
  for (size_t i = 0; i < outcome.results.size(); ++i) {
    if (outcome.results[i] == kAdded && papers[i].toA == isA) return true;
  }
  return false;
}

struct FaultCase {
  const char* name;
  FileOp op;
  uint32_t error;
};

class UpdateFault : public testing::TestWithParam<FaultCase> {};

TEST_P(UpdateFault, EveryOperationFailingOnceLeavesAConsistentFolder) {
  const FaultCase& c = GetParam();
  int operations = 0;
  {
    PaperFolder folder;
    const auto papers = Prepare(folder);
    FaultInjector::Reset();
    const Outcome clean = RunThreePapers(folder, papers);
    operations = FaultInjector::Count(c.op);
    ASSERT_EQ(clean.finish, UpdateResult::kSucceeded);
    ASSERT_EQ(clean.results, (std::vector<paperfiles::CMakerFile::AddResult>{kAdded, kAdded, kAdded}));
  }
  ASSERT_GT(operations, 0);
  int failedRuns = 0;
  for (int n = 1; n <= operations; ++n) {
    SCOPED_TRACE(std::string(c.name) + " number " + std::to_string(n) + " of " + std::to_string(operations));
    PaperFolder folder;
    const auto papers = Prepare(folder);
    const Bytes indexBefore = testsupport::ReadFileBytes(folder.IndexPath());
    FaultInjector::Reset();
    FaultInjector::FailNth(c.op, n, c.error);
    const Outcome outcome = RunThreePapers(folder, papers);
    FaultInjector::Reset();
    if (outcome.finish == UpdateResult::kFailed) ++failedRuns;

    // A refused deletion is the one way a temporary copy can stay behind.
    if (c.op != FileOp::kDelete) {
      EXPECT_TRUE(folder.TempLeftovers().empty());
    }
    // The fault strikes before any log is written, so the answer and the log agree.
    const bool logged = testsupport::FileExists(folder.LogPath());
    EXPECT_EQ(logged, outcome.finish == UpdateResult::kFailed);
    if (logged) {
      EXPECT_TRUE(IsWholeLogRecord(testsupport::ReadFileBytes(folder.LogPath()),
                                   {std::nullopt, folder.PaperPath("QMPLA1.QPL"), folder.PaperPath("QMPLEC.QPL")}));
    }
    if (outcome.begin != BeginResult::kReady) {
      EXPECT_EQ(outcome.begin, BeginResult::kFailed);
      EXPECT_EQ(testsupport::ReadFileBytes(folder.LogPath()), PaperFolder::LogRecord(1015));
      EXPECT_EQ(testsupport::ReadFileBytes(folder.IndexPath()), indexBefore);
    }
    ExpectWholeMakerFile(folder, "QMPLA1.QPL", kOldA, papers, outcome, true);
    ExpectWholeMakerFile(folder, "QMPLEC.QPL", kOldB, papers, outcome, false);

    const auto index = folder.ReadIndex();
    if (!testsupport::FileExists(folder.IndexPath())) {
      EXPECT_EQ(testsupport::ReadFileBytes(folder.LogPath()), PaperFolder::LogRecord(1001));
    } else {
      ASSERT_TRUE(index.has_value()) << "the index cannot be read";
      // Each file is listed with no paper (as before) or with what it holds.
      for (const bool isA : {true, false}) {
        const std::string file = isA ? "QMPLA1.QPL" : "QMPLEC.QPL";
        const Names listed = index->papersOfFile.at(file);
        const Names held = folder.PapersIn(file).value_or(Names{"?"});
        EXPECT_TRUE(listed.empty() || listed == held) << file;
        // A successful run lists what every file it changed now holds.
        if (outcome.finish == UpdateResult::kSucceeded && ReceivedPapers(papers, outcome, isA)) {
          EXPECT_EQ(listed, held) << file;
        }
      }
    }
    if (HasFailure()) break;
  }
  // The loop drove reported failures, not only absorbed ones (a failed
  // deletion or folder creation is absorbed by design).
  if (c.op != FileOp::kCreateDirectory && c.op != FileOp::kDelete) {
    EXPECT_GT(failedRuns, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Ops, UpdateFault,
                         testing::Values(FaultCase{"Open", FileOp::kOpen, platform::kErrorSharingViolation},
                                         FaultCase{"Read", FileOp::kRead, platform::kErrorReadFault},
                                         FaultCase{"Write", FileOp::kWrite, platform::kErrorDiskFull},
                                         FaultCase{"Seek", FileOp::kSeek, platform::kErrorNegativeSeek},
                                         FaultCase{"Close", FileOp::kClose, platform::kErrorWriteFault},
                                         FaultCase{"Flush", FileOp::kFlush, platform::kErrorWriteFault},
                                         FaultCase{"Replace", FileOp::kReplace, platform::kErrorSharingViolation},
                                         FaultCase{"Delete", FileOp::kDelete, platform::kErrorAccessDenied},
                                         FaultCase{"CreateDirectory", FileOp::kCreateDirectory,
                                                   platform::kErrorAccessDenied}),
                         [](const testing::TestParamInfo<FaultCase>& param) { return param.param.name; });

}  // namespace

namespace {

// The double fault through the whole run: every write of the new maker file
// fails, and so does every deletion. The maker file and the index keep their
// old content, whole; the next run removes the leftovers and installs the
// papers.
TEST(UpdateDoubleFault, OldContentSurvivesAndTheNextRunUsesIt) {
  PaperFolder folder;
  const auto papers = Prepare(folder);
  const Bytes makerBefore = testsupport::ReadFileBytes(folder.PaperPath("QMPLA1.QPL"));
  const Bytes indexBefore = testsupport::ReadFileBytes(folder.IndexPath());
  FaultInjector::FailFrom(FileOp::kWrite, 1, platform::kErrorWriteFault, "QMPLA1.QPL.qphnew");
  FaultInjector::FailFrom(FileOp::kDelete, 1, platform::kErrorAccessDenied);
  const Outcome failed = RunThreePapers(folder, papers);
  FaultInjector::Reset();
  EXPECT_EQ(failed.finish, UpdateResult::kFailed);
  EXPECT_EQ(testsupport::ReadFileBytes(folder.LogPath()), PaperFolder::LogRecord(1014, folder.PaperPath("QMPLA1.QPL")));
  EXPECT_EQ(testsupport::ReadFileBytes(folder.PaperPath("QMPLA1.QPL")), makerBefore);
  EXPECT_EQ(folder.PapersIn("QMPLEC.QPL"), (Names{"E-0", "E-1"}));
  ASSERT_TRUE(folder.ReadIndex().has_value());
  EXPECT_NE(testsupport::ReadFileBytes(folder.IndexPath()), indexBefore);  // it lists QMPLEC.QPL's new paper

  const Outcome next = RunThreePapers(folder, papers);
  EXPECT_EQ(next.finish, UpdateResult::kSucceeded);
  EXPECT_EQ(folder.PapersIn("QMPLA1.QPL"), (Names{"A-0", "A-1", "A-2", "A-3"}));
  EXPECT_EQ(folder.ReadIndex()->papersOfFile.at("QMPLA1.QPL"), (Names{"A-0", "A-1", "A-2", "A-3"}));
  EXPECT_TRUE(folder.TempLeftovers().empty());
  EXPECT_FALSE(testsupport::FileExists(folder.PaperPath("QMPLA1.QPL.qphnew")));
  EXPECT_FALSE(testsupport::FileExists(update::RunRecordPath(folder.paper_)));
}

// What a killed run leaves (a stale temporary copy, a replacement never put
// in place, a run record naming a replaced file the index does not list yet)
// is cleared by the next run before it goes on; a temporary copy that a
// running program holds is left alone.
TEST(UpdateRecovery, NextRunClearsLeftoversAndListsTheReplacedFile) {
  PaperFolder folder;
  const auto papers = Prepare(folder);
  folder.WriteMakerFile("QMPLEC.QPL", {Named("E-0", "エレコム", 5), Named("E-5", "エレコム", 5)});
  ASSERT_TRUE(update::WriteRunRecord(folder.paper_, {"QMPLEC.QPL"}));
  testsupport::WriteFileText(folder.temp_ + "\\qplTemp0", "stale");
  testsupport::WriteFileText(folder.temp_ + "\\qplTemp7", "held");
  testsupport::WriteFileText(folder.PaperPath("QMPLA1.QPL.qphnew"), "torn");
  platform::File held;
  ASSERT_TRUE(held.Open(folder.temp_ + "\\qplTemp7", platform::OpenMode::kReadWrite));

  update::CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(folder.paper_), update::BeginResult::kReady);
  EXPECT_EQ(folder.TempLeftovers(), (Names{"qplTemp7"}));
  EXPECT_FALSE(testsupport::FileExists(folder.PaperPath("QMPLA1.QPL.qphnew")));
  EXPECT_TRUE(testsupport::FileExists(update::RunRecordPath(folder.paper_)));  // until the commit
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kSucceeded);
  ASSERT_TRUE(held.Close());
  EXPECT_FALSE(testsupport::FileExists(update::RunRecordPath(folder.paper_)));
  EXPECT_EQ(folder.ReadIndex()->papersOfFile.at("QMPLEC.QPL"), (Names{"E-0", "E-5"}));
}

// A record that names a file which cannot be read is reported once and set
// aside as QPLRUN.BAD; what could be read is listed, and later runs go on as
// if there had been no record.
TEST(UpdateRecovery, ARecordNamingADamagedFileCostsOneReport) {
  PaperFolder folder;
  Prepare(folder);
  folder.WriteMakerFile("QMPLA1.QPL", {Named("A-1", "エーワン", 3), Named("A-9", "エーワン", 3)});
  testsupport::WriteFileText(folder.PaperPath("QMPLEC.QPL"), "torn");
  ASSERT_TRUE(update::WriteRunRecord(folder.paper_, {"QMPLEC.QPL", "QMPLA1.QPL"}));
  const Bytes record = testsupport::ReadFileBytes(update::RunRecordPath(folder.paper_));

  update::CPaperUpdater first;
  ASSERT_EQ(first.Begin(folder.paper_), update::BeginResult::kReady);
  EXPECT_EQ(first.Finish(), update::UpdateResult::kFailed);
  EXPECT_EQ(testsupport::ReadFileBytes(folder.LogPath()), PaperFolder::LogRecord(1002, folder.PaperPath("QMPLEC.QPL")));
  EXPECT_EQ(testsupport::ReadFileBytes(folder.PaperPath(update::kSetAsideRunRecordName)), record);
  EXPECT_FALSE(testsupport::FileExists(update::RunRecordPath(folder.paper_)));
  EXPECT_EQ(folder.ReadIndex()->papersOfFile.at("QMPLA1.QPL"), (Names{"A-1", "A-9"}));

  (void)platform::DeleteFile(folder.LogPath());
  update::CPaperUpdater next;
  ASSERT_EQ(next.Begin(folder.paper_), update::BeginResult::kReady);
  EXPECT_EQ(next.Finish(), update::UpdateResult::kSucceeded);
  EXPECT_FALSE(testsupport::FileExists(folder.LogPath()));
}

TEST(UpdateRecovery, AnUnreadableRecordIsSetAsideAndTheRunGoesOn) {
  PaperFolder folder;
  const auto papers = Prepare(folder);
  testsupport::WriteFileText(update::RunRecordPath(folder.paper_), "not a run record");
  const Outcome outcome = RunThreePapers(folder, papers);
  EXPECT_EQ(outcome.finish, UpdateResult::kSucceeded);
  EXPECT_EQ(outcome.results, (std::vector<paperfiles::CMakerFile::AddResult>{kAdded, kAdded, kAdded}));
  EXPECT_TRUE(testsupport::FileExists(folder.PaperPath(update::kSetAsideRunRecordName)));
  EXPECT_FALSE(testsupport::FileExists(update::RunRecordPath(folder.paper_)));
}

// The record names a file before the file is replaced, even when an earlier
// write of the record failed: here maker file A cannot be saved the first
// time (its record write fails), is made current again after a file that
// cannot be opened, and is saved; the index commit then fails, so only the
// record can tell the next run about A.
TEST(UpdateRecovery, AFileIsReplacedOnlyOnceARecordNamingItIsOnDisk) {
  PaperFolder folder;
  const auto papers = Prepare(folder);
  testsupport::WriteFileText(folder.PaperPath("QMPLZZ.QPL"), "torn");
  FaultInjector::FailNth(FileOp::kWrite, 1, platform::kErrorDiskFull, update::kRunRecordName);
  FaultInjector::FailNth(FileOp::kReplace, 1, platform::kErrorSharingViolation, "QMPLHEAD.QPL");
  update::CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(folder.paper_), update::BeginResult::kReady);
  (void)updater.SetSourceSubfolders(std::string(), std::string());
  EXPECT_EQ(updater.Apply(papers[0].definition, "QMPLA1.QPL"), paperfiles::CMakerFile::AddResult::kAdded);
  EXPECT_EQ(updater.Apply(papers[2].definition, "QMPLZZ.QPL"), paperfiles::CMakerFile::AddResult::kAddFailed);
  EXPECT_EQ(updater.Apply(papers[1].definition, "QMPLA1.QPL"), paperfiles::CMakerFile::AddResult::kAdded);
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kFailed);
  FaultInjector::Reset();
  EXPECT_EQ(folder.PapersIn("QMPLA1.QPL"), (Names{"A-0", "A-1", "A-3"}));
  // The run's record names A, and the other file the index lists, which the
  // run might have saved too.
  EXPECT_EQ(update::ReadRunRecord(folder.paper_), std::optional<Names>(Names{"QMPLA1.QPL", "QMPLEC.QPL"}));

  update::CPaperUpdater next;
  ASSERT_EQ(next.Begin(folder.paper_), update::BeginResult::kReady);
  EXPECT_EQ(next.Finish(), update::UpdateResult::kSucceeded);
  EXPECT_EQ(folder.ReadIndex()->papersOfFile.at("QMPLA1.QPL"), (Names{"A-0", "A-1", "A-3"}));
}

// An auxiliary folder name in the index that is not a plain name gets no
// copies, and the log says so; the papers themselves are applied.
TEST(UpdateAuxFolders, ANameThatIsNotPlainIsReported) {
  PaperFolder folder;
  const auto papers = Prepare(folder);
  folder.WriteIndex({{"エーワン", 3, {"QMPLA1.QPL"}}, {"エレコム", 5, {"QMPLEC.QPL"}}}, "..\\emf");
  const Outcome outcome = RunThreePapers(folder, papers);
  EXPECT_EQ(outcome.results, (std::vector<paperfiles::CMakerFile::AddResult>{kAdded, kAdded, kAdded}));
  EXPECT_EQ(outcome.finish, UpdateResult::kFailed);
  EXPECT_EQ(testsupport::ReadFileBytes(folder.LogPath()), PaperFolder::LogRecord(2015, folder.PaperPath("..\\emf")));
  EXPECT_EQ(folder.PapersIn("QMPLA1.QPL"), (Names{"A-0", "A-1", "A-2", "A-3"}));
  EXPECT_FALSE(testsupport::FileExists(folder.root_ / "emf"));
  EXPECT_FALSE(testsupport::FileExists(folder.PaperPath("jpg")));
}

}  // namespace
