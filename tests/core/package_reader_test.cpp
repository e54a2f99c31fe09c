#include <gtest/gtest.h>

#include <cstring>

#include "package/package_layout.h"
#include "package_test_fixture.h"
#include "platform/win_constants.h"

namespace {

using packagetest::Bytes;
using packagetest::DataAreaOffset;
using packagetest::Item;
using packagetest::Member;
using packagetest::PackageTest;
using packagetest::PatchU16;
using packagetest::PatchU32;

// One item with every kind of member:
//   144 main name length   148 "a.qps\0"  154 stored size  158 data offset
//   162 attached count     164 name length 168 "b.emf\0" 174 stored size 178 data offset
//   182 extra flag         186 name length 190 "c.dat\0" 196 stored size 200 data offset
//   204 target length      208 "X.QPL\0"
//   214 number length      218 "P-1\0"
//   222 data area
constexpr size_t kMainNameLength = 144;
constexpr size_t kAttachedCount = 162;
constexpr size_t kAttachedNameLength = 164;
constexpr size_t kExtraFlag = 182;
constexpr size_t kExtraNameLength = 186;
constexpr size_t kTargetLength = 204;
constexpr size_t kNumberLength = 214;
constexpr size_t kNumberText = 218;
constexpr uint32_t kFullItemEnd = 222;

package::PackageItemSpec FullItem() {
  package::PackageItemSpec item = Item("a.qps", "P-1", "X.QPL");
  item.attachedMembers.push_back(Member("b.emf", Bytes{1, 2}));
  item.extraMember = Member("c.dat", Bytes{3, 4, 5});
  return item;
}

// A package without items whose stamp reads major.minor; the bytes at stamp
// offsets 4 to 7 are junk.
Bytes PackageWithStamp(uint16_t major, uint8_t minor) {
  Bytes bytes = package::BuildPackage({});
  PatchU16(bytes, package::kStampOffset, major);
  bytes[package::kStampOffset + 2] = minor;
  for (size_t i = 3; i < 8; ++i) bytes[package::kStampOffset + i] = 0xA5;
  return bytes;
}

const char kVersionMessage[] =
    "この用紙情報は，現在インストールされている用紙情報追加ツールでは扱えないバージョンです。\n"
    "新しい用紙情報追加ツールを取得してください。";

// --- Opening -------------------------------------------------------------

class AppNameForTest {
 public:
  explicit AppNameForTest(const std::string& name) : previous_(platform::GetApplicationName()) {
    platform::SetApplicationName(name);
  }
  ~AppNameForTest() { platform::SetApplicationName(previous_); }

