// Rebuilding the index from the maker files: what it takes from the files,
// what it keeps of the old index (order, lists, auxiliary folder names,
// entries of files that cannot be read), what it clears away of a killed run,
// and when it writes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paperfiles/file_header.h"
#include "paperfiles/paper_index.h"
#include "paperfiles/replacement_file.h"
#include "platform/file.h"
#include "samples/sample_installation.h"
#include "support/update_run_fixture.h"
#include "update/index_repair.h"
#include "update/run_record.h"

namespace {

using testsupport::Bytes;
using testsupport::FileExists;
using testsupport::ReadFileBytes;
using update::IndexRepair;
using update::RepairedFile;
using updatetest::IndexMaker;
using updatetest::Named;
using Names = std::vector<std::string>;
using State = RepairedFile::State;

class IndexRepairTest : public testing::Test, public updatetest::PaperFolder {
 protected:
  IndexRepair Repair(const std::optional<update::AuxFolderNames>& aux = std::nullopt) {
    return update::RepairIndex(paper_, aux);
  }
  Names FilesOf(const updatetest::IndexView& view, const std::string& maker) {
    const auto found = view.filesOfMaker.find(maker);
    return found == view.filesOfMaker.end() ? Names() : found->second;
  }
  // The auxiliary folder names of the index on disk.
  std::pair<std::string, std::string> AuxNamesOnDisk() {
    paperfiles::CPaperIndex index(IndexPath());
    EXPECT_EQ(index.Open(), paperfiles::CPaperIndex::OpenResult::kOpened);
    std::pair<std::string, std::string> names;
    index.GetAuxNames(&names.first, &names.second);
    return names;
  }
  void CutIndex(size_t bytesLess) {
    Bytes index = ReadFileBytes(IndexPath());
    index.resize(index.size() - bytesLess);
    testsupport::WriteFileBytes(IndexPath(), index);
  }
  // What the repair says of each file, in its order.
  static std::vector<std::pair<std::string, State>> States(const IndexRepair& repair) {
    std::vector<std::pair<std::string, State>> states;
    for (const RepairedFile& file : repair.files) states.emplace_back(file.name, file.state);
    return states;
  }
};

TEST_F(IndexRepairTest, WithoutAnIndexTheTableFilesComeFirstAndPapersWithoutAMakerGoToTheTableMaker) {
  WriteMakerFile("QMPLZZ.QPL", {Named("Z-1", "ミニ", 40)});
  WriteMakerFile("QMPLA0.QPL", {Named("A-9", "エーワン", 3)});
  WriteMakerFile("QMPLKO.QPL", {Named("K-1", "", 0)});
  WriteMakerFile("QMPLA1.QPL", {Named("A-1", "エーワン", 3), Named("A-2", "エーワン", 3)});

  const IndexRepair repair = Repair();

  EXPECT_EQ(repair.outcome, IndexRepair::Outcome::kWritten);
  EXPECT_EQ(repair.oldIndex, IndexRepair::OldIndex::kMissing);
  EXPECT_EQ(States(repair), (std::vector<std::pair<std::string, State>>{{"QMPLA1.QPL", State::kIndexed},
                                                                         {"QMPLKO.QPL", State::kIndexed},
                                                                         {"QMPLA0.QPL", State::kIndexed},
                                                                         {"QMPLZZ.QPL", State::kIndexed}}));
  const auto view = ReadIndex();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->makers, (Names{"エーワン", "コクヨ", "ミニ"}));
  // The maker table's file comes first: the maker's unassigned papers go there.
  EXPECT_EQ(FilesOf(*view, "エーワン"), (Names{"QMPLA1.QPL", "QMPLA0.QPL"}));
  EXPECT_EQ(view->papersOfFile.at("QMPLA1.QPL"), (Names{"A-1", "A-2"}));
  EXPECT_EQ(view->makerIds, (std::vector<int32_t>{0, 3, 40}));
  EXPECT_EQ(AuxNamesOnDisk(), std::make_pair(std::string("emf"), std::string("jpg")));
  EXPECT_EQ(repair.auxSource, IndexRepair::AuxSource::kDefault);
}

