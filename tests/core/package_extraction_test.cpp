#include <gtest/gtest.h>

#include <algorithm>

#include "package/compressed_member.h"
#include "package_test_fixture.h"
#include "platform/win_constants.h"

namespace {

using packagetest::Bytes;
using packagetest::Member;
using packagetest::PackageTest;
using packagetest::PatchU32;

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Some bytes that compress: a repeated line with a counter.
Bytes SampleFile(const std::string& seed, int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += seed + " line " + std::to_string(i) + "\r\n";
  return TextBytes(text);
}

package::PackageItemSpec CompressedItem(const std::string& mainName, const Bytes& mainFile,
                                        const std::string& productNumber) {
  package::PackageItemSpec item;
  item.mainMember = package::CompressMember(mainName, mainFile);
  item.productNumber = productNumber;
  return item;
}

// A member whose archive header checksum is wrong: its expansion fails with
// a message.
package::PackageMemberSpec BrokenMember(const std::string& name) {
  package::PackageMemberSpec member = package::CompressMember(name, SampleFile("broken", 3));
  member.stored[1] ^= 0x5A;
  return member;
}

class PackageExtraction : public PackageTest {
 protected:
  std::string WorkFolder() const { return folder_.Path() + "\\QPMTEMP\\"; }
  std::string Extracted(const std::string& name) const { return WorkFolder() + name; }

