// The index file's bytes: the one-maker index written and read, round trips
// of larger models, and the checks the reader applies to the prologue.
#include <gtest/gtest.h>

#include "paper_index_fixture.h"
#include "paperfiles/paper_index.h"
#include "support/test_folder.h"
#include "platform/little_endian.h"

namespace {

using indextest::Bytes;
using indextest::FixedClock;
using paperfiles::CPaperIndex;
using testsupport::ReadFileBytes;
using testsupport::TestFolder;
using testsupport::WriteFileBytes;

constexpr char kIndexName[] = "QMPLHEAD.QPL";

TEST(PaperIndexFormat, OneMakerIndexIsWrittenByteForByte) {
  FixedClock clock(2024, 5, 17);
  TestFolder folder;
  const std::string path = folder / kIndexName;
  CPaperIndex index(path);
  ASSERT_EQ(index.Open(), CPaperIndex::OpenResult::kCreatedEmpty);
  indextest::FillOneMaker(index);
  ASSERT_EQ(index.Commit(), CPaperIndex::CommitResult::kCommitted);

  const Bytes written = ReadFileBytes(path);
  const Bytes expected = indextest::OneMakerImage();
  ASSERT_EQ(written.size(), 313u);
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(written[i], expected[i]) << "first difference at offset " << i;
  }
}

TEST(PaperIndexFormat, SaveAnswersTheTotalAndFillsEverySizeField) {
  FixedClock clock(2024, 5, 17);
  TestFolder folder;
  CPaperIndex index(folder / kIndexName);
  ASSERT_EQ(index.Open(), CPaperIndex::OpenResult::kCreatedEmpty);
  indextest::FillOneMaker(index);
  EXPECT_EQ(index.Save(), 313u);
  ASSERT_EQ(index.Commit(), CPaperIndex::CommitResult::kCommitted);
  const Bytes written = ReadFileBytes(folder / kIndexName);
  // offsets 140/144/148, A, B, C and the tally total
  const std::pair<size_t, uint32_t> fields[] = {{24, 313}, {128, 313}, {140, 152}, {144, 177}, {148, 198},
                                                {152, 21},  {177, 17},  {198, 111}, {218, 1}};
  for (const auto& [offset, value] : fields) {
    EXPECT_EQ(platform::ReadU32LE(written.data() + offset), value) << "offset " << offset;
  }
}

TEST(PaperIndexFormat, OneMakerIndexIsReadIntoEveryField) {
  TestFolder folder;
  WriteFileBytes(folder / kIndexName, indextest::OneMakerImage());
  CPaperIndex index(folder / kIndexName);
  ASSERT_EQ(index.Open(), CPaperIndex::OpenResult::kOpened);
  EXPECT_EQ(indextest::Dump(index),
            std::string("makers count 1: (3,") + indextest::kMakerName + ")\n" +
                "categories count 1: (7," + indextest::kCategoryName + ")\n" +
                "aux emf jpg\nmaker entries 1\n" +
                " maker 3 " + indextest::kMakerName + " files 1\n" +
                "  file QMPLA1.QPL papers 1 maker /0 categories none\n" +
                "   paper " + indextest::kPaperName + " 1234 0 v 1 0 2 0 3 0 4 0 r5 t0\n");
  std::string name1 = "old", name2 = "old";
  const paperfiles::AuxNameLengths lengths = index.GetAuxNames(&name1, &name2);
  EXPECT_EQ(lengths.first, 3u);
  EXPECT_EQ(lengths.second, 3u);
  EXPECT_EQ(name1, "emf");
  EXPECT_EQ(name2, "jpg");
  EXPECT_EQ(index.Commit(), CPaperIndex::CommitResult::kCommitted);
}

// Three makers; files without papers; a maker without files; tallies that
// add up; names of odd lengths; pairs with extreme ids.
void FillLargerModel(CPaperIndex& index) {
  using namespace indextest;
  index.ListMaker(std::make_unique<paperfiles::CIdNamePair>(INT32_MIN, "最小"));
  index.ListMaker(std::make_unique<paperfiles::CIdNamePair>(-1, "minus"));
  index.ListMaker(std::make_unique<paperfiles::CIdNamePair>(INT32_MAX, ""));
  for (int id = 1; id <= 5; ++id) {
    index.ListCategory(std::make_unique<paperfiles::CIdNamePair>(id * 10, "分類" + std::to_string(id)));
  }
  EXPECT_EQ(index.SetAuxNames(std::string("Paper\\emf"), std::string("")), paperfiles::CPaperIndex::AuxNamesResult::kCopied);
  auto first = NewMaker(-1, "コクヨ");
  auto& a = AddFile(*first, "QMPLKO.QPL");
  AddPaper(a, NewPaper("タイ-2161", 400, 0, 1, 7));
  AddPaper(a, NewPaper("タイ-2162", 0xFFFFFFFF, 1, 0xFFFFFFFF, 0xFFFFFFFF));
  AddFile(*first, "QMPLKO2.QPL");
  AddPaper(AddFile(*first, "qmplko3.qpl"), NewPaper("", 1, -5, 2, 3));
  index.AddMakerEntry(std::move(first));
  index.AddMakerEntry(NewMaker(INT32_MAX, ""));
  auto third = NewMaker(12, "ＮＥＣ");
  for (uint32_t i = 0; i < 40; ++i) {
    AddPaper(AddFile(*third, "QMPLNE.QPL"), NewPaper("P" + std::to_string(i), i, static_cast<int32_t>(i), i, i));
  }
  index.AddMakerEntry(std::move(third));
}