TEST_F(IndexRepairTest, AReadableOldIndexKeepsItsOrderItsListsAndItsMakersAndLosesFilesThatAreGone) {
  WriteIndex({{"エーワン", 3, {"QMPLA0.QPL", "QMPLA1.QPL"}}, {"旧社", 50, {"QMPLOLD.QPL"}}, {"Acme", 7, {"QMPLX1.QPL"}}},
             "EMF2", "JPG2");
  WriteMakerFile("QMPLA1.QPL", {Named("A-1", "エーワン", 3)});
  WriteMakerFile("QMPLA0.QPL", {Named("A-9", "エーワン", 3)});
  WriteMakerFile("QMPLX1.QPL", {Named("X-1", "", 0)});  // its papers name no maker
  WriteMakerFile("QMPLZZ.QPL", {Named("Z-1", "ミニ", 40)});

  const IndexRepair repair = Repair();

  EXPECT_EQ(repair.outcome, IndexRepair::Outcome::kWritten);
  EXPECT_EQ(States(repair), (std::vector<std::pair<std::string, State>>{{"QMPLA0.QPL", State::kIndexed},
                                                                         {"QMPLA1.QPL", State::kIndexed},
                                                                         {"QMPLX1.QPL", State::kIndexed},
                                                                         {"QMPLZZ.QPL", State::kIndexed},
                                                                         {"QMPLOLD.QPL", State::kDropped}}));
  const auto view = ReadIndex();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->makers, (Names{"エーワン", "Acme", "ミニ"}));
  EXPECT_EQ(FilesOf(*view, "エーワン"), (Names{"QMPLA0.QPL", "QMPLA1.QPL"}));
  EXPECT_EQ(FilesOf(*view, "Acme"), (Names{"QMPLX1.QPL"}));
  // A maker the old index listed stays in the makers list, as a run keeps it.
  EXPECT_EQ(view->makerIds, (std::vector<int32_t>{3, 7, 40, 50}));
  EXPECT_EQ(AuxNamesOnDisk(), std::make_pair(std::string("EMF2"), std::string("JPG2")));
}

TEST_F(IndexRepairTest, AuxiliaryFolderNames) {
  struct Case {
    const char* name;
    std::optional<std::pair<std::string, std::string>> oldNames;  // none: no index
    size_t cut;                                                    // bytes cut off the old index's end
    std::optional<update::AuxFolderNames> given;
    std::pair<std::string, std::string> expected;
    IndexRepair::AuxSource source;
  };
  const std::vector<Case> cases = {
      {"from the old index", std::make_pair("EMF2", "JPG2"), 0, std::nullopt, {"EMF2", "JPG2"}, IndexRepair::AuxSource::kOldIndex},
      {"from an index cut short", std::make_pair("EMF2", "JPG2"), 20, std::nullopt, {"EMF2", "JPG2"}, IndexRepair::AuxSource::kOldIndex},
      {"a name leading out of the folder", std::make_pair("..\\x", "jpg"), 0, std::nullopt, {"emf", "jpg"}, IndexRepair::AuxSource::kDefault},
      {"no index", std::nullopt, 0, std::nullopt, {"emf", "jpg"}, IndexRepair::AuxSource::kDefault},
      {"given over the old index", std::make_pair("EMF2", "JPG2"), 0, update::AuxFolderNames{"E3", "J3"}, {"E3", "J3"}, IndexRepair::AuxSource::kGiven},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)platform::DeleteFile(IndexPath());
    WriteMakerFile("QMPLA1.QPL", {Named("A-1", "エーワン", 3)});
    if (c.oldNames) WriteIndex({{"エーワン", 3, {"QMPLA1.QPL"}}}, c.oldNames->first, c.oldNames->second);
    if (c.cut) CutIndex(c.cut);
    const IndexRepair repair = Repair(c.given);
    EXPECT_EQ(repair.outcome, IndexRepair::Outcome::kWritten);
    EXPECT_EQ(repair.oldIndex, !c.oldNames ? IndexRepair::OldIndex::kMissing
                               : c.cut     ? IndexRepair::OldIndex::kReadInPart
                                           : IndexRepair::OldIndex::kReadWhole);
    EXPECT_EQ(repair.auxSource, c.source);
    EXPECT_EQ(AuxNamesOnDisk(), c.expected);
  }
}

