// Opening, committing and destroying the index: what reaches the disk and
// when, the lock held in between, and the auxiliary folder names.
#include <gtest/gtest.h>

#include "env/file_helpers.h"
#include "paper_index_fixture.h"
#include "paperfiles/paper_index.h"
#include "support/test_folder.h"

namespace {

using indextest::Bytes;
using indextest::FixedClock;
using paperfiles::CPaperIndex;
using testsupport::FileExists;
using testsupport::ReadFileBytes;
using testsupport::TestFolder;
using testsupport::WriteFileBytes;

constexpr char kIndexName[] = "QMPLHEAD.QPL";

// A read index with lists and names but no maker entry.
Bytes NoMakerImage() {
  indextest::Assembler a;
  a.Raw(indextest::IndexHeader(226)).U32(226).Raw(indextest::kWrittenStamp).U32(152).U32(177).U32(198);
  a.U32(21).U32(1).U32(3).Text(indextest::kMakerName);
  a.U32(17).U32(1).U32(7).Text(indextest::kCategoryName);
  a.U32(24).Text("emf").Text("jpg").U32(0).U32(0);
  return a.bytes;
}

// A missing index is never created empty (a kill would leave an empty index
// that stops every later run): its replacement is held instead, and the
// commit of an empty model leaves nothing behind.
TEST(PaperIndexLifecycle, MissingIndexIsNeverBornEmpty) {
  TestFolder folder;
  const std::string path = folder / kIndexName;
  CPaperIndex index(path);
  ASSERT_EQ(index.Open(), CPaperIndex::OpenResult::kCreatedEmpty);
  EXPECT_FALSE(FileExists(path));
  EXPECT_EQ(env::IsFileLocked(folder.Path(), std::string(kIndexName) + paperfiles::kReplacementSuffix), 2);
  EXPECT_FALSE(index.Makers());
  EXPECT_FALSE(index.Categories());
  EXPECT_FALSE(index.AuxName1());
  EXPECT_TRUE(index.MakerEntries().empty());
  EXPECT_EQ(index.Commit(), CPaperIndex::CommitResult::kCommitFailed);
  EXPECT_FALSE(FileExists(path));
  EXPECT_TRUE(testsupport::ListFolder(folder.Path()).empty());
}

TEST(PaperIndexLifecycle, FileIsLockedFromOpenToCommit) {
  TestFolder folder;
  WriteFileBytes(folder / kIndexName, indextest::OneMakerImage());
  CPaperIndex index(folder / kIndexName);
  EXPECT_EQ(env::IsFileLocked(folder.Path(), kIndexName), 0);
  ASSERT_EQ(index.Open(), CPaperIndex::OpenResult::kOpened);
  EXPECT_EQ(env::IsFileLocked(folder.Path(), kIndexName), 2);
  ASSERT_EQ(index.Commit(), CPaperIndex::CommitResult::kCommitted);
  EXPECT_EQ(env::IsFileLocked(folder.Path(), kIndexName), 0);
}

TEST(PaperIndexLifecycle, IndexLockedByAnotherOpenerIsNotTouched) {
  TestFolder folder;
  const std::string path = folder / kIndexName;
  WriteFileBytes(path, indextest::OneMakerImage());
  platform::File other;
  ASSERT_TRUE(other.Open(path, platform::OpenMode::kRead, platform::ShareMode::kDenyNone));
  CPaperIndex index(path);
  EXPECT_EQ(index.Open(), CPaperIndex::OpenResult::kOpenFailed);
  EXPECT_EQ(index.Commit(), CPaperIndex::CommitResult::kCommitted);
  ASSERT_TRUE(other.Close());
  EXPECT_EQ(ReadFileBytes(path), indextest::OneMakerImage());
}

TEST(PaperIndexLifecycle, DestroyingWithoutCommitWritesNothing) {
  TestFolder folder;
  const std::string path = folder / kIndexName;
  WriteFileBytes(path, indextest::OneMakerImage());
  {
    CPaperIndex index(path);
    ASSERT_EQ(index.Open(), CPaperIndex::OpenResult::kOpened);
    index.AddMakerEntry(indextest::NewMaker(40, "new"));
    EXPECT_EQ(index.SetAuxNames(std::string("changed"), std::nullopt), paperfiles::CPaperIndex::AuxNamesResult::kCopied);
  }
  EXPECT_EQ(ReadFileBytes(path), indextest::OneMakerImage());
  EXPECT_EQ(env::IsFileLocked(folder.Path(), kIndexName), 0);
}

TEST(PaperIndexLifecycle, CommitFreesTheModel) {
  FixedClock clock(2024, 5, 17);
  TestFolder folder;
  WriteFileBytes(folder / kIndexName, indextest::OneMakerImage());
  CPaperIndex index(folder / kIndexName);
  ASSERT_EQ(index.Open(), CPaperIndex::OpenResult::kOpened);
  ASSERT_EQ(index.Commit(), CPaperIndex::CommitResult::kCommitted);
  EXPECT_FALSE(index.File());
  EXPECT_FALSE(index.Makers());
  EXPECT_FALSE(index.Categories());
  EXPECT_FALSE(index.AuxName1());
  EXPECT_FALSE(index.AuxName2());
  EXPECT_TRUE(index.MakerEntries().empty());
  // Nothing is open any more: a second commit has nothing to write.
  EXPECT_EQ(index.Commit(), CPaperIndex::CommitResult::kCommitted);
  EXPECT_EQ(ReadFileBytes(folder / kIndexName), indextest::OneMakerImage());
}

TEST(PaperIndexLifecycle, CommitWithoutOpenAnswers1) {
  TestFolder folder;
  CPaperIndex index(folder / kIndexName);
  indextest::FillOneMaker(index);
  EXPECT_EQ(index.Commit(), CPaperIndex::CommitResult::kCommitted);
  EXPECT_FALSE(FileExists(folder / kIndexName));
}

TEST(PaperIndexLifecycle, ReadIndexWithoutMakerEntriesIsLeftUnchanged) {
  FixedClock clock(2030, 1, 1);  // a rewrite would change the date
  TestFolder folder;
  const std::string path = folder / kIndexName;
  WriteFileBytes(path, NoMakerImage());
  CPaperIndex index(path);
  ASSERT_EQ(index.Open(), CPaperIndex::OpenResult::kOpened);
  EXPECT_EQ(index.Makers()->pairs.size(), 1u);
  EXPECT_EQ(index.Commit(), CPaperIndex::CommitResult::kCommitted);
  EXPECT_EQ(ReadFileBytes(path), NoMakerImage());
}

TEST(PaperIndexLifecycle, ReadIndexWithoutMakerEntriesIsWrittenOnceOneIsAdded) {
  FixedClock clock(2024, 5, 17);
  TestFolder folder;
  const std::string path = folder / kIndexName;
  WriteFileBytes(path, NoMakerImage());
  CPaperIndex index(path);
  ASSERT_EQ(index.Open(), CPaperIndex::OpenResult::kOpened);
  auto maker = indextest::NewMaker(3, indextest::kMakerName);
  indextest::AddPaper(indextest::AddFile(*maker, indextest::kFileName),
                      indextest::NewPaper(indextest::kPaperName, 1234, 0, 5, 0));
  index.AddMakerEntry(std::move(maker));
  EXPECT_EQ(index.Commit(), CPaperIndex::CommitResult::kCommitted);
  EXPECT_EQ(ReadFileBytes(path), indextest::OneMakerImage());
}

TEST(PaperIndexLifecycle, ShorterIndexShortensTheFile) {
  FixedClock clock(2024, 5, 17);
  TestFolder folder;
  const std::string path = folder / kIndexName;
  Bytes longer = indextest::OneMakerImage();
  longer.insert(longer.end(), 100, 0xEE);  // stale bytes after the recorded size
  WriteFileBytes(path, longer);
  CPaperIndex index(path);
  ASSERT_EQ(index.Open(), CPaperIndex::OpenResult::kOpened);
  EXPECT_EQ(index.Commit(), CPaperIndex::CommitResult::kCommitted);
  EXPECT_EQ(ReadFileBytes(path), indextest::OneMakerImage());
}

// A model the writer cannot write is not written, and the file goes. (A
// model lists the maker of every maker entry it takes, so none has maker
// entries without a makers list.)
enum class Missing { kCategoriesList, kMakerEntries, kAuxName1, kAuxName2 };

// The model of OneMakerImage without one of its parts.
void FillOneMakerWithout(CPaperIndex& index, Missing missing) {
  using namespace indextest;
  if (missing != Missing::kCategoriesList)
    index.ListCategory(std::make_unique<paperfiles::CIdNamePair>(7, kCategoryName));
  const std::optional<std::string> emf =
      missing == Missing::kAuxName1 ? std::nullopt : std::optional<std::string>("emf");
  const std::optional<std::string> jpg =
      missing == Missing::kAuxName2 ? std::nullopt : std::optional<std::string>("jpg");
  EXPECT_EQ(index.SetAuxNames(emf, jpg), CPaperIndex::AuxNamesResult::kCopied);
  if (missing == Missing::kMakerEntries) {
    index.ListMaker(std::make_unique<paperfiles::CIdNamePair>(3, kMakerName));
    return;
  }
  auto maker = NewMaker(3, kMakerName);
  AddPaper(AddFile(*maker, kFileName), NewPaper(kPaperName, 1234, 0, 5, 0));
  index.AddMakerEntry(std::move(maker));
}

class PaperIndexUnwritable : public testing::TestWithParam<Missing> {};

TEST_P(PaperIndexUnwritable, CommitDeletesTheNewFile) {
  TestFolder folder;
  const std::string path = folder / kIndexName;
  CPaperIndex index(path);
  ASSERT_EQ(index.Open(), CPaperIndex::OpenResult::kCreatedEmpty);
  FillOneMakerWithout(index, GetParam());
  EXPECT_FALSE(index.Save());
  EXPECT_EQ(index.Commit(), CPaperIndex::CommitResult::kCommitFailed);
  EXPECT_FALSE(FileExists(path));
}

INSTANTIATE_TEST_SUITE_P(Models, PaperIndexUnwritable,
                         testing::Values(Missing::kCategoriesList, Missing::kMakerEntries, Missing::kAuxName1,
                                         Missing::kAuxName2));

struct AuxCase {
  std::optional<std::string> set1, set2;
  std::string expect1, expect2;
};

class PaperIndexAuxNames : public testing::TestWithParam<AuxCase> {};

TEST_P(PaperIndexAuxNames, AbsentArgumentKeepsTheStoredName) {
  const AuxCase& c = GetParam();
  CPaperIndex index("\\nowhere\\QMPLHEAD.QPL");
  ASSERT_EQ(index.SetAuxNames(std::string("emf"), std::string("jpg")), paperfiles::CPaperIndex::AuxNamesResult::kCopied);
  ASSERT_EQ(index.SetAuxNames(c.set1, c.set2), paperfiles::CPaperIndex::AuxNamesResult::kCopied);
  std::string name1 = "?", name2 = "?";
  const paperfiles::AuxNameLengths lengths = index.GetAuxNames(&name1, &name2);
  EXPECT_EQ(name1, c.expect1);
  EXPECT_EQ(name2, c.expect2);
  EXPECT_EQ(lengths.first, c.expect1.size());
  EXPECT_EQ(lengths.second, c.expect2.size());
  // Without buffers only the lengths come back.
  const paperfiles::AuxNameLengths again = index.GetAuxNames(nullptr, nullptr);
  EXPECT_EQ(again.first, c.expect1.size());
  EXPECT_EQ(again.second, c.expect2.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, PaperIndexAuxNames,
                         testing::Values(AuxCase{std::nullopt, std::nullopt, "emf", "jpg"},
                                         AuxCase{std::string("添付"), std::nullopt, "添付", "jpg"},
                                         AuxCase{std::nullopt, std::string(""), "emf", ""},
                                         AuxCase{std::string("a\\b"), std::string("c"), "a\\b", "c"}));

}  // namespace
