// The folder check on installations made by the system's own writers, each
// then changed in one way.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "paperfiles/maker_file_reader.h"
#include "platform/filesystem.h"
#include "samples/sample_installation.h"
#include "support/test_folder.h"
#include "update/folder_check.h"
#include "update/run_record.h"

namespace {

using samples::MakeSamplePaper;
using samples::SampleMakerFile;
using State = update::CheckedFile::State;
using Index = update::FolderCheck::Index;

const std::string kMakerA = "エーワン";
const std::string kMakerK = "コクヨ";

std::vector<SampleMakerFile> Installed() {
  return {{"QMPLA1.QPL", {MakeSamplePaper("A-1", 1, 0), MakeSamplePaper("A-2", 1, 0)}},
          {"QMPLKO.QPL", {MakeSamplePaper("K-1", 2, 1, kMakerK, 7)}}};
}

// Puts a maker file written for other papers in place of QMPLA1.QPL, as a
// run that was cut off before its index was written leaves it.
void ReplaceMakerFileA(const std::string& folder, std::vector<samples::SamplePaper> papers) {
  testsupport::TestFolder other;
  ASSERT_TRUE(samples::WriteSamplePaperFolder(other / "Paper", {{"QMPLA1.QPL", std::move(papers)}}));
  testsupport::WriteFileBytes(folder + "\\QMPLA1.QPL", testsupport::ReadFileBytes(other / "Paper\\QMPLA1.QPL"));
}

struct ExpectedFile {
  std::string name;
  std::optional<std::string> maker;
  State state;
  bool matches;
  std::vector<size_t> mismatchedRecords = {};
  int summaryCode = 0;
};

struct Installation {
  const char* name;
  std::function<void(const std::string& folder)> change;
  Index index;
  std::vector<ExpectedFile> files;
  std::optional<std::vector<std::string>> interruptedRun = std::nullopt;
};

class PaperFolderCheck : public testing::TestWithParam<Installation> {
 protected:
  testsupport::TestFolder root_;
  std::string folder_ = root_ / "Paper";
};

TEST_P(PaperFolderCheck, FindsWhatDiffers) {
  const Installation& c = GetParam();
  ASSERT_TRUE(samples::WriteSamplePaperFolder(folder_, Installed()));
  c.change(folder_);

  const update::FolderCheck check = update::CheckPaperFolder(folder_);

  EXPECT_EQ(check.index, c.index);
  EXPECT_EQ(check.indexPath, folder_ + "\\QMPLHEAD.QPL");
  ASSERT_EQ(check.files.size(), c.files.size());
  for (size_t i = 0; i < c.files.size(); ++i) {
    SCOPED_TRACE(c.files[i].name);
    const update::CheckedFile& file = check.files[i];
    EXPECT_EQ(file.name, c.files[i].name);
    EXPECT_EQ(file.maker, c.files[i].maker);
    EXPECT_EQ(file.state, c.files[i].state);
    EXPECT_EQ(file.Matches(), c.files[i].matches);
    EXPECT_EQ(static_cast<int>(file.summaryCode), c.files[i].summaryCode);  // the number qpm shows
    std::vector<size_t> records;
    for (const update::PaperMismatch& m : file.mismatches) records.push_back(m.record);
    EXPECT_EQ(records, c.files[i].mismatchedRecords);
  }
  EXPECT_EQ(check.interruptedRun, c.interruptedRun);
}

const ExpectedFile kIntactA{"QMPLA1.QPL", kMakerA, State::kCompared, true};
const ExpectedFile kIntactK{"QMPLKO.QPL", kMakerK, State::kCompared, true};

INSTANTIATE_TEST_SUITE_P(
    Installations, PaperFolderCheck,
    testing::Values(
        Installation{"Intact", [](const std::string&) {}, Index::kRead, {kIntactA, kIntactK}},
        // A-2 became 1.3 on disk; the index still says 1.0.
        Installation{"StalePaperEntry",
                     [](const std::string& folder) {
                       ReplaceMakerFileA(folder, {MakeSamplePaper("A-1", 1, 0), MakeSamplePaper("A-2", 1, 3)});
                     },
                     Index::kRead,
                     {{"QMPLA1.QPL", kMakerA, State::kCompared, false, {1}}, kIntactK}},
        // A paper added on disk: the counts differ, the papers both list agree.
        Installation{"PaperNotIndexed",
                     [](const std::string& folder) {
                       ReplaceMakerFileA(folder, {MakeSamplePaper("A-1", 1, 0), MakeSamplePaper("A-2", 1, 0),
                                                  MakeSamplePaper("A-3", 1, 0)});
                     },
                     Index::kRead,
                     {{"QMPLA1.QPL", kMakerA, State::kCompared, false}, kIntactK}},
        Installation{"IndexMissing",
                     [](const std::string& folder) { (void)platform::DeleteFile(folder + "\\QMPLHEAD.QPL"); },
                     Index::kMissing,
                     {}},
        Installation{"IndexUnreadable",
                     [](const std::string& folder) {
                       testsupport::WriteFileText(folder + "\\QMPLHEAD.QPL", "not an index");
                     },
                     Index::kUnreadable,
                     {}},
        Installation{"MakerFileMissing",
                     [](const std::string& folder) { (void)platform::DeleteFile(folder + "\\QMPLKO.QPL"); },
                     Index::kRead,
                     {kIntactA, {"QMPLKO.QPL", kMakerK, State::kMissing, false}}},
        Installation{"MakerFileCut",
                     [](const std::string& folder) { testsupport::WriteFileText(folder + "\\QMPLKO.QPL", "qpl"); },
                     Index::kRead,
                     {kIntactA,
                      {"QMPLKO.QPL", kMakerK, State::kUnreadable, false, {}, 1005}}},  // the file is too short for a summary
        Installation{"MakerFileNotIndexed",
                     [](const std::string& folder) {
                       testsupport::WriteFileBytes(folder + "\\QMPLZZ.QPL",
                                                   testsupport::ReadFileBytes(folder + "\\QMPLKO.QPL"));
                     },
                     Index::kRead,
                     {kIntactA, kIntactK, {"QMPLZZ.QPL", std::nullopt, State::kNotIndexed, false}}},
        // A killed run left its record: the files still match, the run is found.
        Installation{"RunRecordLeft",
                     [](const std::string& folder) { ASSERT_TRUE(update::WriteRunRecord(folder, {"QMPLA1.QPL"})); },
                     Index::kRead,
                     {kIntactA, kIntactK},
                     std::vector<std::string>{"QMPLA1.QPL"}}),
    [](const auto& p) { return std::string(p.param.name); });

// A mismatch carries each side's entry, the index's and the file's, whole.
TEST(PaperFolderCheckMismatch, HoldsTheIndexedAndTheActualPaper) {
  testsupport::TestFolder root;
  const std::string folder = root / "Paper";
  ASSERT_TRUE(samples::WriteSamplePaperFolder(folder, Installed()));
  ReplaceMakerFileA(folder, {MakeSamplePaper("A-1", 1, 0), MakeSamplePaper("A-2", 1, 3)});

  const update::FolderCheck check = update::CheckPaperFolder(folder);

  ASSERT_EQ(check.files.size(), 2u);
  ASSERT_EQ(check.files[0].mismatches.size(), 1u);
  const update::PaperMismatch& m = check.files[0].mismatches[0];
  EXPECT_EQ(m.indexed.name, "A-2");
  EXPECT_EQ(m.actual.name, "A-2");
  EXPECT_EQ(m.indexed.recordNumber, 1);
  EXPECT_EQ(m.indexed.version[2], 0);  // minor 0 in the index
  EXPECT_EQ(m.actual.version[2], 3);   // minor 3 on disk
  EXPECT_EQ(check.files[0].indexedPapers, 2u);
  EXPECT_EQ(check.files[0].actualPapers, 2u);
}

}  // namespace