TEST_F(IndexRepairTest, AFileThatCannotBeReadIsLeftAsItIsAndKeepsTheEntryTheOldIndexGaveIt) {
  ASSERT_TRUE(samples::WriteSamplePaperFolder(paper_, {{"QMPLA1.QPL", {Named("A-1", "エーワン", 3)}},
                                                       {"QMPLZZ.QPL", {Named("Z-1", "ミニ", 40), Named("Z-2", "ミニ", 40)}}}));
  const Bytes damaged(100, 'x');
  testsupport::WriteFileBytes(PaperPath("QMPLZZ.QPL"), damaged);
  testsupport::WriteFileBytes(PaperPath("QMPLNEW.QPL"), damaged);
  WriteMakerFile("QMPLA1.QPL", {Named("A-1", "エーワン", 3), Named("A-2", "エーワン", 3)});  // not yet listed

  const IndexRepair repair = Repair();

  EXPECT_EQ(repair.outcome, IndexRepair::Outcome::kWritten);
  EXPECT_EQ(States(repair), (std::vector<std::pair<std::string, State>>{{"QMPLA1.QPL", State::kIndexed},
                                                                         {"QMPLZZ.QPL", State::kKept},
                                                                         {"QMPLNEW.QPL", State::kLeftOut}}));
  EXPECT_EQ(repair.files[1].code, paperfiles::MakerFileCode::kSummaryFileTooShort);
  EXPECT_EQ(repair.files[1].maker, "ミニ");
  EXPECT_EQ(ReadFileBytes(PaperPath("QMPLZZ.QPL")), damaged);
  EXPECT_EQ(ReadFileBytes(PaperPath("QMPLNEW.QPL")), damaged);
  const auto view = ReadIndex();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->makers, (Names{"エーワン", "ミニ"}));
  EXPECT_EQ(view->papersOfFile.at("QMPLZZ.QPL"), (Names{"Z-1", "Z-2"}));
  EXPECT_EQ(view->papersOfFile.count("QMPLNEW.QPL"), 0u);
}

TEST_F(IndexRepairTest, AKilledRunsRecordAndLeftoversGo) {
  ASSERT_TRUE(samples::WriteSamplePaperFolder(paper_, {{"QMPLA1.QPL", {Named("A-1", "エーワン", 3)}}}));
  ASSERT_TRUE(update::WriteRunRecord(paper_, {"QMPLA1.QPL"}));
  const std::string leftover = PaperPath(std::string("QMPLA1.QPL") + paperfiles::kReplacementSuffix);
  testsupport::WriteFileText(leftover, "torn");
  WriteMakerFile("QMPLA1.QPL", {Named("A-1", "エーワン", 3), Named("A-2", "エーワン", 3)});  // replaced by that run

  const IndexRepair repair = Repair();

  EXPECT_EQ(repair.outcome, IndexRepair::Outcome::kWritten);
  EXPECT_TRUE(repair.interruptedRun);
  EXPECT_FALSE(update::ReadRunRecord(paper_).has_value());
  EXPECT_FALSE(FileExists(leftover));
  EXPECT_FALSE(FileExists(PaperPath(update::kSetAsideRunRecordName)));
  EXPECT_EQ(ReadIndex()->papersOfFile.at("QMPLA1.QPL"), (Names{"A-1", "A-2"}));
}

