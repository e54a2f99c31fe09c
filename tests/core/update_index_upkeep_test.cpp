#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "paperfiles/index_records.h"
#include "paperfiles/paper_index.h"
#include "update/index_upkeep.h"

namespace {

using paperfiles::CIdNameList;
using paperfiles::CIdNamePair;
using paperfiles::CMakerEntry;
using paperfiles::CMakerFileEntry;
using paperfiles::CPaperIndex;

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

void AddToIndex(CPaperIndex& index, std::unique_ptr<CMakerEntry> maker) {
  if (!index.makers) index.makers = std::make_unique<CIdNameList>();
  index.makers->Insert(std::make_unique<CIdNamePair>(maker->makerId, maker->name));
  index.makerEntries.push_back(std::move(maker));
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

std::vector<std::string> MakerNames(const CPaperIndex& index) {
  std::vector<std::string> names;
  for (const auto& maker : index.makerEntries) names.push_back(maker->name);
  return names;
}

// ---- FindMakerFile ----

// The index of these cases: "Acme" with two files, the full-width "ＮＥＣ"
// pointing elsewhere than the maker table does, "エーワン" without any file,
// and a second "ACME" entry that the first one hides.
class FindMakerFileTest : public testing::Test {
 protected:
  FindMakerFileTest() : index_("QMPLHEAD.QPL") {
    AddToIndex(index_, MakerEntry("Acme", 1, {"QMPLX1.QPL", "QMPLX2.QPL"}));
    AddToIndex(index_, MakerEntry("ＮＥＣ", 2, {"QMPLZZ.QPL"}));
    AddToIndex(index_, MakerEntry("エーワン", 3, {}));
    AddToIndex(index_, MakerEntry("ACME", 4, {"QMPLX9.QPL"}));
  }
  CPaperIndex index_;
};

struct FindCase {
  const char* name;
  std::string makerName;
  std::string expectedFile;
};

class FindMakerFileCases : public FindMakerFileTest, public testing::WithParamInterface<FindCase> {};

TEST_P(FindMakerFileCases, AnswersFromIndexThenTable) {
  EXPECT_EQ(update::FindMakerFile(index_, GetParam().makerName), GetParam().expectedFile);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FindMakerFileCases,
    testing::Values(
        // first matching entry in list order, its first file
        FindCase{"SameCase", "Acme", "QMPLX1.QPL"},
        FindCase{"OtherCaseFindsFirstEntry", "aCME", "QMPLX1.QPL"},
        // the index wins over the maker table ("ＮＥＣ" is QMPLNE.QPL there)
        FindCase{"IndexBeforeTable", "ＮＥＣ", "QMPLZZ.QPL"},
        FindCase{"FullWidthOtherCase", "ｎｅｃ", "QMPLZZ.QPL"},
        // an entry without files answers empty, though the table knows the maker
        FindCase{"EntryWithoutFiles", "エーワン", ""},
        // not in the index: the maker table
        FindCase{"OnlyTheTableKnows", "定型", "QMPLFM.QPL"}, FindCase{"FullWidthMixedCase", "ｎＥｃ", "QMPLZZ.QPL"},
        FindCase{"UnknownMaker", "Nobody", ""}, FindCase{"EmptyName", "", ""},
        FindCase{"HalfWidthNecIsNotFullWidth", "NEC", ""}),
    [](const testing::TestParamInfo<FindCase>& param) { return param.param.name; });

TEST(FindMakerFile, EmptyIndexUsesTheTable) {
  CPaperIndex index("QMPLHEAD.QPL");
  EXPECT_EQ(update::FindMakerFile(index, "エーワン"), "QMPLA1.QPL");
}

TEST(FindMakerFile, EmptyMakerNameMatchesAnEntryWithAnEmptyName) {
  CPaperIndex index("QMPLHEAD.QPL");
  AddToIndex(index, MakerEntry("", 0, {"QMPLE0.QPL"}));
  EXPECT_EQ(update::FindMakerFile(index, ""), "QMPLE0.QPL");
}

// ---- MergeFileEntry ----

class MergeFileEntryTest : public testing::Test {
 protected:
  MergeFileEntryTest() : index_("QMPLHEAD.QPL") {
    AddToIndex(index_, MakerEntry("エーワン", 3, {"QMPLA1.QPL", "QMPLA2.QPL", "QMPLA3.QPL"}));
    AddToIndex(index_, MakerEntry("Acme", 9, {"QMPLX1.QPL"}));
  }
  CPaperIndex index_;
};

TEST_F(MergeFileEntryTest, ListedFileIsReplacedInPlace) {
  update::MergeFileEntry(index_, FileEntry("qmpla2.qpl", "エーワン", 3, {{1, "c"}}, 4));
  ASSERT_EQ(index_.makerEntries.size(), 2u);
  const CMakerEntry& maker = *index_.makerEntries[0];
  EXPECT_EQ(FileNames(maker), (std::vector<std::string>{"QMPLA1.QPL", "qmpla2.qpl", "QMPLA3.QPL"}));
  EXPECT_EQ(maker.fileEntries.size(), 3u);
  EXPECT_EQ(maker.fileEntries[1]->paperEntries.size(), 4u);
}

TEST_F(MergeFileEntryTest, MakerNameInOtherCaseAddsTheNewFileAtTheEnd) {
  update::MergeFileEntry(index_, FileEntry("QMPLX2.QPL", "ACME", 9));
  EXPECT_EQ(MakerNames(index_), (std::vector<std::string>{"エーワン", "Acme"}));
  EXPECT_EQ(FileNames(*index_.makerEntries[1]), (std::vector<std::string>{"QMPLX1.QPL", "QMPLX2.QPL"}));
  EXPECT_EQ(index_.makerEntries[1]->fileEntries.size(), 2u);
}

TEST_F(MergeFileEntryTest, NewMakerGoesLastAndItsPairInIdOrder) {
  update::MergeFileEntry(index_, FileEntry("QMPLEC.QPL", "エレコム", 5));
  EXPECT_EQ(MakerNames(index_), (std::vector<std::string>{"エーワン", "Acme", "エレコム"}));
  const CMakerEntry& maker = *index_.makerEntries[2];
  EXPECT_EQ(maker.makerId, 5);
  EXPECT_EQ(FileNames(maker), std::vector<std::string>{"QMPLEC.QPL"});
  EXPECT_EQ(maker.fileEntries.size(), 1u);
  EXPECT_EQ(Ids(*index_.makers), (std::vector<int32_t>{3, 5, 9}));
  EXPECT_EQ(index_.makers->pairs[1]->name, "エレコム");
}

TEST_F(MergeFileEntryTest, NewMakerWithATakenIdKeepsTheOlderPairButIsAdded) {
  update::MergeFileEntry(index_, FileEntry("QMPLQQ.QPL", "Other", 9));
  EXPECT_EQ(MakerNames(index_), (std::vector<std::string>{"エーワン", "Acme", "Other"}));
  EXPECT_EQ(Ids(*index_.makers), (std::vector<int32_t>{3, 9}));
  EXPECT_EQ(index_.makers->pairs[1]->name, "Acme");
}

TEST_F(MergeFileEntryTest, FileUnderAChangedMakerNameIsListedTwice) {
  update::MergeFileEntry(index_, FileEntry("QMPLX1.QPL", "Renamed", 12));
  EXPECT_EQ(FileNames(*index_.makerEntries[1]), std::vector<std::string>{"QMPLX1.QPL"});
  ASSERT_EQ(index_.makerEntries.size(), 3u);
  EXPECT_EQ(FileNames(*index_.makerEntries[2]), std::vector<std::string>{"QMPLX1.QPL"});
}

TEST_F(MergeFileEntryTest, CategoriesMergeByIdAndKeepTheirFirstName) {
  update::MergeFileEntry(index_, FileEntry("QMPLA1.QPL", "エーワン", 3, {{20, "宛名"}, {-1, "minus"}}));
  update::MergeFileEntry(index_, FileEntry("QMPLX1.QPL", "Acme", 9, {{20, "renamed"}, {7, "seven"}}));
  ASSERT_TRUE(index_.categories);
  EXPECT_EQ(Ids(*index_.categories), (std::vector<int32_t>{-1, 7, 20}));
  EXPECT_EQ(index_.categories->pairs[2]->name, "宛名");
}

TEST_F(MergeFileEntryTest, EntryWithoutCategoriesGivesAnEmptyList) {
  EXPECT_FALSE(index_.categories);
  update::MergeFileEntry(index_, FileEntry("QMPLA1.QPL", "エーワン", 3));
  ASSERT_TRUE(index_.categories);
  EXPECT_TRUE(index_.categories->pairs.empty());
  ASSERT_TRUE(index_.makerEntries[0]->fileEntries[0]->categories);
}

TEST_F(MergeFileEntryTest, EmptyMakerNameCreatesAnEntryThenMatchesIt) {
  update::MergeFileEntry(index_, FileEntry("QMPLN1.QPL", "", 0));
  update::MergeFileEntry(index_, FileEntry("QMPLN2.QPL", "", 0));
  ASSERT_EQ(index_.makerEntries.size(), 3u);
  EXPECT_EQ(FileNames(*index_.makerEntries[2]), (std::vector<std::string>{"QMPLN1.QPL", "QMPLN2.QPL"}));
}

TEST(MergeFileEntry, IntoAnEmptyIndexMakesItWritable) {
  CPaperIndex index("QMPLHEAD.QPL");
  EXPECT_EQ(index.SetAuxNames(std::string("emf"), std::string("jpg")), paperfiles::CPaperIndex::AuxNamesResult::kCopied);
  EXPECT_FALSE(paperfiles::BuildIndexImage(index));
  update::MergeFileEntry(index, FileEntry("QMPLA1.QPL", "エーワン", 3, {{1, "c"}}, 2));
  ASSERT_TRUE(index.makers);
  EXPECT_EQ(Ids(*index.makers), std::vector<int32_t>{3});
  EXPECT_TRUE(paperfiles::BuildIndexImage(index));
}

TEST(ReplaceOrAddFile, ReplacesOnlyTheFirstOfTheSameName) {
  CMakerEntry maker;
  maker.fileEntries.push_back(FileEntry("A.QPL", "", 0, {}, 1));
  maker.fileEntries.push_back(FileEntry("a.qpl", "", 0, {}, 2));
  update::ReplaceOrAddFile(maker, FileEntry("A.qpl", "", 0, {}, 7));
  EXPECT_EQ(FileNames(maker), (std::vector<std::string>{"A.qpl", "a.qpl"}));
  EXPECT_EQ(maker.fileEntries[0]->paperEntries.size(), 7u);
  EXPECT_EQ(maker.fileEntries[1]->paperEntries.size(), 2u);
  EXPECT_EQ(maker.fileEntries.size(), 2u);
}

TEST(AddMakerEntry, CreatesTheMakersListAndAppends) {
  CPaperIndex index("QMPLHEAD.QPL");
  update::AddMakerEntry(index, MakerEntry("B", 2, {}));
  update::AddMakerEntry(index, MakerEntry("A", 1, {}));
  update::AddMakerEntry(index, MakerEntry("C", 2, {}));
  EXPECT_EQ(MakerNames(index), (std::vector<std::string>{"B", "A", "C"}));
  ASSERT_TRUE(index.makers);
  EXPECT_EQ(Ids(*index.makers), (std::vector<int32_t>{1, 2}));
}

}  // namespace