TEST(PaperIndexFormat, WrittenThenReadKeepsEveryRecordInOrder) {
  FixedClock clock(2024, 5, 17);
  TestFolder folder;
  const std::string path = folder / kIndexName;
  std::string before;
  {
    CPaperIndex index(path);
    ASSERT_EQ(index.Open(), CPaperIndex::OpenResult::kCreatedEmpty);
    FillLargerModel(index);
    before = indextest::Dump(index);
    ASSERT_EQ(index.Commit(), CPaperIndex::CommitResult::kCommitted);
  }
  const Bytes first = ReadFileBytes(path);
  EXPECT_EQ(platform::ReadU32LE(first.data() + 128), first.size());
  // tally total: (7+1) + (0xFFFFFFFF+1) + (3+1) + sum(i+1 for i < 40), modulo 2^32
  EXPECT_EQ(platform::ReadU32LE(first.data() + platform::ReadU32LE(first.data() + 148) + 4 + 4 + 10 + 4 + 1),
            8u + 0u + 4u + 820u);

  CPaperIndex again(path);
  ASSERT_EQ(again.Open(), CPaperIndex::OpenResult::kOpened);
  EXPECT_EQ(indextest::Dump(again), before);
  ASSERT_EQ(again.Commit(), CPaperIndex::CommitResult::kCommitted);
  EXPECT_EQ(ReadFileBytes(path), first);
}

// Lists without pairs come only from a file (a model lists a maker for each
// maker entry, and a merge lists its categories): the one-maker index with
// both lists empty, as a host may write it.
Bytes EmptyListsImage() {
  using namespace indextest;
  Assembler a;
  a.Raw(IndexHeader(313 - 21 - 17)).U32(313 - 21 - 17).Raw(kWrittenStamp);
  a.U32(152).U32(156).U32(160);
  a.U32(0).U32(0);
  a.U32(111).Text("emf").Text("jpg").U32(1);
  a.U32(1);
  a.U32(83).U32(3).Text(kMakerName).U32(1);
  a.U32(58).Text(kFileName).U32(1);
  a.U32(35).Text(kPaperName).U32(1234).U32(0).Raw(kPaperVersion).U32(5).U32(0);
  return a.bytes;
}

TEST(PaperIndexFormat, EmptyListsAreWrittenAsSizeZeroAndReadBackEmpty) {
  FixedClock clock(2024, 5, 17);
  TestFolder folder;
  const std::string path = folder / kIndexName;
  WriteFileBytes(path, EmptyListsImage());
  {
    // Read and written back: the lists stay empty, their sizes 0.
    CPaperIndex index(path);
    ASSERT_EQ(index.Open(), CPaperIndex::OpenResult::kOpened);
    ASSERT_EQ(index.Commit(), CPaperIndex::CommitResult::kCommitted);
  }
  const Bytes written = ReadFileBytes(path);
  EXPECT_EQ(written, EmptyListsImage());
  ASSERT_EQ(written.size(), 313u - 21 - 17);
  EXPECT_EQ(platform::ReadU32LE(written.data() + 140), 152u);
  EXPECT_EQ(platform::ReadU32LE(written.data() + 144), 156u);
  EXPECT_EQ(platform::ReadU32LE(written.data() + 148), 160u);
  EXPECT_EQ(platform::ReadU32LE(written.data() + 152), 0u);
  EXPECT_EQ(platform::ReadU32LE(written.data() + 156), 0u);

  CPaperIndex again(path);
  ASSERT_EQ(again.Open(), CPaperIndex::OpenResult::kOpened);
  ASSERT_TRUE(again.Makers() && again.Categories());
  EXPECT_TRUE(again.Makers()->pairs.empty());
  EXPECT_TRUE(again.Categories()->pairs.empty());
  ASSERT_EQ(again.MakerEntries().size(), 1u);
  EXPECT_EQ(again.MakerEntries()[0]->fileEntries[0]->paperEntries[0]->name, indextest::kPaperName);
  ASSERT_EQ(again.Commit(), CPaperIndex::CommitResult::kCommitted);
  EXPECT_EQ(ReadFileBytes(path), written);
}

