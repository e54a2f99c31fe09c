// The index model's look-up and upkeep: which maker file takes a paper, and
// how the summary of a saved maker file is merged into the index.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "paperfiles/index_model.h"
#include "paperfiles/index_records.h"
#include "paperfiles/paper_index.h"
#include "platform/bounded_reader.h"
#include "support/allocation_failure.h"

namespace {

using paperfiles::CIdNameList;
using paperfiles::CIdNamePair;
using paperfiles::CMakerEntry;
using paperfiles::CMakerFileEntry;
using paperfiles::IndexModel;

struct Category {
  int32_t id;
  std::string name;
};

std::unique_ptr<CMakerFileEntry> FileEntry(const std::string& fileName, const std::string& makerName, int32_t makerId,
                                           const std::vector<Category>& categories = {}, int32_t paperCount = 0) {
  auto entry = std::make_unique<CMakerFileEntry>();
  entry->name = fileName;
  entry->makerName = makerName;
  entry->makerId = makerId;
  for (int32_t i = 0; i < paperCount; ++i) {
    auto paper = std::make_unique<paperfiles::CPaperEntry>();
    paper->name = "P" + std::to_string(i);
    entry->paperEntries.push_back(std::move(paper));
  }
  if (!categories.empty()) {
    entry->categories = std::make_unique<CIdNameList>();
    for (const Category& c : categories) entry->categories->Insert(std::make_unique<CIdNamePair>(c.id, c.name));
  }
  return entry;
}

// A maker entry as an index read from disk holds it: file entries without
// categories, maker name or id.
std::unique_ptr<CMakerEntry> MakerEntry(const std::string& makerName, int32_t makerId,
                                        const std::vector<std::string>& fileNames) {
  auto maker = std::make_unique<CMakerEntry>();
  maker->name = makerName;
  maker->makerId = makerId;
  for (const std::string& fileName : fileNames) {
    maker->fileEntries.push_back(FileEntry(fileName, "", 0));
  }
  return maker;
}

std::vector<int32_t> Ids(const CIdNameList& list) {
  std::vector<int32_t> ids;
  for (const auto& pair : list.pairs) ids.push_back(pair->id);
  return ids;
}

std::vector<std::string> FileNames(const CMakerEntry& maker) {
  std::vector<std::string> names;
  for (const auto& file : maker.fileEntries) names.push_back(file->name);
  return names;
}

std::vector<std::string> MakerNames(const IndexModel& index) {
  std::vector<std::string> names;
  for (const auto& maker : index.MakerEntries()) names.push_back(maker->name);
  return names;
}

// ---- FindMakerFile ----

// The index of these cases: "Acme" with two files, the full-width "ＮＥＣ"
// pointing elsewhere than the maker table does, "エーワン" without any file,
// and a second "ACME" entry that the first one hides.
class FindMakerFileTest : public testing::Test {
 protected:
  FindMakerFileTest() {
    index_.AddMakerEntry(MakerEntry("Acme", 1, {"QMPLX1.QPL", "QMPLX2.QPL"}));
    index_.AddMakerEntry(MakerEntry("ＮＥＣ", 2, {"QMPLZZ.QPL"}));
    index_.AddMakerEntry(MakerEntry("エーワン", 3, {}));
    index_.AddMakerEntry(MakerEntry("ACME", 4, {"QMPLX9.QPL"}));
  }
  IndexModel index_;
};

struct FindCase {
  const char* name;
  std::string makerName;
  std::string expectedFile;
};

class FindMakerFileCases : public FindMakerFileTest, public testing::WithParamInterface<FindCase> {};

TEST_P(FindMakerFileCases, AnswersFromIndexThenTable) {
  EXPECT_EQ(index_.FindMakerFile(GetParam().makerName), GetParam().expectedFile);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FindMakerFileCases,
    testing::Values(
        // first matching entry in list order, its first file
        FindCase{"SameCase", "Acme", "QMPLX1.QPL"}, FindCase{"OtherCaseFindsFirstEntry", "aCME", "QMPLX1.QPL"},
        // the index wins over the maker table ("ＮＥＣ" is QMPLNE.QPL there)
        FindCase{"IndexBeforeTable", "ＮＥＣ", "QMPLZZ.QPL"}, FindCase{"FullWidthOtherCase", "ｎｅｃ", "QMPLZZ.QPL"},
        // an entry without files answers empty, though the table knows the maker
        FindCase{"EntryWithoutFiles", "エーワン", ""},
        // not in the index: the maker table
        FindCase{"OnlyTheTableKnows", "定型", "QMPLFM.QPL"}, FindCase{"FullWidthMixedCase", "ｎＥｃ", "QMPLZZ.QPL"},
        FindCase{"UnknownMaker", "Nobody", ""}, FindCase{"EmptyName", "", ""},
        FindCase{"HalfWidthNecIsNotFullWidth", "NEC", ""}),
    [](const testing::TestParamInfo<FindCase>& param) { return param.param.name; });

TEST(FindMakerFile, EmptyIndexUsesTheTable) {
  IndexModel index;
  EXPECT_EQ(index.FindMakerFile("エーワン"), "QMPLA1.QPL");
}

TEST(FindMakerFile, EmptyMakerNameMatchesAnEntryWithAnEmptyName) {
  IndexModel index;
  index.AddMakerEntry(MakerEntry("", 0, {"QMPLE0.QPL"}));
  EXPECT_EQ(index.FindMakerFile(""), "QMPLE0.QPL");
}

// ---- MergeFileEntry ----

class MergeFileEntryTest : public testing::Test {
 protected:
  MergeFileEntryTest() {
    index_.AddMakerEntry(MakerEntry("エーワン", 3, {"QMPLA1.QPL", "QMPLA2.QPL", "QMPLA3.QPL"}));
    index_.AddMakerEntry(MakerEntry("Acme", 9, {"QMPLX1.QPL"}));
  }
  IndexModel index_;
};

TEST_F(MergeFileEntryTest, ListedFileIsReplacedInPlace) {
  EXPECT_EQ(index_.MergeFileEntry(FileEntry("qmpla2.qpl", "エーワン", 3, {{1, "c"}}, 4)),
            IndexModel::MergeResult::kMerged);
  ASSERT_EQ(index_.MakerEntries().size(), 2u);
  const CMakerEntry& maker = *index_.MakerEntries()[0];
  EXPECT_EQ(FileNames(maker), (std::vector<std::string>{"QMPLA1.QPL", "qmpla2.qpl", "QMPLA3.QPL"}));
  EXPECT_EQ(maker.fileEntries.size(), 3u);
  EXPECT_EQ(maker.fileEntries[1]->paperEntries.size(), 4u);
}

TEST_F(MergeFileEntryTest, MakerNameInOtherCaseAddsTheNewFileAtTheEnd) {
  EXPECT_EQ(index_.MergeFileEntry(FileEntry("QMPLX2.QPL", "ACME", 9)), IndexModel::MergeResult::kMerged);
  EXPECT_EQ(MakerNames(index_), (std::vector<std::string>{"エーワン", "Acme"}));
  EXPECT_EQ(FileNames(*index_.MakerEntries()[1]), (std::vector<std::string>{"QMPLX1.QPL", "QMPLX2.QPL"}));
  EXPECT_EQ(index_.MakerEntries()[1]->fileEntries.size(), 2u);
}

TEST_F(MergeFileEntryTest, NewMakerGoesLastAndItsPairInIdOrder) {
  EXPECT_EQ(index_.MergeFileEntry(FileEntry("QMPLEC.QPL", "エレコム", 5)), IndexModel::MergeResult::kMerged);
  EXPECT_EQ(MakerNames(index_), (std::vector<std::string>{"エーワン", "Acme", "エレコム"}));
  const CMakerEntry& maker = *index_.MakerEntries()[2];
  EXPECT_EQ(maker.makerId, 5);
  EXPECT_EQ(FileNames(maker), std::vector<std::string>{"QMPLEC.QPL"});
  EXPECT_EQ(maker.fileEntries.size(), 1u);
  EXPECT_EQ(Ids(*index_.Makers()), (std::vector<int32_t>{3, 5, 9}));
  EXPECT_EQ(index_.Makers()->pairs[1]->name, "エレコム");
}

TEST_F(MergeFileEntryTest, NewMakerWithATakenIdKeepsTheOlderPairButIsAdded) {
  EXPECT_EQ(index_.MergeFileEntry(FileEntry("QMPLQQ.QPL", "Other", 9)), IndexModel::MergeResult::kMerged);
  EXPECT_EQ(MakerNames(index_), (std::vector<std::string>{"エーワン", "Acme", "Other"}));
  EXPECT_EQ(Ids(*index_.Makers()), (std::vector<int32_t>{3, 9}));
  EXPECT_EQ(index_.Makers()->pairs[1]->name, "Acme");
}

TEST_F(MergeFileEntryTest, FileUnderAChangedMakerNameIsListedTwice) {
  EXPECT_EQ(index_.MergeFileEntry(FileEntry("QMPLX1.QPL", "Renamed", 12)), IndexModel::MergeResult::kMerged);
  EXPECT_EQ(FileNames(*index_.MakerEntries()[1]), std::vector<std::string>{"QMPLX1.QPL"});
  ASSERT_EQ(index_.MakerEntries().size(), 3u);
  EXPECT_EQ(FileNames(*index_.MakerEntries()[2]), std::vector<std::string>{"QMPLX1.QPL"});
}

TEST_F(MergeFileEntryTest, CategoriesMergeByIdAndKeepTheirFirstName) {
  EXPECT_EQ(index_.MergeFileEntry(FileEntry("QMPLA1.QPL", "エーワン", 3, {{20, "宛名"}, {-1, "minus"}})),
            IndexModel::MergeResult::kMerged);
  EXPECT_EQ(index_.MergeFileEntry(FileEntry("QMPLX1.QPL", "Acme", 9, {{20, "renamed"}, {7, "seven"}})),
            IndexModel::MergeResult::kMerged);
  ASSERT_TRUE(index_.Categories());
  EXPECT_EQ(Ids(*index_.Categories()), (std::vector<int32_t>{-1, 7, 20}));
  EXPECT_EQ(index_.Categories()->pairs[2]->name, "宛名");
}

TEST_F(MergeFileEntryTest, EntryWithoutCategoriesGivesAnEmptyList) {
  EXPECT_FALSE(index_.Categories());
  EXPECT_EQ(index_.MergeFileEntry(FileEntry("QMPLA1.QPL", "エーワン", 3)), IndexModel::MergeResult::kMerged);
  ASSERT_TRUE(index_.Categories());
  EXPECT_TRUE(index_.Categories()->pairs.empty());
  ASSERT_TRUE(index_.MakerEntries()[0]->fileEntries[0]->categories);
}

TEST_F(MergeFileEntryTest, EmptyMakerNameCreatesAnEntryThenMatchesIt) {
  EXPECT_EQ(index_.MergeFileEntry(FileEntry("QMPLN1.QPL", "", 0)), IndexModel::MergeResult::kMerged);
  EXPECT_EQ(index_.MergeFileEntry(FileEntry("QMPLN2.QPL", "", 0)), IndexModel::MergeResult::kMerged);
  ASSERT_EQ(index_.MakerEntries().size(), 3u);
  EXPECT_EQ(FileNames(*index_.MakerEntries()[2]), (std::vector<std::string>{"QMPLN1.QPL", "QMPLN2.QPL"}));
}

TEST(MergeFileEntry, IntoAnEmptyIndexMakesItWritable) {
  IndexModel index;
  EXPECT_EQ(index.SetAuxNames(std::string("emf"), std::string("jpg")), IndexModel::AuxNamesResult::kCopied);
  EXPECT_FALSE(paperfiles::BuildIndexImage(index));
  EXPECT_EQ(index.MergeFileEntry(FileEntry("QMPLA1.QPL", "エーワン", 3, {{1, "c"}}, 2)),
            IndexModel::MergeResult::kMerged);
  ASSERT_TRUE(index.Makers());
  EXPECT_EQ(Ids(*index.Makers()), std::vector<int32_t>{3});
  EXPECT_TRUE(paperfiles::BuildIndexImage(index));
}

// Memory that runs out part way through a merge: the answer says whether the
// entry is listed, and the model stays whole (written and read again, it is
// the same model).
TEST(MergeFileEntry, AMergeThatRunsOutOfMemorySaysSoAndLeavesTheModelWhole) {
  int dropped = 0;
  const int failures = testsupport::WalkAllocationFailures([&](int n) {
    IndexModel index;
    EXPECT_EQ(index.SetAuxNames(std::string("emf"), std::string("jpg")), IndexModel::AuxNamesResult::kCopied);
    index.AddMakerEntry(MakerEntry("エーワン", 3, {"QMPLA1.QPL"}));
    index.ListCategory(std::make_unique<CIdNamePair>(1, "c"));
    IndexModel::MergeResult merged = IndexModel::MergeResult::kDropped;
    bool failed = false;
    {
      auto entry = FileEntry("QMPLEC.QPL", "エレコム", 5, {{20, "宛名"}, {7, "seven"}}, 2);
      testsupport::ScopedAllocationFailure failure(n);
      merged = index.MergeFileEntry(std::move(entry));
      failed = failure.Failed();
    }
    const bool listed = MakerNames(index).size() == 2;
    EXPECT_EQ(listed, merged == IndexModel::MergeResult::kMerged) << "allocation " << n;
    if (failed && !listed) ++dropped;
    const std::optional<std::vector<uint8_t>> image = paperfiles::BuildIndexImage(index);
    IndexModel again;
    EXPECT_TRUE(image && paperfiles::ReadIndex(platform::BoundedReader(*image), again)) << "allocation " << n;
    if (image) {
      EXPECT_EQ(paperfiles::BuildIndexImage(again), image) << "allocation " << n;
    }
    return failed;
  });
  EXPECT_GT(failures, 0);
  EXPECT_GT(dropped, 0);
}

TEST(ReplaceOrAddFile, ReplacesOnlyTheFirstOfTheSameName) {
  CMakerEntry maker;
  maker.fileEntries.push_back(FileEntry("A.QPL", "", 0, {}, 1));
  maker.fileEntries.push_back(FileEntry("a.qpl", "", 0, {}, 2));
  maker.ReplaceOrAddFile(FileEntry("A.qpl", "", 0, {}, 7));
  EXPECT_EQ(FileNames(maker), (std::vector<std::string>{"A.qpl", "a.qpl"}));
  EXPECT_EQ(maker.fileEntries[0]->paperEntries.size(), 7u);
  EXPECT_EQ(maker.fileEntries[1]->paperEntries.size(), 2u);
  EXPECT_EQ(maker.fileEntries.size(), 2u);
}

TEST(AddMakerEntry, CreatesTheMakersListAndAppends) {
  IndexModel index;
  index.AddMakerEntry(MakerEntry("B", 2, {}));
  index.AddMakerEntry(MakerEntry("A", 1, {}));
  index.AddMakerEntry(MakerEntry("C", 2, {}));
  EXPECT_EQ(MakerNames(index), (std::vector<std::string>{"B", "A", "C"}));
  ASSERT_TRUE(index.Makers());
  EXPECT_EQ(Ids(*index.Makers()), (std::vector<int32_t>{1, 2}));
}

}  // namespace
