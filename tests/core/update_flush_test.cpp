// How much a run writes to make its work safe: the run record is written once
// a run, naming the maker files the index lists besides the first one saved,
// and again only for a file it does not name yet; every maker file saved and
// the index are each written to a replacement and flushed once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/fault_injector.h"
#include "platform/win_constants.h"
#include "update/paper_updater.h"
#include "update/run_record.h"
#include "support/update_run_fixture.h"

namespace {

using platform::FaultInjector;
using platform::FileOp;
using updatetest::Named;
using updatetest::Paper;
using updatetest::PaperFolder;

// A paper for one of the maker files of the folder below.
struct Step {
  const char* file;
  const char* paper;
};

struct FlushCase {
  const char* name;
  std::vector<Step> steps;
  int recordWrites;   // records put in place
  int makerSaves;     // maker files saved (each flushed once)
};

class UpdateFlushes : public testing::TestWithParam<FlushCase> {};

// Counts are taken with faults armed that never fire, so that only the
// operations on the files of interest count.
constexpr int kNever = 1 << 30;

TEST_P(UpdateFlushes, TheRecordIsWrittenOnceAndEachFileFlushedOnce) {
  PaperFolder folder;
  folder.WriteIndex({{"エーワン", 3, {"QMPLA1.QPL"}}, {"エレコム", 5, {"QMPLEC.QPL"}}});
  folder.WriteMakerFile("QMPLA1.QPL", {Named("A-1", "エーワン", 3)});
  folder.WriteMakerFile("QMPLEC.QPL", {Named("E-1", "エレコム", 5)});
  std::vector<std::pair<std::string, std::string>> definitions;
  for (const Step& step : GetParam().steps) {
    const std::string maker = std::string(step.file) == "QMPLEC.QPL" ? "エレコム" : "エーワン";
    definitions.emplace_back(folder.WriteDefinition(std::string(step.paper) + ".qps", Named(step.paper, maker, 3)),
                             step.file);
  }

  platform::ScopedFaultReset reset;
  FaultInjector::FailNth(FileOp::kReplace, kNever, platform::kErrorDiskFull, update::kRunRecordName);
  FaultInjector::FailNth(FileOp::kFlush, kNever, platform::kErrorDiskFull, "QMPL*.qphnew");
  update::CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(folder.paper_), update::BeginResult::kReady);
  for (const auto& [definition, target] : definitions)
    EXPECT_EQ(updater.Apply(definition, target), paperfiles::CMakerFile::AddResult::kAdded);
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kSucceeded);

  EXPECT_EQ(FaultInjector::Count(FileOp::kReplace), GetParam().recordWrites);
  EXPECT_EQ(FaultInjector::Count(FileOp::kFlush), GetParam().makerSaves + 1);  // and the index
  EXPECT_FALSE(testsupport::FileExists(update::RunRecordPath(folder.paper_)));
  for (const Step& step : GetParam().steps) {
    const auto papers = folder.PapersIn(step.file);
    ASSERT_TRUE(papers.has_value());
    EXPECT_NE(std::find(papers->begin(), papers->end(), step.paper), papers->end()) << step.paper;
    EXPECT_EQ(folder.ReadIndex()->papersOfFile.at(step.file), *papers);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, UpdateFlushes,
    testing::Values(FlushCase{"NothingApplied", {}, 0, 0},
                    FlushCase{"OneFile", {{"QMPLA1.QPL", "A-2"}}, 1, 1},
                    FlushCase{"BothListedFiles", {{"QMPLEC.QPL", "E-2"}, {"QMPLA1.QPL", "A-2"}}, 1, 2},
                    FlushCase{"BackToTheFirstFile",
                              {{"QMPLA1.QPL", "A-2"}, {"QMPLEC.QPL", "E-2"}, {"QMPLA1.QPL", "A-3"}},
                              1,
                              3},
                    FlushCase{"AFileTheIndexDoesNotList",
                              {{"QMPLA1.QPL", "A-2"}, {"QMPLZZ.QPL", "Z-1"}, {"QMPLA1.QPL", "A-3"}},
                              2,
                              3}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
