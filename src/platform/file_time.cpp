#include "platform/file_time.h"

#include <utility>

namespace platform {
namespace {

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86'400;

// Days from 1601-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFrom1601(int64_t year, unsigned month, unsigned day) {
  // Howard Hinnant's days_from_civil, shifted to the 1601 epoch.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(year - era * 400);
  const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t daysFrom1970 = era * 146097 + static_cast<int64_t>(doe) - 719468;
  return daysFrom1970 + 134774;  // 1601-01-01 .. 1970-01-01
}

bool IsLeap(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned DaysInMonth(unsigned year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

std::function<SystemTime()>& Clock() {
  static std::function<SystemTime()> clock;
  return clock;
}

}  // namespace

SystemTime SystemClockNow();  // backend

bool SystemTimeToFileTime(const SystemTime& s, FileTime& out) {
  if (s.year < 1601 || s.year > 30827 || s.month < 1 || s.month > 12 || s.day < 1 ||
      s.day > DaysInMonth(s.year, s.month) || s.hour > 23 || s.minute > 59 || s.second > 59 ||
      s.milliseconds > 999)
    return false;
  const int64_t days = DaysFrom1601(s.year, s.month, s.day);
  const int64_t seconds = days * 86'400 + s.hour * 3600 + s.minute * 60 + s.second;
  out = static_cast<FileTime>(seconds * kTicksPerSecond + s.milliseconds * 10'000);
  return true;
}

bool FileTimeToSystemTime(FileTime time, SystemTime& out) {
  if (time >= 0x8000000000000000ull) return false;
  const int64_t ticks = static_cast<int64_t>(time);
  int64_t days = ticks / kTicksPerDay;
  const int64_t inDay = ticks % kTicksPerDay;
  const SystemTime base{};
  out = base;
  out.dayOfWeek = static_cast<uint16_t>((days + 1) % 7);  // 1601-01-01 was a Monday
  // civil_from_days, from the 1970 epoch.
  int64_t z = days - 134774 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned day = doy - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
  if (year > 30827) return false;
  out.year = static_cast<uint16_t>(year);
  out.month = static_cast<uint16_t>(month);
  out.day = static_cast<uint16_t>(day);
  const int64_t seconds = inDay / kTicksPerSecond;
  out.hour = static_cast<uint16_t>(seconds / 3600);
  out.minute = static_cast<uint16_t>(seconds / 60 % 60);
  out.second = static_cast<uint16_t>(seconds % 60);
  out.milliseconds = static_cast<uint16_t>(inDay % kTicksPerSecond / 10'000);
  return true;
}

SystemTime GetSystemTime() { return Clock() ? Clock()() : SystemClockNow(); }

void SetClockForTesting(std::function<SystemTime()> clock) { Clock() = std::move(clock); }

}  // namespace platform
