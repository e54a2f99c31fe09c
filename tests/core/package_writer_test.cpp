#include <gtest/gtest.h>

#include "support/fixed_clock.h"

#include "package/package_layout.h"
#include "package_test_fixture.h"
#include "platform/file_time.h"

namespace {

using packagetest::Bytes;
using packagetest::Member;
using packagetest::PackageTest;


void Append(Bytes& out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); }

TEST(PackageWriter, LaysOutEveryFieldOfAPackage) {
  testsupport::FixedClock clock(2001, 2, 13);
  package::PackageItemSpec item;
  item.mainMember = Member("a.q", Bytes{0xA1, 0xA2, 0xA3});
  item.attachedMembers = {Member("b", Bytes{0xB1})};
  item.extraMember = Member("c", Bytes{0xC1, 0xC2});
  item.targetFileName = "T";
  item.productNumber = "P1";
  package::PackageItemSpec plain;
  plain.mainMember = Member("d", Bytes{0xD1});
  const Bytes bytes = package::BuildPackage({item, plain});

  Bytes expected(128, 0);
  expected[0] = 'q';
  expected[1] = 'p';
  expected[2] = 'm';
  expected[18] = 1;  // first number
  expected[20] = 1;  // second number
  expected[21] = 0x01;
  expected[22] = 0x02;
  expected[23] = 0x13;
  expected[24] = 237;  // data-area offset
  expected[60] = 0x19;
  expected[61] = 0x89;
  expected[62] = 0x02;
  expected[63] = 0x22;
  Append(expected, {237, 0, 0, 0});              // data-area offset again
  Append(expected, {1, 0, 1, 0, 1, 0, 1, 0});    // stamp 1.1 / 1.1
  Append(expected, {2, 0, 0, 0});                // item count
  // first item
  Append(expected, {4, 0, 0, 0, 'a', '.', 'q', 0, 3, 0, 0, 0, 0, 0, 0, 0});
  Append(expected, {1, 0});
  Append(expected, {2, 0, 0, 0, 'b', 0, 1, 0, 0, 0, 3, 0, 0, 0});
  Append(expected, {1, 0, 0, 0});
  Append(expected, {2, 0, 0, 0, 'c', 0, 2, 0, 0, 0, 4, 0, 0, 0});
  Append(expected, {2, 0, 0, 0, 'T', 0});
  Append(expected, {3, 0, 0, 0, 'P', '1', 0});
  // second item: empty target and number are stored as a lone zero
  Append(expected, {2, 0, 0, 0, 'd', 0, 1, 0, 0, 0, 6, 0, 0, 0});
  Append(expected, {0, 0});
  Append(expected, {0, 0, 0, 0});
  Append(expected, {1, 0, 0, 0, 0});
  Append(expected, {1, 0, 0, 0, 0});
  ASSERT_EQ(expected.size(), 237u);
  // data area
  Append(expected, {0xA1, 0xA2, 0xA3, 0xB1, 0xC1, 0xC2, 0xD1});
  EXPECT_EQ(bytes, expected);
}

TEST(PackageWriter, EmptyPackageIsJustThePrologue) {
  const Bytes bytes = package::BuildPackage({});
  ASSERT_EQ(bytes.size(), package::kItemRecordsOffset);
  EXPECT_EQ(platform::ReadU32LE(bytes.data() + 24), package::kItemRecordsOffset);
  EXPECT_EQ(platform::ReadU32LE(bytes.data() + package::kDataAreaOffsetField), package::kItemRecordsOffset);
  EXPECT_EQ(platform::ReadU32LE(bytes.data() + package::kItemCountOffset), 0u);
}

// What the builder writes, the reader reads back unchanged.
TEST_F(PackageTest, ReaderReadsBackWhatTheWriterWrote) {
  std::vector<package::PackageItemSpec> specs(3);
  specs[0].mainMember = Member("用紙1.qps", Bytes(300, 0x11));
  specs[0].attachedMembers = {Member("a.emf", Bytes(5, 0x22)), Member("b.jpg", Bytes{})};
  specs[0].productNumber = "A-4 12面";
  specs[1].mainMember = Member("2.qps", Bytes{0x33});
  specs[1].extraMember = Member("extra.bin", Bytes(17, 0x44));
  specs[1].targetFileName = "MAKER.QPL";
  specs[1].productNumber = "B";
  specs[2].mainMember = Member("3.qps", Bytes(2, 0x55));
  const Bytes bytes = package::BuildPackage(specs);

  package::CPaperPackage reader(WritePackage(bytes));
  ASSERT_EQ(reader.Open(package::CPaperPackage::kModeRead), package::PackageResult::kDone);
  ASSERT_EQ(reader.ReadContents(entries_), package::PackageResult::kDone);
  ASSERT_EQ(reader.Items().size(), specs.size());
  const uint32_t dataArea = packagetest::DataAreaOffset(bytes);
  auto expectMember = [&](const package::CPackageMember& read, const package::PackageMemberSpec& spec) {
    EXPECT_EQ(read.name, spec.name);
    ASSERT_EQ(read.storedSize, spec.stored.size());
    ASSERT_LE(dataArea + read.dataOffset + read.storedSize, bytes.size());
    EXPECT_TRUE(std::equal(spec.stored.begin(), spec.stored.end(), bytes.begin() + dataArea + read.dataOffset));
  };
  for (size_t i = 0; i < specs.size(); ++i) {
    SCOPED_TRACE(i);
    const package::CPackageItem& item = *reader.Items()[i];
    expectMember(item.mainMember, specs[i].mainMember);
    ASSERT_EQ(item.attachedMembers.size(), specs[i].attachedMembers.size());
    EXPECT_EQ(item.attachedCount, static_cast<int16_t>(specs[i].attachedMembers.size()));
    for (size_t j = 0; j < item.attachedMembers.size(); ++j)
      expectMember(item.attachedMembers[j], specs[i].attachedMembers[j]);
    EXPECT_EQ(item.extraFlag != 0, specs[i].extraMember.has_value());
    if (specs[i].extraMember) expectMember(item.extraMember, *specs[i].extraMember);
    EXPECT_EQ(item.targetFileName, specs[i].targetFileName);
    EXPECT_EQ(item.productNumber, specs[i].productNumber);
  }
  EXPECT_EQ(reader.PackageFile()->Position(), dataArea);
  (void)reader.Close();
}

}  // namespace
