#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "execute/execute_sequence.h"
#include "execute/progress.h"
#include "package/paper_package.h"
#include "platform/filesystem.h"
#include "support/scoped_temp_path.h"
#include "support/test_folder.h"

namespace {

using execute::PaperResult;
using update::BeginResult;
using update::UpdateResult;

// Records every updater call; Apply answers from a script (kAdded when it
// runs out).
class RecordingUpdater : public execute::UpdateSteps {
 public:
  BeginResult beginAnswer = BeginResult::kReady;
  UpdateResult finishAnswer = UpdateResult::kSucceeded;
  std::deque<PaperResult> applyAnswers;
  std::vector<std::string> calls;

  BeginResult Begin(const std::string& folder) override {
    calls.push_back("Begin " + folder);
    return beginAnswer;
  }
  UpdateResult SetSourceSubfolders(const std::string& first, const std::string& second) override {
    calls.push_back("SetSourceSubfolders '" + first + "' '" + second + "'");
    return UpdateResult::kSucceeded;
  }
  PaperResult Apply(const std::string& path, const std::string& target) override {
    calls.push_back("Apply " + path + " " + target);
    if (applyAnswers.empty()) return PaperResult::kAdded;
    const PaperResult answer = applyAnswers.front();
    applyAnswers.pop_front();
    return answer;
  }
  UpdateResult Finish() override {
    calls.push_back("Finish");
    return finishAnswer;
  }
};

class RecordingObserver : public execute::ExecuteObserver {
 public:
  std::vector<int> positions;
  std::vector<std::pair<int, int>> rowResults;
  std::vector<std::string> events;