  // Reads the package, then extracts it into entries_ (or with no list).
  package::ExtractionResult ReadAndExtract(const Bytes& bytes, bool withList = true) {
    EXPECT_EQ(OpenAndRead(bytes), package::PackageResult::kDone);
    return package_->ExtractMembers(withList ? &entries_ : nullptr);
  }
};

class PackageExtractionMethod : public PackageExtraction, public testing::WithParamInterface<archive::LhaMethod> {};

TEST_P(PackageExtractionMethod, EveryMemberIsExpandedIntoTheWorkFolder) {
  const Bytes definitionA = SampleFile("paper A", 400);
  const Bytes attachment = SampleFile("attachment", 50);
  const Bytes extra = SampleFile("extra", 7);
  const Bytes definitionB = SampleFile("paper B", 1);
  package::PackageItemSpec a = CompressedItem("a.qps", definitionA, "A-1");
  a.attachedMembers = {package::CompressMember("a.emf", attachment, GetParam())};
  a.extraMember = package::CompressMember("a.dat", extra, GetParam());
  a.mainMember = package::CompressMember("a.qps", definitionA, GetParam());
  package::PackageItemSpec b = CompressedItem("b.qps", definitionB, "B-2");
  b.targetFileName = "MAKER.QPL";
  const Bytes bytes = package::BuildPackage({a, b});

  ASSERT_EQ(OpenAndRead(bytes), package::PackageResult::kDone);
  const uint64_t before = *package_->PackageFile()->Position();
  EXPECT_EQ(package_->ExtractMembers(&entries_).result, package::PackageResult::kDone);
  EXPECT_EQ(*package_->PackageFile()->Position(), before);
  EXPECT_TRUE(boxes_.Calls().empty());

  ASSERT_TRUE(package_->WorkFolder().has_value());
  EXPECT_EQ(*package_->WorkFolder(), platform::GetTempPath() + "QPMTEMP\\");
  EXPECT_EQ(testsupport::ReadFileBytes(Extracted("a.qps")), definitionA);
  EXPECT_EQ(testsupport::ReadFileBytes(Extracted("a.emf")), attachment);
  EXPECT_EQ(testsupport::ReadFileBytes(Extracted("a.dat")), extra);
  EXPECT_EQ(testsupport::ReadFileBytes(Extracted("b.qps")), definitionB);
  EXPECT_EQ(testsupport::ListFolder(folder_ / "QPMTEMP"),
            (std::vector<std::string>{"a.dat", "a.emf", "a.qps", "b.qps"}));

  ASSERT_EQ(entries_.size(), 2u);
  EXPECT_EQ(entries_[0]->memberPath, Extracted("a.qps"));
  EXPECT_EQ(entries_[1]->memberPath, Extracted("b.qps"));
  EXPECT_EQ(entries_[1]->targetFileName, "MAKER.QPL");
  EXPECT_EQ(entries_[1]->productNumber, "B-2");
}

INSTANTIATE_TEST_SUITE_P(Methods, PackageExtractionMethod,
                         testing::Values(archive::LhaMethod::kLh0, archive::LhaMethod::kLh4,
                                         archive::LhaMethod::kLh5));

// What the progress callback hears while one member expands: after every
// block of 8,192 bytes, and after the last, shorter one.
std::vector<uint64_t> BlocksOf(size_t size) {
  std::vector<uint64_t> told;
  for (uint64_t n = 8192; n < size; n += 8192) told.push_back(n);
  if (size > 0) told.push_back(size);
  return told;
}

// Each member is an archive of its own: its count starts afresh, in the
// order the members are extracted (main, attached, extra; item by item).
TEST_F(PackageExtraction, EveryMemberTellsTheProgressCallbackAsItExpands) {
  const Bytes definitionA = SampleFile("paper A", 1200);  // three blocks
  const Bytes attachment = SampleFile("attachment", 50);
  const Bytes extra = SampleFile("extra", 7);
  const Bytes definitionB = SampleFile("paper B", 1);
  package::PackageItemSpec a = CompressedItem("a.qps", definitionA, "A-1");
  a.attachedMembers = {package::CompressMember("a.emf", attachment)};
  a.extraMember = package::CompressMember("a.dat", extra);
  const Bytes bytes = package::BuildPackage({a, CompressedItem("b.qps", definitionB, "B-2")});
  ASSERT_EQ(OpenAndRead(bytes), package::PackageResult::kDone);

  std::vector<uint64_t> told;
  EXPECT_EQ(package_->ExtractMembers(&entries_, [&](uint64_t n) { told.push_back(n); }).result,
            package::PackageResult::kDone);

  std::vector<uint64_t> expected;
  for (const Bytes* member : {&definitionA, &attachment, &extra, &definitionB}) {
    const std::vector<uint64_t> blocks = BlocksOf(member->size());
    expected.insert(expected.end(), blocks.begin(), blocks.end());
  }
  ASSERT_GT(definitionA.size(), 2u * 8192);
  EXPECT_EQ(told, expected);
}

TEST_F(PackageExtraction, ItemsSharingAMainMemberShareOneFileWithTheLaterData) {
  const Bytes first = SampleFile("the first, longer definition", 40);
  const Bytes second = SampleFile("second", 2);
  const Bytes bytes = package::BuildPackage({CompressedItem("same.qps", first, "1"),
                                             CompressedItem("same.qps", second, "2")});
  EXPECT_EQ(ReadAndExtract(bytes).result, package::PackageResult::kDone);
  // Exactly the later data: nothing of the longer earlier file is left.
  EXPECT_EQ(testsupport::ReadFileBytes(Extracted("same.qps")), second);
  ASSERT_EQ(entries_.size(), 2u);
  EXPECT_EQ(entries_[0]->memberPath, Extracted("same.qps"));
  EXPECT_EQ(entries_[1]->memberPath, Extracted("same.qps"));
}

TEST_F(PackageExtraction, FailedExtraMemberFailsItsItemOnly) {
  const Bytes definition = SampleFile("main", 10);
  package::PackageItemSpec a = CompressedItem("a.qps", definition, "A");
  a.extraMember = BrokenMember("a.dat");
  const Bytes bytes = package::BuildPackage({a, CompressedItem("b.qps", SampleFile("b", 3), "B")});
  const package::ExtractionResult extraction = ReadAndExtract(bytes);
  EXPECT_EQ(extraction.result, package::PackageResult::kFailed);
  // Each item says what became of its members and which entry it pointed.
  ASSERT_EQ(extraction.items.size(), 2u);
  EXPECT_EQ(extraction.items[0].main.outcome, package::MemberOutcome::kExtracted);
  ASSERT_TRUE(extraction.items[0].extra.has_value());
  EXPECT_EQ(extraction.items[0].extra->outcome, package::MemberOutcome::kNotExpanded);
  EXPECT_EQ(extraction.items[0].entry, std::nullopt);
  EXPECT_EQ(extraction.items[1].entry, std::optional<size_t>(1));
  EXPECT_EQ(extraction.ExtractedEntries(2), (std::vector<bool>{false, true}));
  // The main member was written; the entry still names it bare.
  EXPECT_EQ(testsupport::ReadFileBytes(Extracted("a.qps")), definition);
  EXPECT_EQ(entries_[0]->memberPath, "a.qps");
  EXPECT_EQ(entries_[1]->memberPath, Extracted("b.qps"));
  // The expansion said what went wrong, once, as the program shows it, and
  // the member's outcome keeps those words.
  ASSERT_EQ(boxes_.Calls().size(), 1u);
  EXPECT_EQ(boxes_.Calls()[0].caption, platform::GetApplicationName());
  EXPECT_EQ(boxes_.Calls()[0].type, platform::kMbOk | platform::kMbIconStop | platform::kMbTaskModal);
  EXPECT_NE(boxes_.Calls()[0].text.find("QMA"), std::string::npos) << boxes_.Calls()[0].text;
  EXPECT_EQ(extraction.items[0].extra->message, boxes_.Calls()[0].text);
  EXPECT_TRUE(extraction.items[0].main.message.empty());
}

TEST_F(PackageExtraction, FailedAttachedMemberDoesNotCount) {
  package::PackageItemSpec a = CompressedItem("a.qps", SampleFile("main", 10), "A");
  a.attachedMembers = {BrokenMember("a.emf"), package::CompressMember("a.jpg", SampleFile("jpg", 2))};
  const package::ExtractionResult extraction = ReadAndExtract(package::BuildPackage({a}));
  EXPECT_EQ(extraction.result, package::PackageResult::kDone);
  ASSERT_EQ(extraction.items.size(), 1u);
  ASSERT_EQ(extraction.items[0].attached.size(), 2u);
  EXPECT_EQ(extraction.items[0].attached[0].outcome, package::MemberOutcome::kNotExpanded);
  EXPECT_EQ(extraction.items[0].attached[1].path, Extracted("a.jpg"));
  EXPECT_EQ(extraction.items[0].entry, std::optional<size_t>(0));
  EXPECT_EQ(entries_[0]->memberPath, Extracted("a.qps"));
  EXPECT_TRUE(testsupport::FileExists(Extracted("a.jpg")));
}

TEST_F(PackageExtraction, EmptyMemberFailsSilently) {
  package::PackageItemSpec a = CompressedItem("a.qps", SampleFile("x", 1), "A");
  a.mainMember.stored.clear();
  const package::ExtractionResult extraction = ReadAndExtract(package::BuildPackage({a}));
  EXPECT_EQ(extraction.result, package::PackageResult::kFailed);
  ASSERT_EQ(extraction.items.size(), 1u);
  EXPECT_EQ(extraction.items[0].main.outcome, package::MemberOutcome::kEmpty);
  EXPECT_EQ(entries_[0]->memberPath, "a.qps");
  EXPECT_TRUE(boxes_.Calls().empty());
  EXPECT_FALSE(testsupport::FileExists(Extracted("a.qps")));
}

TEST_F(PackageExtraction, ArchiveThatExpandsToNothingFails) {
  package::PackageItemSpec a = CompressedItem("a.qps", Bytes{}, "A");
  const package::ExtractionResult extraction = ReadAndExtract(package::BuildPackage({a}));
  EXPECT_EQ(extraction.result, package::PackageResult::kFailed);
  ASSERT_EQ(extraction.items.size(), 1u);
  EXPECT_EQ(extraction.items[0].main.outcome, package::MemberOutcome::kNotExpanded);
  EXPECT_EQ(entries_[0]->memberPath, "a.qps");
  EXPECT_TRUE(boxes_.Calls().empty());
}

// The expansion gets one byte after the stored bytes, and that byte is the
// end-of-archive zero: an archive stored without its own end mark, followed
// in the file by unrelated bytes, still expands.
TEST_F(PackageExtraction, ExpansionGetsAZeroByteAfterTheStoredBytes) {
  const Bytes definition = SampleFile("unterminated", 20);
  package::PackageItemSpec a = CompressedItem("a.qps", definition, "A");
  ASSERT_EQ(a.mainMember.stored.back(), 0);
  a.mainMember.stored.pop_back();
  a.attachedMembers = {Member("junk.bin", Bytes(64, 0xFF))};  // stored right after
  EXPECT_EQ(ReadAndExtract(package::BuildPackage({a})).result, package::PackageResult::kDone);
  EXPECT_EQ(testsupport::ReadFileBytes(Extracted("a.qps")), definition);
}

struct NameCase {
  const char* label;
  const char* name;
  bool extracted;
};

class PackageMemberName : public PackageExtraction, public testing::WithParamInterface<NameCase> {};

TEST_P(PackageMemberName, OnlyPlainFileNamesAreWritten) {
  const NameCase c = GetParam();
  const Bytes definition = SampleFile("name test", 5);
  const package::ExtractionResult extraction =
      ReadAndExtract(package::BuildPackage({CompressedItem(c.name, definition, "N")}));
  EXPECT_EQ(extraction.result, c.extracted ? package::PackageResult::kDone : package::PackageResult::kFailed);
  ASSERT_EQ(extraction.items.size(), 1u);
  EXPECT_EQ(extraction.items[0].main.outcome,
            c.extracted ? package::MemberOutcome::kExtracted : package::MemberOutcome::kNoPlainName);
  EXPECT_TRUE(boxes_.Calls().empty());
  // Nothing lands beside the package; the work folder holds the one file or none.
  EXPECT_EQ(testsupport::ListFolder(folder_.Path()), (std::vector<std::string>{"QPMTEMP", "paper.qpm"}));
  if (c.extracted) {
    EXPECT_EQ(testsupport::ReadFileBytes(Extracted(c.name)), definition);
    EXPECT_EQ(entries_[0]->memberPath, Extracted(c.name));
  } else {
    EXPECT_TRUE(testsupport::ListFolder(folder_ / "QPMTEMP").empty());
    EXPECT_EQ(entries_[0]->memberPath, c.name);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, PackageMemberName,
    testing::Values(NameCase{"Empty", "", false}, NameCase{"Dot", ".", false}, NameCase{"DotDot", "..", false},
                    NameCase{"Backslash", "sub\\a.qps", false}, NameCase{"Slash", "sub/a.qps", false},
                    NameCase{"Colon", "C:a.qps", false}, NameCase{"Parent", "..\\a.qps", false},
                    NameCase{"ParentSlash", "../a.qps", false}, NameCase{"Rooted", "\\a.qps", false},
                    NameCase{"TrailByteBackslash", "表.qps", true}, NameCase{"Plain", "a.qps", true},
                    NameCase{"DotsInside", "a..qps", true}),
    [](const testing::TestParamInfo<NameCase>& p) { return std::string(p.param.label); });

struct BoundsCase {
  const char* label;
  int64_t dataOffset;  // negative: counted back from the data area's size
  int64_t storedSize;  // negative: the data area's size plus (-1 - value)
  bool extracted;
};

class PackageMemberBounds : public PackageExtraction, public testing::WithParamInterface<BoundsCase> {};

// The stored bytes must lie inside the data area; nothing outside is read.
TEST_P(PackageMemberBounds, StoredBytesMustLieInsideTheDataArea) {
  const BoundsCase c = GetParam();
  Bytes bytes = package::BuildPackage({CompressedItem("a.qps", SampleFile("bounds", 9), "A")});
  const uint32_t area = static_cast<uint32_t>(bytes.size() - packagetest::DataAreaOffset(bytes));
  // main entry: 144 name length, 148 "a.qps\0", 154 stored size, 158 data offset
  const auto resolve = [&](int64_t v) { return static_cast<uint32_t>(v >= 0 ? v : area + (-1 - v)); };
  PatchU32(bytes, 154, resolve(c.storedSize));
  PatchU32(bytes, 158, resolve(c.dataOffset));
  const package::ExtractionResult extraction = ReadAndExtract(bytes);
  EXPECT_EQ(extraction.result, c.extracted ? package::PackageResult::kDone : package::PackageResult::kFailed);
  ASSERT_EQ(extraction.items.size(), 1u);
  EXPECT_EQ(extraction.items[0].main.outcome,
            c.extracted ? package::MemberOutcome::kExtracted : package::MemberOutcome::kOutsideDataArea);
  EXPECT_EQ(testsupport::FileExists(Extracted("a.qps")), c.extracted);
  EXPECT_TRUE(boxes_.Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, PackageMemberBounds,
    testing::Values(BoundsCase{"WholeArea", 0, -1, true}, BoundsCase{"OneByteTooLong", 0, -2, false},
                    BoundsCase{"ShiftedPastTheEnd", 1, -1, false}, BoundsCase{"AtTheEnd", -1, 1, false},
                    BoundsCase{"OffsetWraps", 0xFFFFFFFF, 2, false}, BoundsCase{"SizeWraps", 1, 0xFFFFFFFF, false},
                    BoundsCase{"BothHuge", 0xFFFFFFFF, 0xFFFFFFFF, false}),
    [](const testing::TestParamInfo<BoundsCase>& p) { return std::string(p.param.label); });

TEST_F(PackageExtraction, NullListExtractsEverything) {
  const Bytes bytes = package::BuildPackage(
      {CompressedItem("a.qps", SampleFile("a", 2), "A"), CompressedItem("b.qps", SampleFile("b", 2), "B")});
  EXPECT_EQ(ReadAndExtract(bytes, false).result, package::PackageResult::kDone);
  EXPECT_TRUE(testsupport::FileExists(Extracted("a.qps")));
  EXPECT_TRUE(testsupport::FileExists(Extracted("b.qps")));
  EXPECT_EQ(entries_[0]->memberPath, "a.qps");
}

TEST_F(PackageExtraction, ReadFailureInThePackageFailsThatItemOnly) {
  const Bytes bytes = package::BuildPackage(
      {CompressedItem("a.qps", SampleFile("a", 2), "A"), CompressedItem("b.qps", SampleFile("b", 2), "B")});
  ASSERT_EQ(OpenAndRead(bytes), package::PackageResult::kDone);
  platform::FaultInjector::Reset();
  platform::FaultInjector::FailNth(platform::FileOp::kRead, 1, platform::kErrorReadFault, "paper.qpm");
  const uint64_t before = *package_->PackageFile()->Position();
  EXPECT_EQ(package_->ExtractMembers(&entries_).result, package::PackageResult::kFailed);
  EXPECT_EQ(*package_->PackageFile()->Position(), before);
  EXPECT_EQ(entries_[0]->memberPath, "a.qps");
  EXPECT_EQ(entries_[1]->memberPath, Extracted("b.qps"));
}

TEST_F(PackageExtraction, MemberThatCannotBeOpenedFailsSilently) {
  ASSERT_TRUE(platform::CreateDirectory(folder_ / "QPMTEMP"));
  ASSERT_TRUE(platform::CreateDirectory(Extracted("a.qps")));
  const Bytes bytes = package::BuildPackage(
      {CompressedItem("a.qps", SampleFile("a", 2), "A"), CompressedItem("b.qps", SampleFile("b", 2), "B")});
  EXPECT_EQ(ReadAndExtract(bytes).result, package::PackageResult::kFailed);
  EXPECT_TRUE(boxes_.Calls().empty());
  EXPECT_EQ(entries_[0]->memberPath, "a.qps");
  EXPECT_EQ(entries_[1]->memberPath, Extracted("b.qps"));
}

TEST_F(PackageExtraction, WriteFailureFailsTheMember) {
  const Bytes bytes = package::BuildPackage({CompressedItem("a.qps", SampleFile("a", 2), "A")});
  ASSERT_EQ(OpenAndRead(bytes), package::PackageResult::kDone);
  platform::FaultInjector::Reset();
  platform::FaultInjector::FailNth(platform::FileOp::kWrite, 1, platform::kErrorDiskFull, "QPMTEMP");
  EXPECT_EQ(package_->ExtractMembers(&entries_).result, package::PackageResult::kFailed);
  EXPECT_EQ(entries_[0]->memberPath, "a.qps");
}

TEST_F(PackageExtraction, CloseRemovesTheWorkFolder) {
  // A folder left over from an earlier run is used as it is, and cleared.
  ASSERT_TRUE(platform::CreateDirectory(folder_ / "QPMTEMP"));
  testsupport::WriteFileText(Extracted("stale.txt"), "old");
  EXPECT_EQ(ReadAndExtract(package::BuildPackage({CompressedItem("a.qps", SampleFile("a", 2), "A")})).result, package::PackageResult::kDone);
  ASSERT_TRUE(testsupport::FileExists(Extracted("a.qps")));
  EXPECT_EQ(package_->Close(), package::PackageResult::kDone);
  EXPECT_FALSE(testsupport::FileExists(folder_ / "QPMTEMP"));
  EXPECT_FALSE(package_->WorkFolder().has_value());
  EXPECT_EQ(testsupport::ListFolder(folder_.Path()), (std::vector<std::string>{"paper.qpm"}));
}

TEST_F(PackageExtraction, CloseThatCannotDeleteAFileSaysSoAndCanBeRepeated) {
  EXPECT_EQ(ReadAndExtract(package::BuildPackage({CompressedItem("a.qps", SampleFile("a", 2), "A")})).result, package::PackageResult::kDone);
  platform::FaultInjector::FailNth(platform::FileOp::kDelete, 1, platform::kErrorAccessDenied, "QPMTEMP");
  EXPECT_EQ(package_->Close(), package::PackageResult::kFailed);
  EXPECT_TRUE(package_->Items().empty());
  EXPECT_EQ(package_->PackageFile(), nullptr);
  EXPECT_TRUE(testsupport::FileExists(Extracted("a.qps")));
  EXPECT_EQ(package_->Close(), package::PackageResult::kDone);
  EXPECT_FALSE(testsupport::FileExists(folder_ / "QPMTEMP"));
}

TEST_F(PackageExtraction, NoWorkFilesOfTheExpansionRemain) {
  package::PackageItemSpec a = CompressedItem("a.qps", SampleFile("a", 30), "A");
  a.attachedMembers = {BrokenMember("a.emf")};
  (void)ReadAndExtract(package::BuildPackage({a}));
  const std::vector<std::string> names = testsupport::ListFolder(folder_.Path());
  EXPECT_EQ(names, (std::vector<std::string>{"QPMTEMP", "paper.qpm"}));
}

}  // namespace