// The reader keeps stored pairs in stored order, so a list the host wrote out
// of id order is written back unchanged.
TEST(PaperIndexFormat, StoredPairOrderIsKept) {
  FixedClock clock(2024, 5, 17);
  TestFolder folder;
  const std::string path = folder / kIndexName;
  {
    // The one-maker index with a pair (9, "z") stored before (3, ...).
    using namespace indextest;
    Assembler a;
    a.Raw(IndexHeader(313 + 10)).U32(313 + 10).Raw(kWrittenStamp);
    a.U32(152).U32(177 + 10).U32(198 + 10);
    a.U32(21 + 10).U32(2).U32(9).Text("z").U32(3).Text(kMakerName);
    a.U32(17).U32(1).U32(7).Text(kCategoryName);
    a.U32(111).Text("emf").Text("jpg").U32(1);
    a.U32(1);
    a.U32(83).U32(3).Text(kMakerName).U32(1);
    a.U32(58).Text(kFileName).U32(1);
    a.U32(35).Text(kPaperName).U32(1234).U32(0).Raw(kPaperVersion).U32(5).U32(0);
    WriteFileBytes(path, a.bytes);
    CPaperIndex index(path);
    ASSERT_EQ(index.Open(), CPaperIndex::OpenResult::kOpened);
    ASSERT_EQ(index.Commit(), CPaperIndex::CommitResult::kCommitted);
  }
  const Bytes written = ReadFileBytes(path);
  CPaperIndex again(path);
  ASSERT_EQ(again.Open(), CPaperIndex::OpenResult::kOpened);
  ASSERT_EQ(again.Makers()->pairs.size(), 2u);
  EXPECT_EQ(again.Makers()->pairs[0]->id, 9);
  EXPECT_EQ(again.Makers()->pairs[1]->id, 3);
  ASSERT_EQ(again.Commit(), CPaperIndex::CommitResult::kCommitted);
  EXPECT_EQ(ReadFileBytes(path), written);
}

struct StampCase {
  uint16_t secondMajor;
  uint8_t otherBytes;
  int open;
};

class PaperIndexStamp : public testing::TestWithParam<StampCase> {};

TEST_P(PaperIndexStamp, OnlyTheSecondMajorNumberIsTested) {
  const StampCase c = GetParam();
  TestFolder folder;
  Bytes image = indextest::OneMakerImage();
  for (size_t i = 132; i < 140; ++i) image[i] = c.otherBytes;
  image[136] = static_cast<uint8_t>(c.secondMajor);
  image[137] = static_cast<uint8_t>(c.secondMajor >> 8);
  WriteFileBytes(folder / kIndexName, image);
  CPaperIndex index(folder / kIndexName);
  EXPECT_EQ(static_cast<int>(index.Open()), c.open);
  (void)index.Commit();
  if (c.open != 0) {
    EXPECT_EQ(ReadFileBytes(folder / kIndexName), image);
  }
}

INSTANTIATE_TEST_SUITE_P(Stamps, PaperIndexStamp,
                         testing::Values(StampCase{0, 0, 0}, StampCase{1, 0, 0}, StampCase{1, 0xFF, 0},
                                         StampCase{0, 0xFF, 0}, StampCase{2, 0, -1}, StampCase{0x100, 0, -1},
                                         StampCase{0xFFFF, 0, -1}));

class PaperIndexTag : public testing::TestWithParam<std::string> {};

TEST_P(PaperIndexTag, AnyTagButQplIsRefused) {
  TestFolder folder;
  Bytes image = indextest::OneMakerImage();
  std::fill(image.begin(), image.begin() + 18, 0);
  const std::string tag = GetParam();
  std::copy(tag.begin(), tag.end(), image.begin());
  WriteFileBytes(folder / kIndexName, image);
  CPaperIndex index(folder / kIndexName);
  EXPECT_EQ(index.Open(), CPaperIndex::OpenResult::kOpenFailed);
  EXPECT_EQ(index.Commit(), CPaperIndex::CommitResult::kCommitted);
  EXPECT_EQ(ReadFileBytes(folder / kIndexName), image);
}

INSTANTIATE_TEST_SUITE_P(Tags, PaperIndexTag, testing::Values("QPL", "qpm", "qps", "qpl2", "qp", ""));

}  // namespace
