#include <gtest/gtest.h>

#include "paperfiles/file_header.h"
#include "support/fixed_clock.h"

namespace {

using testsupport::FixedClock;

struct DateCase {
  uint16_t year, month, day;
  uint8_t bcd[3];
};

class HeaderDate : public testing::TestWithParam<DateCase> {};

TEST_P(HeaderDate, StoresPackedBcdOfTheUtcDate) {
  const DateCase c = GetParam();
  FixedClock clock(c.year, c.month, c.day);
  paperfiles::FileHeader header;
  paperfiles::MakeFileHeader(header, 1, 1, "qpl");
  EXPECT_EQ(header[21], c.bcd[0]);
  EXPECT_EQ(header[22], c.bcd[1]);
  EXPECT_EQ(header[23], c.bcd[2]);
}

INSTANTIATE_TEST_SUITE_P(Dates, HeaderDate,
                         testing::Values(DateCase{2000, 3, 5, {0x00, 0x03, 0x05}},
                                         DateCase{2009, 12, 31, {0x09, 0x12, 0x31}},
                                         DateCase{1999, 1, 1, {0x99, 0x01, 0x01}},
                                         DateCase{2026, 10, 20, {0x26, 0x10, 0x20}}));

TEST(FileHeader, LayoutOfAThreeLetterTag) {
  FixedClock clock(2000, 3, 5);
  paperfiles::FileHeader header;
  header.fill(0xCC);
  paperfiles::MakeFileHeader(header, 1, 1, "qpm");
  EXPECT_EQ(header[0], 'q');
  EXPECT_EQ(header[1], 'p');
  EXPECT_EQ(header[2], 'm');
  for (size_t i = 3; i < 18; ++i) EXPECT_EQ(header[i], 0) << "offset " << i;
  EXPECT_EQ(header[18], 1);
  EXPECT_EQ(header[19], 0);
  EXPECT_EQ(header[20], 1);
  for (size_t i = 24; i < 60; ++i) EXPECT_EQ(header[i], 0) << "offset " << i;
  EXPECT_EQ(header[60], 0x19);
  EXPECT_EQ(header[61], 0x89);
  EXPECT_EQ(header[62], 0x02);
  EXPECT_EQ(header[63], 0x22);
  for (size_t i = 64; i < 128; ++i) EXPECT_EQ(header[i], 0) << "offset " << i;
}

TEST(FileHeader, LongTagKeepsItsTerminator) {
  paperfiles::FileHeader header;
  paperfiles::MakeFileHeader(header, 7, 9, "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(header[16], 'q');
  EXPECT_EQ(header[17], 0);
  EXPECT_EQ(header[18], 7);
  EXPECT_EQ(header[20], 9);
}

TEST(FileHeader, TagTestIsExactAndCaseSensitive) {
  paperfiles::FileHeader header;
  paperfiles::MakeFileHeader(header, 1, 1, "qpl");
  EXPECT_TRUE(paperfiles::HeaderHasTag(header.data(), "qpl"));
  EXPECT_FALSE(paperfiles::HeaderHasTag(header.data(), "QPL"));
  EXPECT_FALSE(paperfiles::HeaderHasTag(header.data(), "qp"));
  paperfiles::MakeFileHeader(header, 1, 1, "qplx");
  EXPECT_FALSE(paperfiles::HeaderHasTag(header.data(), "qpl"));
}

TEST(VersionStamp, EveryWriterStoresOneOneZeroOneOneZero) {
  paperfiles::VersionStamp stamp;
  stamp.fill(0xEE);
  paperfiles::MakeVersionStamp(stamp);
  const paperfiles::VersionStamp expected = {1, 0, 1, 0, 1, 0, 1, 0};
  EXPECT_EQ(stamp, expected);
  const paperfiles::StampFields fields = paperfiles::ReadStamp(stamp.data());
  EXPECT_EQ(fields.major, 1);
  EXPECT_EQ(fields.minor, 1);
  EXPECT_EQ(fields.secondMajor, 1);
  EXPECT_EQ(fields.secondMinor, 1);
}

}  // namespace
