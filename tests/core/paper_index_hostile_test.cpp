// Broken and hostile index files: every one is refused by Open with -1, and
// the file on disk stays exactly as it was.
#include <gtest/gtest.h>

#include "paper_index_fixture.h"
#include "paperfiles/paper_index.h"
#include "support/test_folder.h"

namespace {

using indextest::Bytes;
using paperfiles::CPaperIndex;
using testsupport::ReadFileBytes;
using testsupport::TestFolder;
using testsupport::WriteFileBytes;
namespace at = indextest::at;

// Opens the bytes as an index, expects the refusal, commits (which must
// write nothing) and checks the file is untouched.
void ExpectRefusedAndUntouched(const Bytes& image) {
  TestFolder folder;
  const std::string path = folder / "QMPLHEAD.QPL";
  WriteFileBytes(path, image);
  CPaperIndex index(path);
  EXPECT_EQ(index.Open(), CPaperIndex::OpenResult::kOpenFailed);
  EXPECT_FALSE(index.File());
  EXPECT_EQ(index.Commit(), CPaperIndex::CommitResult::kCommitted);
  EXPECT_EQ(ReadFileBytes(path), image);
}

struct FieldCase {
  const char* name;
  size_t offset;
  uint32_t value;
};

class PaperIndexHostileField : public testing::TestWithParam<FieldCase> {};

TEST_P(PaperIndexHostileField, IsRefused) {
  Bytes image = indextest::OneMakerImage();
  indextest::PatchU32(image, GetParam().offset, GetParam().value);
  ExpectRefusedAndUntouched(image);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PaperIndexHostileField,
    testing::Values(
        FieldCase{"MakersCountHuge", at::kMakersCount, 0x7FFFFFFF},
        FieldCase{"MakersCountNegative", at::kMakersCount, 0xFFFFFFFF},
        FieldCase{"MakersCountMinimum", at::kMakersCount, 0x80000000},
        FieldCase{"MakerPairNameHuge", at::kMakerPairName, 0xFFFFFFFF},
        FieldCase{"MakerPairNameOnePastEnd", at::kMakerPairName, at::kEnd - (at::kMakerPairName + 4) + 1},
        FieldCase{"CategoriesCountHuge", at::kCategoriesCount, 0x10000000},
        FieldCase{"CategoriesCountNegative", at::kCategoriesCount, 0xFFFFFFFE},
        FieldCase{"CategoryNameHuge", at::kCategoryPairName, 0x7FFFFFFF},
        FieldCase{"AuxName1Huge", at::kAuxName1, 0xFFFFFFFF},
        FieldCase{"AuxName2PastEnd", at::kAuxName2, 200},
        FieldCase{"MakerEntryCountHuge", at::kMakerEntryCount, 0x7FFFFFFF},
        FieldCase{"MakerEntryCountNegative", at::kMakerEntryCount, 0xFFFFFFFF},
        FieldCase{"MakerEntryCountBeyondTheData", at::kMakerEntryCount, 2},
        FieldCase{"MakerNameHuge", at::kMakerNameLength, 0xFFFFFFF0},
        FieldCase{"FileCountHuge", at::kFileCount, 0x40000000},
        FieldCase{"FileCountNegative", at::kFileCount, 0x80000000},
        FieldCase{"FileCountBeyondTheData", at::kFileCount, 2},
        FieldCase{"FileNameHuge", at::kFileNameLength, 0xFFFFFFFF},
        FieldCase{"PaperCountHuge", at::kPaperCount, 0x7FFFFFFF},
        FieldCase{"PaperCountNegative", at::kPaperCount, 0xFFFFFFFF},
        FieldCase{"PaperNameHuge", at::kPaperNameLength, 0xFFFFFFFF},
        FieldCase{"PaperNameOnePastEnd", at::kPaperNameLength, at::kEnd - (at::kPaperNameLength + 4) + 1}),
    [](const auto& p) { return std::string(p.param.name); });

// Every prefix of a good index is refused, down to the empty file.
TEST(PaperIndexHostile, EveryTruncationIsRefused) {
  const Bytes image = indextest::OneMakerImage();
  for (size_t length = 0; length < image.size(); ++length) {
    SCOPED_TRACE(length);
    ExpectRefusedAndUntouched(Bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(length)));
  }
}

// The reader walks the fields; the size fields and offsets are never used, so
// wrong ones do not stop a read (the writer puts right ones back).
TEST(PaperIndexHostile, WrongSizeFieldsAreIgnored) {
  indextest::FixedClock clock(2024, 5, 17);
  Bytes image = indextest::OneMakerImage();
  for (size_t offset : {size_t{24}, size_t{128}, size_t{140}, size_t{144}, size_t{148}, size_t{at::kMainSize},
                        size_t{at::kTallyTotal}, size_t{226}, size_t{251}, size_t{274}}) {
    indextest::PatchU32(image, offset, 0xFFFFFFFF);
  }
  TestFolder folder;
  const std::string path = folder / "QMPLHEAD.QPL";
  WriteFileBytes(path, image);
  CPaperIndex index(path);
  ASSERT_EQ(index.Open(), CPaperIndex::OpenResult::kOpened);
  ASSERT_EQ(index.Commit(), CPaperIndex::CommitResult::kCommitted);
  EXPECT_EQ(ReadFileBytes(path), indextest::OneMakerImage());
}

// A name stored without its zero, or with bytes after an early zero, is the
// text before the first zero; names of length 0 are empty.
TEST(PaperIndexHostile, NamesEndAtTheirFirstZero) {
  Bytes image = indextest::OneMakerImage();
  image[at::kAuxName1 + 4 + 3] = 'X';  // "emfX": no zero inside L
  image[at::kAuxName2 + 4 + 1] = 0;    // "j\0g\0"
  TestFolder folder;
  WriteFileBytes(folder / "QMPLHEAD.QPL", image);
  CPaperIndex index(folder / "QMPLHEAD.QPL");
  ASSERT_EQ(index.Open(), CPaperIndex::OpenResult::kOpened);
  std::string name1, name2;
  const auto lengths = index.GetAuxNames(&name1, &name2);
  EXPECT_EQ(name1, "emfX");
  EXPECT_EQ(name2, "j");
  EXPECT_EQ(lengths.first, 4u);
  EXPECT_EQ(lengths.second, 1u);
  (void)index.Commit();
}

TEST(PaperIndexHostile, ZeroLengthNameReadsEmpty) {
  indextest::Assembler a;
  a.Raw(indextest::IndexHeader(0)).U32(0).Raw(indextest::kWrittenStamp).U32(152).U32(156).U32(160);
  a.U32(0).U32(0).U32(0);      // A, B, C
  a.U32(0).U32(0).U32(0);      // L1 = 0, L2 = 0, tally total
  a.U32(1);                    // M
  a.U32(0).U32(8).U32(0).U32(0);  // maker 8, L = 0, no files
  TestFolder folder;
  WriteFileBytes(folder / "QMPLHEAD.QPL", a.bytes);
  CPaperIndex index(folder / "QMPLHEAD.QPL");
  ASSERT_EQ(index.Open(), CPaperIndex::OpenResult::kOpened);
  ASSERT_EQ(index.MakerEntries().size(), 1u);
  EXPECT_EQ(index.MakerEntries()[0]->makerId, 8);
  EXPECT_EQ(index.MakerEntries()[0]->name, "");
  EXPECT_TRUE(index.MakerEntries()[0]->fileEntries.empty());
  EXPECT_EQ(index.GetAuxNames(nullptr, nullptr).first, 0u);
  (void)index.Commit();
}

}  // namespace