TEST_F(IndexRepairTest, ARecordNamingAFileThatCannotBeReadIsSetAside) {
  ASSERT_TRUE(samples::WriteSamplePaperFolder(paper_, {{"QMPLA1.QPL", {Named("A-1", "エーワン", 3)}},
                                                       {"QMPLZZ.QPL", {Named("Z-1", "ミニ", 40)}}}));
  ASSERT_TRUE(update::WriteRunRecord(paper_, {"QMPLZZ.QPL"}));
  testsupport::WriteFileText(PaperPath("QMPLZZ.QPL"), "torn");

  const IndexRepair repair = Repair();

  EXPECT_TRUE(repair.Succeeded());
  EXPECT_FALSE(update::ReadRunRecord(paper_).has_value());
  EXPECT_TRUE(FileExists(PaperPath(update::kSetAsideRunRecordName)));
}

TEST_F(IndexRepairTest, AnIndexThatAlreadyMatchesIsNotWritten) {
  ASSERT_TRUE(samples::WriteSamplePaperFolder(paper_, {{"QMPLA1.QPL", {Named("A-1", "エーワン", 3)}},
                                                       {"QMPLKO.QPL", {Named("K-1", "コクヨ", 7)}}}));
  // Another day's index: written again, it would carry today's date.
  Bytes index = ReadFileBytes(IndexPath());
  index[paperfiles::kHeaderYearOffset] = 0x99;
  testsupport::WriteFileBytes(IndexPath(), index);

  const IndexRepair repair = Repair();

  EXPECT_EQ(repair.outcome, IndexRepair::Outcome::kAlreadyMatched);
  EXPECT_EQ(ReadFileBytes(IndexPath()), index);
}

TEST_F(IndexRepairTest, NothingIsDoneWhileAnotherProgramHoldsTheIndex) {
  ASSERT_TRUE(samples::WriteSamplePaperFolder(paper_, {{"QMPLA1.QPL", {Named("A-1", "エーワン", 3)}}}));
  CutIndex(10);
  const Bytes before = ReadFileBytes(IndexPath());
  platform::File holder;
  ASSERT_TRUE(holder.Open(IndexPath(), platform::OpenMode::kRead, platform::ShareMode::kExclusive));

  const IndexRepair repair = Repair();

  EXPECT_EQ(repair.outcome, IndexRepair::Outcome::kIndexBusy);
  ASSERT_TRUE(holder.Close());
  EXPECT_EQ(ReadFileBytes(IndexPath()), before);
}

TEST_F(IndexRepairTest, WithoutMakerFilesNothingIsWritten) {
  WriteIndex({{"エーワン", 3, {"QMPLA1.QPL"}}});
  const Bytes before = ReadFileBytes(IndexPath());
  EXPECT_EQ(Repair().outcome, IndexRepair::Outcome::kNoMakerFiles);
  EXPECT_EQ(ReadFileBytes(IndexPath()), before);

  ASSERT_TRUE(platform::DeleteFile(IndexPath()));
  EXPECT_EQ(Repair().outcome, IndexRepair::Outcome::kNoMakerFiles);
  EXPECT_EQ(testsupport::ListFolder(paper_), Names());
}

TEST_F(IndexRepairTest, AnIndexWithNothingReadableIsRebuiltFromTheFiles) {
  WriteMakerFile("QMPLA1.QPL", {Named("A-1", "エーワン", 3)});
  testsupport::WriteFileText(IndexPath(), "garbage");

  const IndexRepair repair = Repair();

  EXPECT_EQ(repair.outcome, IndexRepair::Outcome::kWritten);
  EXPECT_EQ(repair.oldIndex, IndexRepair::OldIndex::kReadInPart);
  EXPECT_EQ(ReadIndex()->papersOfFile.at("QMPLA1.QPL"), (Names{"A-1"}));
  EXPECT_EQ(AuxNamesOnDisk(), std::make_pair(std::string("emf"), std::string("jpg")));
}

}  // namespace
