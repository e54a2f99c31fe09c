// A whole update run on files: a package made by the package writer, a paper
// folder made by the maker-file and index writers, the real paper updater.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "execute/execute_sequence.h"
#include "samples/sample_installation.h"
#include "package/compressed_member.h"
#include "package/package_writer.h"
#include "package/paper_package.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "support/scripted_message_boxes.h"
#include "support/scoped_temp_path.h"
#include "support/test_folder.h"

namespace samples {
// Readable failure messages for the paper lists.
void PrintTo(const InstalledPaper& paper, std::ostream* out) { *out << paper.name << " " << paper.version; }
}  // namespace samples

namespace {

using samples::InstalledPaper;
using samples::MakeSamplePaper;
using samples::SamplePaper;

class RecordingObserver : public execute::ExecuteObserver {
 public:
  void ProgressChanged(int position) override { positions.push_back(position); }
  // Rows and answers as the numbers the list and qpm show.
  void RowResult(int row, execute::PaperResult result) override {
    rowResults.emplace_back(row, static_cast<int>(result));
  }
  void ErrorReported(const update::ErrorReport& report) override { reports.push_back(report); }
  // Where the bar stood each time a member told its expansion.
  void MemberExpanding(uint64_t) override { positionsWhileExpanding.push_back(positions.back()); }
  std::vector<int> positions;
  std::vector<int> positionsWhileExpanding;
  std::vector<std::pair<int, int>> rowResults;
  std::vector<update::ErrorReport> reports;
};

package::PackageItemSpec Item(const SamplePaper& paper, const std::string& memberName,
                              const std::string& productNumber) {
  package::PackageItemSpec item;
  item.mainMember = package::CompressMember(memberName, samples::BuildSampleDefinition(paper));
  item.productNumber = productNumber;
  return item;
}

class ExecuteRun : public testing::Test {
 protected:
  ExecuteRun() {
    (void)platform::CreateDirectory(temp_);
    EXPECT_TRUE(samples::WriteSamplePaperFolder(
        paperFolder_, {{"QMPLA1.QPL", {MakeSamplePaper("A-OLD", 1, 0), MakeSamplePaper("A-SAME", 2, 0)}}}));
  }

  // Opens the package, reads it and runs the sequence on it.
  update::UpdateResult Run(const std::vector<package::PackageItemSpec>& items) {
    testsupport::WriteFileBytes(packagePath_, package::BuildPackage(items));
    package::CPaperPackage package(packagePath_);
    EXPECT_EQ(package.Open(package::CPaperPackage::kModeRead), package::PackageResult::kDone);
    EXPECT_EQ(package.ReadContents(entries_), package::PackageResult::kDone);
    const update::UpdateResult result = execute::RunExecuteSequence(package, entries_, paperFolder_, observer_);
    (void)package.Close();
    return result;
  }

