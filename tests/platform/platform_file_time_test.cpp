// Calendar and FILETIME conversions, local time, and the settable clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/file_time.h"
#include "platform/process_slots.h"

namespace {

using platform::FileTime;
using platform::SystemTime;

SystemTime Make(uint16_t year, uint16_t month, uint16_t day, uint16_t hour = 0, uint16_t minute = 0,
                uint16_t second = 0, uint16_t ms = 0) {
  SystemTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.milliseconds = ms;
  return t;
}

struct KnownTime {
  const char* name;
  SystemTime calendar;
  uint16_t dayOfWeek;
  FileTime fileTime;
};

class KnownTimes : public ::testing::TestWithParam<KnownTime> {};

TEST_P(KnownTimes, ConvertBothWays) {
  const KnownTime& c = GetParam();
  FileTime fileTime = 1;
  ASSERT_TRUE(platform::SystemTimeToFileTime(c.calendar, fileTime));
  EXPECT_EQ(fileTime, c.fileTime);

  SystemTime back;
  ASSERT_TRUE(platform::FileTimeToSystemTime(c.fileTime, back));
  EXPECT_EQ(back.year, c.calendar.year);
  EXPECT_EQ(back.month, c.calendar.month);
  EXPECT_EQ(back.day, c.calendar.day);
  EXPECT_EQ(back.hour, c.calendar.hour);
  EXPECT_EQ(back.minute, c.calendar.minute);
  EXPECT_EQ(back.second, c.calendar.second);
  EXPECT_EQ(back.milliseconds, c.calendar.milliseconds);
  EXPECT_EQ(back.dayOfWeek, c.dayOfWeek);
}

// FILETIME values from the definition: 100-ns ticks since 1601-01-01 UTC
// (1970-01-01 is 11644473600 seconds later).
const KnownTime kKnownTimes[] = {
    {"Epoch", Make(1601, 1, 1), 1, 0},
    {"UnixEpoch", Make(1970, 1, 1), 4, 116444736000000000ull},
    {"LeapDay2000", Make(2000, 2, 29, 12, 34, 56, 789), 2, 125963012967890000ull},
    {"EndOf1999", Make(1999, 12, 31, 23, 59, 59, 999), 5, 125911583999990000ull},
    {"Year2038", Make(2038, 1, 19, 3, 14, 8), 2, 137919572480000000ull},
    {"LastDay", Make(30827, 12, 31, 23, 59, 59, 999), 5, 0x7FFF35F4F06C58F0ull},
    // Year and month ends, and leap days of each kind of year.
    {"EndOfFirstYear", Make(1601, 12, 31, 23, 59, 59, 999), 1, 315359999990000ull},
    {"FirstLeapDay", Make(1604, 2, 29), 0, 997056000000000ull},
    {"CenturyNotLeap", Make(1900, 3, 1), 4, 94405824000000000ull},
    {"DosEpoch", Make(1980, 1, 1), 2, 119600064000000000ull},
    {"EndOfApril", Make(2023, 4, 30), 0, 133272864000000000ull},
    {"LeapDay2024", Make(2024, 2, 29), 4, 133536384000000000ull},
    {"EndOfFebruary2100", Make(2100, 2, 28, 23, 59, 59), 0, 157520159990000000ull},
    {"March2100", Make(2100, 3, 1), 1, 157520160000000000ull},
    {"LastDosDay", Make(2107, 12, 31, 23, 59, 58), 6, 159992927980000000ull},
    {"LeapDay2400", Make(2400, 2, 29), 2, 252190368000000000ull},
};

INSTANTIATE_TEST_SUITE_P(FileTime, KnownTimes, ::testing::ValuesIn(kKnownTimes),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct BadCalendar {
  const char* name;
  SystemTime calendar;
};

class BadCalendars : public ::testing::TestWithParam<BadCalendar> {};

TEST_P(BadCalendars, AreRefused) {
  FileTime out = 0;
  EXPECT_FALSE(platform::SystemTimeToFileTime(GetParam().calendar, out));
}

const BadCalendar kBadCalendars[] = {
    {"Year1600", Make(1600, 12, 31)},     {"Year30828", Make(30828, 1, 1)},
    {"Month0", Make(2000, 0, 1)},         {"Month13", Make(2000, 13, 1)},
    {"Day0", Make(2000, 1, 0)},           {"April31", Make(2001, 4, 31)},
    {"Feb29NonLeap", Make(2001, 2, 29)},  {"Feb29Century", Make(1900, 2, 29)},
    {"Hour24", Make(2000, 1, 1, 24)},     {"Minute60", Make(2000, 1, 1, 0, 60)},
    {"Second60", Make(2000, 1, 1, 0, 0, 60)}, {"Ms1000", Make(2000, 1, 1, 0, 0, 0, 1000)},
    {"Day32", Make(2000, 1, 32)},         {"Feb30Leap", Make(2000, 2, 30)},
    {"Feb29In2100", Make(2100, 2, 29)},   {"Month257", Make(2000, 257, 1)},
    {"Day257", Make(2000, 1, 257)},
};

INSTANTIATE_TEST_SUITE_P(FileTime, BadCalendars, ::testing::ValuesIn(kBadCalendars),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(FileTime, ValuesPastTheLastYearAreRefused) {
  SystemTime out;
  EXPECT_FALSE(platform::FileTimeToSystemTime(0x8000000000000000ull, out));
  EXPECT_FALSE(platform::FileTimeToSystemTime(0x7FFF35F4F06C58F0ull + 10'000, out));
}

TEST(LocalTime, ConversionsRoundTrip) {
  for (FileTime utc : {125963828967890000ull, 133222222222220000ull, 130000000000000000ull}) {
    FileTime local = 0, back = 0;
    ASSERT_TRUE(platform::FileTimeToLocalFileTime(utc, local));
    ASSERT_TRUE(platform::LocalFileTimeToFileTime(local, back));
    EXPECT_EQ(back, utc);
  }
}

#ifndef _WIN32
// Natively the zone comes from TZ, so a fixed zone shows the offset itself.
TEST(LocalTime, FollowsTheZoneOffset) {
  const char* saved = std::getenv("TZ");
  const std::string previous = saved ? saved : "";
  setenv("TZ", "JST-9", 1);
  tzset();
  const FileTime utc = 125963828967890000ull;
  const FileTime nineHours = 9ull * 3600 * 10'000'000;
  FileTime local = 0, back = 0;
  EXPECT_TRUE(platform::FileTimeToLocalFileTime(utc, local));
  EXPECT_EQ(local, utc + nineHours);
  EXPECT_TRUE(platform::LocalFileTimeToFileTime(utc + nineHours, back));
  EXPECT_EQ(back, utc);
  if (saved)
    setenv("TZ", previous.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}
#endif

TEST(Clock, TestsCanReplaceIt) {
  platform::CurrentProcessSlots().clock = [] { return Make(1999, 12, 31, 23, 59, 58); };
  EXPECT_EQ(platform::GetSystemTime().year, 1999);
  EXPECT_EQ(platform::GetSystemTime().second, 58);
  platform::CurrentProcessSlots().clock = {};
  const SystemTime now = platform::GetSystemTime();
  FileTime asFileTime = 0;
  EXPECT_TRUE(platform::SystemTimeToFileTime(now, asFileTime));
  EXPECT_GE(now.year, 2024);
}

}  // namespace