  void ProgressChanged(int position) override {
    positions.push_back(position);
    events.push_back("progress " + std::to_string(position));
  }
  // Rows and answers as the numbers the list and qpm show.
  void RowResult(int row, PaperResult result) override {
    rowResults.emplace_back(row, static_cast<int>(result));
    events.push_back("row " + std::to_string(row) + "=" + std::to_string(static_cast<int>(result)));
  }
  void RunStarted() override { events.push_back("run started"); }
  void UpdateStarting() override { events.push_back("starting"); }
  void UpdateEnded() override { events.push_back("ended"); }
};

package::PaperList MakeEntries(int count) {
  package::PaperList entries;
  for (int i = 0; i < count; ++i) {
    auto entry = std::make_unique<package::CPaperListEntry>();
    entry->memberPath = "\\work\\P" + std::to_string(i) + ".qps";
    entry->targetFileName = i % 2 == 0 ? "" : "TARGET.QPL";
    entry->productNumber = "P" + std::to_string(i);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The positions after Begin of a run over so many extracted papers (the
// sequence itself shows 1 and 10 before).
std::vector<int> PositionsOverPapers(int papers) {
  package::PaperList entries = MakeEntries(papers);
  const std::vector<bool> extracted(entries.size(), true);
  RecordingUpdater updater;
  RecordingObserver observer;
  (void)execute::RunUpdate(updater, entries, extracted, "\\paper", execute::ProgressStep(papers), observer);
  return observer.positions;
}

TEST(ExecuteProgress, OnePaperGoesTo90ThenTo100) {
  EXPECT_EQ(execute::ProgressStep(1), 80.0);
  EXPECT_EQ(PositionsOverPapers(1), (std::vector<int>{90, 100}));
}

TEST(ExecuteProgress, ThreePapersStepBy26) {
  EXPECT_EQ(execute::ProgressStep(3), 26.0);
  EXPECT_EQ(PositionsOverPapers(3), (std::vector<int>{36, 62, 88, 100}));
}

TEST(ExecuteProgress, EightyPapersAdvanceOneUnitEach) {
  std::vector<int> expected;
  for (int p = 11; p <= 90; ++p) expected.push_back(p);
  expected.push_back(100);
  EXPECT_EQ(PositionsOverPapers(80), expected);
}

TEST(ExecuteProgress, EightyOnePapersStayAt10UntilTheEnd) {
  EXPECT_EQ(execute::ProgressStep(81), 0.0);
  std::vector<int> expected(81, 10);
  expected.push_back(100);
  EXPECT_EQ(PositionsOverPapers(81), expected);
}

TEST(ExecuteProgress, NoRowsGiveNoStep) { EXPECT_EQ(execute::ProgressStep(0), 0.0); }

TEST(ExecuteRunUpdate, AppliesTheListedEntriesInOrderWithTheirTargets) {
  package::PaperList entries = MakeEntries(4);
  entries[1]->included = 0;
  const std::vector<bool> extracted(entries.size(), true);
  RecordingUpdater updater;
  updater.applyAnswers = {PaperResult::kAdded, PaperResult::kNotTaken, PaperResult::kAddFailed};
  RecordingObserver observer;

  const UpdateResult result = execute::RunUpdate(updater, entries, extracted, "\\inst\\Paper", 26.0, observer);

  EXPECT_EQ(result, UpdateResult::kSucceeded);
  EXPECT_EQ(updater.calls, (std::vector<std::string>{
                               "Begin \\inst\\Paper",
                               "SetSourceSubfolders '' ''",
                               "Apply \\work\\P0.qps ",
                               "Apply \\work\\P2.qps ",
                               "Apply \\work\\P3.qps TARGET.QPL",
                               "Finish",
                           }));
  // Rows count only the listed entries: entry 2 is row 1, entry 3 row 2.
  EXPECT_EQ(observer.events, (std::vector<std::string>{"starting", "row 0=2", "progress 36", "row 1=1", "progress 62",
                                                       "row 2=0", "progress 88", "progress 100", "ended"}));
}

TEST(ExecuteRunUpdate, TheFinalAnswerIsFinishs) {
  package::PaperList entries = MakeEntries(2);
  RecordingUpdater updater;
  updater.finishAnswer = UpdateResult::kFailed;
  RecordingObserver observer;
  EXPECT_EQ(execute::RunUpdate(updater, entries, {true, true}, "\\p", 40.0, observer), UpdateResult::kFailed);
  EXPECT_EQ(observer.positions.back(), 100);
}

class ExecuteBeginStops : public testing::TestWithParam<BeginResult> {};

// No index or an unusable one: no paper is applied, no row gets a
// result, the bar stays where it was, and the run fails.
TEST_P(ExecuteBeginStops, NothingIsAppliedAndTheRunFails) {
  package::PaperList entries = MakeEntries(3);
  RecordingUpdater updater;
  updater.beginAnswer = GetParam();
  RecordingObserver observer;
  EXPECT_EQ(execute::RunUpdate(updater, entries, {true, true, true}, "\\p", 26.0, observer), UpdateResult::kFailed);
  EXPECT_EQ(updater.calls, (std::vector<std::string>{"Begin \\p"}));
  EXPECT_TRUE(observer.rowResults.empty());
  EXPECT_TRUE(observer.positions.empty());
  EXPECT_EQ(observer.events, (std::vector<std::string>{"starting", "ended"}));
}

INSTANTIATE_TEST_SUITE_P(Answers, ExecuteBeginStops, testing::Values(BeginResult::kNoIndex, BeginResult::kFailed));

TEST(ExecuteRunUpdate, AnEntryThatWasNotExtractedFailsWithoutReachingTheUpdater) {
  package::PaperList entries = MakeEntries(3);
  entries[1]->memberPath = "P1.qps";  // the bare member name from the package
  RecordingUpdater updater;
  RecordingObserver observer;
  EXPECT_EQ(execute::RunUpdate(updater, entries, {true, false, true}, "\\p", 26.0, observer),
            UpdateResult::kSucceeded);
  for (const std::string& call : updater.calls) EXPECT_EQ(call.find("P1.qps"), std::string::npos) << call;
  EXPECT_EQ(observer.rowResults, (std::vector<std::pair<int, int>>{{0, 2}, {1, 0}, {2, 2}}));
  EXPECT_EQ(observer.positions, (std::vector<int>{36, 62, 88, 100}));
}

// The whole sequence on a package that holds none of the listed papers (it
// was never opened): the bar still goes 1, 10, per row, 100; every row fails
// and the updater sees no Apply for a bare member name.
TEST(ExecuteSequence, EntriesThePackageDidNotExtractFailWithoutApply) {
  testsupport::TestFolder temp;
  testsupport::ScopedTempPath tempPath(temp.Path() + "\\");
  package::PaperList entries = MakeEntries(3);
  for (auto& entry : entries) entry->memberPath = entry->productNumber + ".qps";
  // A file of the bare name in the current folder must never be opened.
  package::CPaperPackage package(temp / "none.qpm");
  RecordingUpdater updater;
  RecordingObserver observer;

  const UpdateResult result = execute::RunExecuteSequence(package, entries, "\\paper", updater, observer);
  (void)package.Close();

  EXPECT_EQ(result, UpdateResult::kSucceeded);
  EXPECT_EQ(updater.calls, (std::vector<std::string>{"Begin \\paper", "SetSourceSubfolders '' ''", "Finish"}));
  EXPECT_EQ(observer.positions, (std::vector<int>{1, 10, 36, 62, 88, 100}));
  // The bar is at 1 before the run shows its state; both come before the
  // extraction, which ends at 10.
  ASSERT_GE(observer.events.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(observer.events.begin(), observer.events.begin() + 4),
            (std::vector<std::string>{"progress 1", "run started", "progress 10", "starting"}));
  EXPECT_EQ(observer.rowResults, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}}));
}

}  // namespace