  testsupport::TestFolder root_;
  std::string paperFolder_ = root_ / "Paper";
  std::string temp_ = root_ / "temp";
  testsupport::ScopedTempPath tempPath_{temp_ + "\\"};
  std::string packagePath_ = root_ / "papers.qpm";
  testsupport::ScriptedMessageBoxes boxes_;
  package::PaperList entries_;
  RecordingObserver observer_;
};

TEST_F(ExecuteRun, EachOutcomeReachesItsRowAndTheFiles) {
  SamplePaper withFiles = MakeSamplePaper("A-NEW", 1, 0);
  withFiles.attachments = {{"a-new.emf", ""}};
  withFiles.preview = "a-new.jpg";
  package::PackageItemSpec added = Item(withFiles, "A-NEW.qps", "A-NEW");
  added.attachedMembers.push_back(package::CompressMember("a-new.emf", {'E', 'M', 'F'}));
  added.attachedMembers.push_back(package::CompressMember("a-new.jpg", {'J', 'P', 'G'}));

  const update::UpdateResult result = Run({
      added,                                                         // added
      Item(MakeSamplePaper("A-SAME", 1, 5), "A-SAME.qps", "A-SAME"),            // an equal or newer one is there
      Item(MakeSamplePaper("K-1", 1, 0, "コクヨ", 7), "K-1.qps", "K-1"),        // a maker file of its own, new
  });

  EXPECT_EQ(result, update::UpdateResult::kSucceeded);
  EXPECT_EQ(observer_.rowResults, (std::vector<std::pair<int, int>>{{0, 2}, {1, 1}, {2, 2}}));
  EXPECT_EQ(observer_.positions, (std::vector<int>{1, 10, 36, 62, 88, 100}));
  EXPECT_EQ(samples::ReadInstalledPapers(paperFolder_ + "\\QMPLA1.QPL"),
            (std::vector<InstalledPaper>{{"A-NEW", "1.0"}, {"A-OLD", "1.0"}, {"A-SAME", "2.0"}}));
  EXPECT_EQ(samples::ReadInstalledPapers(paperFolder_ + "\\QMPLKO.QPL"),
            (std::vector<InstalledPaper>{{"K-1", "1.0"}}));
  EXPECT_EQ(samples::ReadIndexedMakerFiles(paperFolder_),
            (std::vector<std::pair<std::string, std::string>>{{"エーワン", "QMPLA1.QPL"}, {"コクヨ", "QMPLKO.QPL"}}));
  EXPECT_EQ(testsupport::ReadFileBytes(paperFolder_ + "\\emf\\a-new.emf"), (testsupport::Bytes{'E', 'M', 'F'}));
  EXPECT_EQ(testsupport::ReadFileBytes(paperFolder_ + "\\jpg\\a-new.jpg"), (testsupport::Bytes{'J', 'P', 'G'}));
  EXPECT_TRUE(boxes_.Calls().empty());
}

// Members tell the observer as they expand, all while the bar stands at 1:
// after the run started and before extraction ends at 10.
TEST_F(ExecuteRun, TheObserverHearsEachMemberExpandBeforeTheBarReachesTen) {
  package::PackageItemSpec big = Item(MakeSamplePaper("A-NEW", 1, 0), "A-NEW.qps", "A-NEW");
  big.attachedMembers.push_back(package::CompressMember("a-new.emf", testsupport::Bytes(20000, 'E')));
  EXPECT_EQ(Run({big, Item(MakeSamplePaper("K-1", 1, 0, "コクヨ", 7), "K-1.qps", "K-1")}),
            update::UpdateResult::kSucceeded);
  // One call for each small definition, three for the 20000-byte attachment.
  EXPECT_EQ(observer_.positionsWhileExpanding, std::vector<int>(5, 1));
  EXPECT_EQ(observer_.positions, (std::vector<int>{1, 10, 50, 90, 100}));
}

TEST_F(ExecuteRun, OnlyTheListedPapersAreApplied) {
  std::vector<package::PackageItemSpec> items = {Item(MakeSamplePaper("A-1", 1, 0), "A-1.qps", "A-1"),
                                                 Item(MakeSamplePaper("A-2", 1, 0), "A-2.qps", "A-2"),
                                                 Item(MakeSamplePaper("A-3", 1, 0), "A-3.qps", "A-3")};
  testsupport::WriteFileBytes(packagePath_, package::BuildPackage(items));
  package::CPaperPackage package(packagePath_);
  ASSERT_EQ(package.Open(package::CPaperPackage::kModeRead), package::PackageResult::kDone);
  ASSERT_EQ(package.ReadContents(entries_), package::PackageResult::kDone);
  entries_[1]->included = 0;

  EXPECT_EQ(execute::RunExecuteSequence(package, entries_, paperFolder_, observer_), update::UpdateResult::kSucceeded);
  (void)package.Close();

  EXPECT_EQ(observer_.rowResults, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}}));
  EXPECT_EQ(observer_.positions, (std::vector<int>{1, 10, 50, 90, 100}));
  EXPECT_EQ(samples::ReadInstalledPapers(paperFolder_ + "\\QMPLA1.QPL"),
            (std::vector<InstalledPaper>{{"A-1", "1.0"}, {"A-3", "1.0"}, {"A-OLD", "1.0"}, {"A-SAME", "2.0"}}));
}