 private:
  std::string previous_;
};

class PackageOpenBadMode : public PackageTest, public testing::WithParamInterface<int> {};

TEST_P(PackageOpenBadMode, ShowsTheModeMessageAndChangesNothing) {
  const AppNameForTest name("VURIDEDE");
  package::CPaperPackage package(WritePackage(package::BuildPackage({Item("a.qps", "P")})));
  EXPECT_EQ(package.Open(GetParam()), package::PackageResult::kFailed);
  ASSERT_EQ(boxes_.Calls().size(), 1u);
  EXPECT_EQ(boxes_.Calls()[0].text, "Modeが違います。");
  EXPECT_EQ(boxes_.Calls()[0].caption, "VURIDEDE");
  EXPECT_EQ(boxes_.Calls()[0].type, platform::kMbOk);
  EXPECT_EQ(package.Mode(), 0);
  EXPECT_EQ(package.PackageFile(), nullptr);
  EXPECT_EQ(package.ReadContents(entries_), package::PackageResult::kFailed);
}

INSTANTIATE_TEST_SUITE_P(Modes, PackageOpenBadMode, testing::Values(0, 1, 3, -2));

TEST_F(PackageTest, OpenOfAMissingFileFailsSilentlyButKeepsTheMode) {
  package::CPaperPackage package(folder_ / "missing.qpm");
  EXPECT_EQ(package.Open(package::CPaperPackage::kModeRead), package::PackageResult::kFailed);
  EXPECT_EQ(package.Mode(), package::CPaperPackage::kModeRead);
  EXPECT_TRUE(boxes_.Calls().empty());
  EXPECT_EQ(package.ReadContents(entries_), package::PackageResult::kFailed);
  EXPECT_EQ(package.Close(), package::PackageResult::kDone);
}

TEST_F(PackageTest, ReadBeforeOpenFails) {
  package::CPaperPackage package(WritePackage(package::BuildPackage({Item("a.qps", "P")})));
  EXPECT_EQ(package.ReadContents(entries_), package::PackageResult::kFailed);
  EXPECT_TRUE(entries_.empty());
}

// --- Prologue ------------------------------------------------------------

struct LengthCase {
  size_t length;
  int result;
  bool versionMessage;
};

class PackageLength : public PackageTest, public testing::WithParamInterface<LengthCase> {};

// The stamp says 2.0, so any file that gets as far as the version test says
// so; a file of 136 bytes or less is refused before that.
TEST_P(PackageLength, ShortFilesAreRefusedBeforeTheTagAndVersionTests) {
  const LengthCase c = GetParam();
  Bytes bytes = PackageWithStamp(2, 0);
  bytes.resize(c.length);
  EXPECT_EQ(static_cast<int>(OpenAndRead(bytes)), c.result);
  EXPECT_EQ(boxes_.Calls().size(), c.versionMessage ? 1u : 0u);
  EXPECT_TRUE(entries_.empty());
}

INSTANTIATE_TEST_SUITE_P(Lengths, PackageLength,
                         testing::Values(LengthCase{0, 0, false}, LengthCase{128, 0, false},
                                         LengthCase{135, 0, false}, LengthCase{136, 0, false},
                                         LengthCase{137, 0, true}, LengthCase{140, 0, true},
                                         LengthCase{144, 0, true}));

TEST_F(PackageTest, ShortFileWithAnAcceptedStampLacksTheItemCount) {
  Bytes bytes = PackageWithStamp(1, 1);
  for (size_t length : {137u, 139u, 143u}) {
    bytes.resize(length);
    EXPECT_EQ(OpenAndRead(bytes), package::PackageResult::kFailed) << length;
  }
  bytes = PackageWithStamp(1, 1);
  EXPECT_EQ(OpenAndRead(bytes), package::PackageResult::kDone);
  EXPECT_TRUE(boxes_.Calls().empty());
}

struct TagCase {
  const char* tag;
  int result;
};

class PackageTag : public PackageTest, public testing::WithParamInterface<TagCase> {};

TEST_P(PackageTag, OnlyTheExactLowerCaseTagIsAccepted) {
  Bytes bytes = package::BuildPackage({Item("a.qps", "P")});
  std::memset(bytes.data(), 0, 18);
  std::memcpy(bytes.data(), GetParam().tag, std::strlen(GetParam().tag));
  EXPECT_EQ(static_cast<int>(OpenAndRead(bytes)), GetParam().result);
  EXPECT_EQ(entries_.size(), GetParam().result ? 1u : 0u);
  EXPECT_TRUE(boxes_.Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Tags, PackageTag,
                         testing::Values(TagCase{"qpm", 1}, TagCase{"QPM", 0}, TagCase{"Qpm", 0},
                                         TagCase{"qpmx", 0}, TagCase{"qp", 0}, TagCase{"", 0},
                                         TagCase{"qpl", 0}, TagCase{"qpmqpmqpmqpmqpmqpm", 0}));

struct StampCase {
  uint16_t major;
  uint8_t minor;
  bool accepted;
};

class PackageStamp : public PackageTest, public testing::WithParamInterface<StampCase> {};

TEST_P(PackageStamp, VersionsUpTo1Point1AreAccepted) {
  const StampCase c = GetParam();
  Bytes bytes = PackageWithStamp(c.major, c.minor);
  PatchU32(bytes, package::kItemCountOffset, 0);
  EXPECT_EQ(OpenAndRead(bytes), c.accepted ? package::PackageResult::kDone : package::PackageResult::kFailed);
  if (c.accepted) {
    EXPECT_TRUE(boxes_.Calls().empty());
    return;
  }
  ASSERT_EQ(boxes_.Calls().size(), 1u);
  EXPECT_EQ(boxes_.Calls()[0].text, kVersionMessage);
  EXPECT_EQ(boxes_.Calls()[0].caption, "エラー");
  EXPECT_EQ(boxes_.Calls()[0].type, platform::kMbOk);
}

INSTANTIATE_TEST_SUITE_P(Stamps, PackageStamp,
                         testing::Values(StampCase{0, 9, true}, StampCase{0, 255, true}, StampCase{1, 0, true},
                                         StampCase{1, 1, true}, StampCase{1, 2, false}, StampCase{1, 255, false},
                                         StampCase{2, 0, false}, StampCase{0x100, 0, false},
                                         StampCase{0xFFFF, 1, false}));

TEST_F(PackageTest, VersionRefusalReadsNoItems) {
  Bytes bytes = package::BuildPackage({Item("a.qps", "P")});
  bytes[package::kStampOffset + 2] = 2;
  EXPECT_EQ(OpenAndRead(bytes), package::PackageResult::kFailed);
  EXPECT_TRUE(entries_.empty());
  EXPECT_TRUE(package_->Items().empty());
}

// --- Items ---------------------------------------------------------------

TEST_F(PackageTest, EntriesFollowTheItemsInOrder) {
  package::PackageItemSpec second = Item("b.qps", "品番-2");
  second.attachedMembers = {Member("b1.emf", Bytes{9}), Member("b2.jpg", Bytes{8, 7})};
  const Bytes bytes = package::BuildPackage({Item("a.qps", "A-1", "MAKER01.QPL"), second, Item("c.qps", "C-3")});
  ASSERT_EQ(OpenAndRead(bytes), package::PackageResult::kDone);
  EXPECT_EQ(package_->ItemCount(), 3);

  ASSERT_EQ(entries_.size(), 3u);
  const char* names[] = {"a.qps", "b.qps", "c.qps"};
  const char* numbers[] = {"A-1", "品番-2", "C-3"};
  const char* targets[] = {"MAKER01.QPL", "", ""};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(entries_[i]->memberPath, names[i]);
    EXPECT_EQ(entries_[i]->productNumber, numbers[i]);
    EXPECT_EQ(entries_[i]->targetFileName, targets[i]);
    EXPECT_EQ(entries_[i]->included, 1);
  }

  ASSERT_EQ(package_->Items().size(), 3u);
  const package::CPackageItem& item = *package_->Items()[1];
  EXPECT_EQ(item.attachedCount, 2);
  ASSERT_EQ(item.attachedMembers.size(), 2u);
  EXPECT_EQ(item.attachedMembers[0].name, "b1.emf");
  EXPECT_EQ(item.attachedMembers[1].name, "b2.jpg");
  EXPECT_EQ(item.attachedMembers[1].storedSize, 2u);
  // Data offsets run through the data area in record order: 4 (a) + 4 (b) + 1.
  EXPECT_EQ(item.mainMember.dataOffset, 4u);
  EXPECT_EQ(item.attachedMembers[1].dataOffset, 9u);
  EXPECT_EQ(item.extraFlag, 0);
}

TEST_F(PackageTest, EveryFieldOfAnItemIsRead) {
  ASSERT_EQ(OpenAndRead(package::BuildPackage({FullItem()})), package::PackageResult::kDone);
  ASSERT_EQ(package_->Items().size(), 1u);
  const package::CPackageItem& item = *package_->Items()[0];
  EXPECT_EQ(item.mainMember.name, "a.qps");
  EXPECT_EQ(item.mainMember.storedSize, 4u);
  EXPECT_EQ(item.mainMember.dataOffset, 0u);
  ASSERT_EQ(item.attachedMembers.size(), 1u);
  EXPECT_EQ(item.attachedMembers[0].storedSize, 2u);
  EXPECT_EQ(item.attachedMembers[0].dataOffset, 4u);
  EXPECT_NE(item.extraFlag, 0);
  EXPECT_EQ(item.extraMember.name, "c.dat");
  EXPECT_EQ(item.extraMember.storedSize, 3u);
  EXPECT_EQ(item.extraMember.dataOffset, 6u);
  EXPECT_EQ(item.targetFileName, "X.QPL");
  EXPECT_EQ(item.productNumber, "P-1");
}

TEST_F(PackageTest, TheFileStandsAtTheDataAreaAfterTheRead) {
  const Bytes bytes = package::BuildPackage({FullItem(), Item("b.qps", "B")});
  ASSERT_EQ(OpenAndRead(bytes), package::PackageResult::kDone);
  ASSERT_NE(package_->PackageFile(), nullptr);
  EXPECT_EQ(package_->PackageFile()->Position(), DataAreaOffset(bytes));
  EXPECT_LT(DataAreaOffset(bytes), bytes.size());
}

class PackageItemCount : public PackageTest, public testing::WithParamInterface<int32_t> {};

TEST_P(PackageItemCount, ZeroOrNegativeCountGivesAnEmptyList) {
  Bytes bytes = package::BuildPackage({Item("a.qps", "P")});
  PatchU32(bytes, package::kItemCountOffset, static_cast<uint32_t>(GetParam()));
  EXPECT_EQ(OpenAndRead(bytes), package::PackageResult::kDone);
  EXPECT_TRUE(entries_.empty());
  EXPECT_TRUE(package_->Items().empty());
  EXPECT_EQ(package_->ItemCount(), GetParam());
  EXPECT_EQ(package_->PackageFile()->Position(), package::kItemRecordsOffset);
}

INSTANTIATE_TEST_SUITE_P(Counts, PackageItemCount, testing::Values(0, -1, -2147483647 - 1));

struct ExtraFlagCase {
  bool hasExtra;
  uint32_t flag;
};

class PackageExtraFlag : public PackageTest, public testing::WithParamInterface<ExtraFlagCase> {};

TEST_P(PackageExtraFlag, OnlyTheLowHalfOfTheFlagCounts) {
  package::PackageItemSpec item = Item("a.qps", "P", "T.QPL");
  if (GetParam().hasExtra) item.extraMember = Member("x.dat", Bytes{1, 2, 3});
  Bytes bytes = package::BuildPackage({item});
  // main entry: 4 + 6 + 4 + 4; attached count: 2.
  PatchU32(bytes, package::kItemRecordsOffset + 20, GetParam().flag);
  ASSERT_EQ(OpenAndRead(bytes), package::PackageResult::kDone);
  const package::CPackageItem& read = *package_->Items()[0];
  EXPECT_EQ(read.extraFlag != 0, GetParam().hasExtra);
  EXPECT_EQ(read.extraMember.name, GetParam().hasExtra ? "x.dat" : "");
  EXPECT_EQ(read.targetFileName, "T.QPL");
  EXPECT_EQ(read.productNumber, "P");
  EXPECT_EQ(package_->PackageFile()->Position(), DataAreaOffset(bytes));
}

INSTANTIATE_TEST_SUITE_P(Flags, PackageExtraFlag,
                         testing::Values(ExtraFlagCase{false, 0}, ExtraFlagCase{false, 0x00010000},
                                         ExtraFlagCase{false, 0xFFFF0000}, ExtraFlagCase{true, 1},
                                         ExtraFlagCase{true, 0x00010001}, ExtraFlagCase{true, 0x00008000}));

TEST_F(PackageTest, NegativeAttachedCountMeansNone) {
  Bytes bytes = package::BuildPackage({Item("a.qps", "P", "T.QPL")});
  PatchU16(bytes, package::kItemRecordsOffset + 18, 0x8000);
  ASSERT_EQ(OpenAndRead(bytes), package::PackageResult::kDone);
  const package::CPackageItem& item = *package_->Items()[0];
  EXPECT_EQ(item.attachedCount, -32768);
  EXPECT_TRUE(item.attachedMembers.empty());
  EXPECT_EQ(item.targetFileName, "T.QPL");
  EXPECT_EQ(item.productNumber, "P");
}

TEST_F(PackageTest, StoredTextsEndAtTheirFirstZeroByte) {
  Bytes bytes = package::BuildPackage({Item("ab.qps", "PQ")});
  bytes[package::kItemRecordsOffset + 4 + 2] = 0;  // "ab\0qps\0"
  ASSERT_EQ(OpenAndRead(bytes), package::PackageResult::kDone);
  EXPECT_EQ(entries_[0]->memberPath, "ab");
  EXPECT_EQ(entries_[0]->productNumber, "PQ");
}

// A stored length of 0 (not even the NUL) reads as an empty text.
TEST_F(PackageTest, ZeroLengthTextIsEmpty) {
  Bytes bytes = package::BuildPackage({Item("a.qps", "P")});
  // main entry 18, attached count 2, extra flag 4: target length at 168, its NUL at 172
  ASSERT_EQ(platform::ReadU32LE(bytes.data() + 168), 1u);
  PatchU32(bytes, 168, 0);
  bytes.erase(bytes.begin() + 172);
  ASSERT_EQ(OpenAndRead(bytes), package::PackageResult::kDone);
  EXPECT_EQ(entries_[0]->targetFileName, "");
  EXPECT_EQ(entries_[0]->productNumber, "P");
}

// --- Hostile and truncated records ----------------------------------------

TEST_F(PackageTest, FullItemLayoutIsTheOneTheHostileCasesPatch) {
  const Bytes bytes = package::BuildPackage({FullItem()});
  EXPECT_EQ(DataAreaOffset(bytes), kFullItemEnd);
  EXPECT_EQ(platform::ReadU32LE(bytes.data() + kNumberLength), 4u);
  EXPECT_EQ(std::memcmp(bytes.data() + kNumberText, "P-1", 4), 0);
}

struct PatchCase {
  const char* field;
  size_t offset;
  uint32_t value;
};

class PackageHostileLength : public PackageTest, public testing::WithParamInterface<PatchCase> {};

TEST_P(PackageHostileLength, LengthBeyondTheFileIsRefused) {
  Bytes bytes = package::BuildPackage({FullItem()});
  PatchU32(bytes, GetParam().offset, GetParam().value);
  EXPECT_EQ(OpenAndRead(bytes), package::PackageResult::kFailed);
  EXPECT_TRUE(entries_.empty());
  EXPECT_TRUE(package_->Items().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PackageHostileLength,
    testing::Values(PatchCase{"MainName", kMainNameLength, 0xFFFFFFFF},
                    PatchCase{"MainNameOverflow", kMainNameLength, 0xFFFFFFFE},
                    PatchCase{"AttachedName", kAttachedNameLength, 0xFFFFFFFF},
                    PatchCase{"ExtraName", kExtraNameLength, 0xFFFFFFFF},
                    PatchCase{"Target", kTargetLength, 0xFFFFFFFF},
                    PatchCase{"Number", kNumberLength, 0xFFFFFFFF},
                    PatchCase{"NumberJustTooLong", kNumberLength, 222 + 9 - 218 + 1}),
    [](const testing::TestParamInfo<PatchCase>& p) { return std::string(p.param.field); });

TEST_F(PackageTest, LengthReachingExactlyTheEndOfTheFileIsRead) {
  Bytes bytes = package::BuildPackage({FullItem()});
  ASSERT_EQ(bytes.size(), kFullItemEnd + 9u);  // data area: 4 + 2 + 3
  PatchU32(bytes, kNumberLength, static_cast<uint32_t>(bytes.size() - kNumberText));
  bytes.back() = 'Z';  // no terminating zero inside the file
  ASSERT_EQ(OpenAndRead(bytes), package::PackageResult::kDone);
  EXPECT_EQ(package_->PackageFile()->Position(), bytes.size());
  EXPECT_EQ(entries_[0]->productNumber.substr(0, 3), "P-1");
}

// The items that are there are read; the first one that is not ends the read.
TEST_F(PackageTest, ItemCountBeyondTheFileIsRefused) {
  Bytes bytes = package::BuildPackage({FullItem()});
  PatchU32(bytes, package::kItemCountOffset, 0x7FFFFFFF);
  EXPECT_EQ(OpenAndRead(bytes), package::PackageResult::kFailed);
  ASSERT_EQ(entries_.size(), 1u);
  EXPECT_EQ(entries_[0]->productNumber, "P-1");
  EXPECT_EQ(package_->Items().size(), 1u);
  EXPECT_EQ(package_->ItemCount(), 0x7FFFFFFF);
}

TEST_F(PackageTest, AttachedCountBeyondTheFileIsRefused) {
  Bytes bytes = package::BuildPackage({FullItem()});
  PatchU16(bytes, kAttachedCount, 0x7FFF);
  EXPECT_EQ(OpenAndRead(bytes), package::PackageResult::kFailed);
  EXPECT_TRUE(entries_.empty());
}

TEST_F(PackageTest, ExtraFlagWithoutAnExtraEntryIsRefused) {
  Bytes bytes = package::BuildPackage({Item("a.qps", "P")});
  PatchU32(bytes, package::kItemRecordsOffset + 20, 1);
  EXPECT_EQ(OpenAndRead(bytes), package::PackageResult::kFailed);
}

// Every cut inside the item records is refused; the items wholly before the
// cut stay in the lists, the one it falls into does not.
TEST_F(PackageTest, EveryTruncationInsideTheRecordsIsRefused) {
  const uint32_t firstEnd = DataAreaOffset(package::BuildPackage({FullItem()}));
  const Bytes whole = package::BuildPackage({FullItem(), Item("b.qps", "B")});
  const uint32_t recordsEnd = DataAreaOffset(whole);
  for (uint32_t cut = package::kItemCountOffset; cut < recordsEnd; ++cut) {
    SCOPED_TRACE(cut);
    entries_.clear();
    Bytes bytes = whole;
    bytes.resize(cut);
    EXPECT_EQ(OpenAndRead(bytes), package::PackageResult::kFailed);
    const size_t complete = cut >= firstEnd ? 1u : 0u;
    EXPECT_EQ(entries_.size(), complete);
    EXPECT_EQ(package_->Items().size(), complete);
    EXPECT_EQ(package_->Close(), package::PackageResult::kDone);
  }
  Bytes recordsOnly = whole;
  recordsOnly.resize(recordsEnd);
  entries_.clear();
  EXPECT_EQ(OpenAndRead(recordsOnly), package::PackageResult::kDone);
  EXPECT_EQ(entries_.size(), 2u);
}

// A read failing anywhere ends the read with 0 and keeps the complete items.
TEST_F(PackageTest, EveryFailedReadEndsTheReadWithZero) {
  const Bytes bytes = package::BuildPackage({FullItem(), Item("b.qps", "B")});
  ASSERT_EQ(OpenAndRead(bytes), package::PackageResult::kDone);
  const int reads = platform::FaultInjector::Count(platform::FileOp::kRead);
  ASSERT_GT(reads, 2);
  for (int n = 1; n <= reads; ++n) {
    SCOPED_TRACE(n);
    entries_.clear();
    platform::FaultInjector::Reset();
    platform::FaultInjector::FailNth(platform::FileOp::kRead, n, platform::kErrorReadFault, "paper.qpm");
    EXPECT_EQ(OpenAndRead(bytes), package::PackageResult::kFailed);
    EXPECT_LE(entries_.size(), 1u);
    for (const auto& entry : entries_) EXPECT_EQ(entry->productNumber, "P-1");
    EXPECT_EQ(entries_.size(), package_->Items().size());
  }
}

TEST_F(PackageTest, FailedSeekEndsTheReadWithZero) {
  const Bytes bytes = package::BuildPackage({Item("a.qps", "P")});
  platform::FaultInjector::FailNth(platform::FileOp::kSeek, 1, platform::kErrorNegativeSeek, "paper.qpm");
  EXPECT_EQ(OpenAndRead(bytes), package::PackageResult::kFailed);
  EXPECT_TRUE(entries_.empty());
}

// --- Close ---------------------------------------------------------------

TEST_F(PackageTest, CloseReleasesTheFileAndTheItems) {
  ASSERT_EQ(OpenAndRead(package::BuildPackage({Item("a.qps", "P"), Item("b.qps", "Q")})), package::PackageResult::kDone);
  EXPECT_EQ(package_->Close(), package::PackageResult::kDone);
  EXPECT_EQ(package_->PackageFile(), nullptr);
  EXPECT_TRUE(package_->Items().empty());
  EXPECT_EQ(entries_.size(), 2u);  // the entries belong to the caller
  // The file is no longer held: it can be opened exclusively again.
  platform::File again;
  EXPECT_TRUE(again.Open(folder_ / "paper.qpm", platform::OpenMode::kReadWrite));
  EXPECT_EQ(package_->Close(), package::PackageResult::kDone);
}

TEST_F(PackageTest, CloseWithoutExtractionLeavesAnyWorkFolderAlone) {
  const std::string foreign = folder_ / "QPMTEMP";
  ASSERT_TRUE(platform::CreateDirectory(foreign));
  testsupport::WriteFileText(foreign + "\\keep.txt", "x");
  ASSERT_EQ(OpenAndRead(package::BuildPackage({Item("a.qps", "P")})), package::PackageResult::kDone);
  EXPECT_EQ(package_->Close(), package::PackageResult::kDone);
  EXPECT_TRUE(testsupport::FileExists(foreign + "\\keep.txt"));
}

}  // namespace