// A member that fails to extract leaves its entry with the bare member name.
// A file of that name in the process's current folder must not be taken for
// the paper's definition.
TEST_F(ExecuteRun, AMemberThatFailedToExtractIsNeverLookedForInTheCurrentFolder) {
  const std::string bareName = "execute_run_ghost.qps";
  const std::vector<uint8_t> ghost = samples::BuildSampleDefinition(MakeSamplePaper("GHOST", 1, 0));
  testsupport::WriteFileBytes(bareName, ghost);  // relative: the current folder

  package::PackageItemSpec broken;
  broken.mainMember = {bareName, {'n', 'o', 't', ' ', 'l', 'h', 'a'}};
  broken.productNumber = "GHOST";
  const update::UpdateResult result = Run({Item(MakeSamplePaper("A-1", 1, 0), "A-1.qps", "A-1"), broken});
  (void)platform::DeleteFile(bareName);

  EXPECT_EQ(entries_[1]->memberPath, bareName);
  EXPECT_EQ(observer_.rowResults, (std::vector<std::pair<int, int>>{{0, 2}, {1, 0}}));
  EXPECT_EQ(result, update::UpdateResult::kSucceeded);
  EXPECT_EQ(samples::ReadInstalledPapers(paperFolder_ + "\\QMPLA1.QPL"),
            (std::vector<InstalledPaper>{{"A-1", "1.0"}, {"A-OLD", "1.0"}, {"A-SAME", "2.0"}}));
  EXPECT_FALSE(boxes_.Calls().empty()) << "the extraction tells about the broken member";
}

// Every error the run logs reaches the observer too, as the log holds it:
// the caller learns what happened without reading the log.
TEST_F(ExecuteRun, TheObserverGetsEachLoggedErrorAsTheLogHoldsIt) {
  const std::string damaged = paperFolder_ + "\\QMPLBAD.QPL";
  testsupport::WriteFileBytes(damaged, testsupport::Bytes(300, 'x'));
  package::PackageItemSpec item = Item(MakeSamplePaper("B-1", 1, 0), "B-1.qps", "B-1");
  item.targetFileName = "QMPLBAD.QPL";

  const update::UpdateResult result = Run({item});

  EXPECT_EQ(result, update::UpdateResult::kFailed);
  EXPECT_EQ(observer_.rowResults, (std::vector<std::pair<int, int>>{{0, 0}}));
  ASSERT_EQ(observer_.reports.size(), 1u);
  const update::ErrorReport& report = observer_.reports[0];
  EXPECT_EQ(report.code, update::LoggedCode(paperfiles::MakerFileCode::kBadTag));
  EXPECT_EQ(report.filePath, std::optional<std::string>(damaged));
  EXPECT_EQ(report.logRecord, testsupport::ReadFileBytes(paperFolder_ + "\\QMPLERR.LOG"));
}

TEST_F(ExecuteRun, ARunWithoutErrorsReportsNone) {
  EXPECT_EQ(Run({Item(MakeSamplePaper("A-1", 1, 0), "A-1.qps", "A-1")}), update::UpdateResult::kSucceeded);
  EXPECT_TRUE(observer_.reports.empty());
}

TEST_F(ExecuteRun, WithoutAnIndexNothingIsAppliedAndTheRunFails) {
  (void)platform::DeleteFile(paperFolder_ + "\\QMPLHEAD.QPL");
  const update::UpdateResult result = Run({Item(MakeSamplePaper("A-1", 1, 0), "A-1.qps", "A-1")});

  EXPECT_EQ(result, update::UpdateResult::kFailed);
  EXPECT_TRUE(observer_.rowResults.empty());
  EXPECT_EQ(observer_.positions, (std::vector<int>{1, 10}));
  EXPECT_EQ(samples::ReadInstalledPapers(paperFolder_ + "\\QMPLA1.QPL"),
            (std::vector<InstalledPaper>{{"A-OLD", "1.0"}, {"A-SAME", "2.0"}}));
}

}  // namespace
