// Compiled with UTF-8 as execution character set for <chrono>'s sake (see
// src/CMakeLists.txt): no text belongs in this file.
#include "platform/file_time.h"

#include <chrono>

#include "platform/process_slots.h"

namespace platform {
namespace {

using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86'400;
constexpr int kFirstYear = 1601;
constexpr int kLastYear = 30827;

// The day FILETIME counts from (the proleptic Gregorian calendar, as Windows
// counts it).
constexpr sys_days kEpoch = sys_days{std::chrono::year{kFirstYear} / std::chrono::January / 1};

}  // namespace

SystemTime SystemClockNow();  // backend

bool SystemTimeToFileTime(const SystemTime& s, FileTime& out) {
  // The plain ranges first: the calendar types keep a month or day only up to
  // 255, so 257 would pass for 1.
  if (s.year < kFirstYear || s.year > kLastYear || s.month < 1 || s.month > 12 || s.day < 1 || s.day > 31 ||
      s.hour > 23 || s.minute > 59 || s.second > 59 || s.milliseconds > 999)
    return false;
  const year_month_day date{std::chrono::year{s.year}, std::chrono::month{s.month}, std::chrono::day{s.day}};
  if (!date.ok()) return false;  // a day past the month's end
  const int64_t days = (sys_days{date} - kEpoch).count();
  const int64_t seconds = days * 86'400 + s.hour * 3600 + s.minute * 60 + s.second;
  out = static_cast<FileTime>(seconds * kTicksPerSecond + s.milliseconds * 10'000);
  return true;
}

bool FileTimeToSystemTime(FileTime time, SystemTime& out) {
  if (time >= 0x8000000000000000ull) return false;
  const int64_t ticks = static_cast<int64_t>(time);
  const sys_days day = kEpoch + std::chrono::days{ticks / kTicksPerDay};
  const int64_t inDay = ticks % kTicksPerDay;
  const year_month_day date{day};
  out = SystemTime{};
  out.dayOfWeek = static_cast<uint16_t>(std::chrono::weekday{day}.c_encoding());  // 0 = Sunday
  if (static_cast<int>(date.year()) > kLastYear) return false;
  out.year = static_cast<uint16_t>(static_cast<int>(date.year()));
  out.month = static_cast<uint16_t>(static_cast<unsigned>(date.month()));
  out.day = static_cast<uint16_t>(static_cast<unsigned>(date.day()));
  const int64_t seconds = inDay / kTicksPerSecond;
  out.hour = static_cast<uint16_t>(seconds / 3600);
  out.minute = static_cast<uint16_t>(seconds / 60 % 60);
  out.second = static_cast<uint16_t>(seconds % 60);
  out.milliseconds = static_cast<uint16_t>(inDay % kTicksPerSecond / 10'000);
  return true;
}

SystemTime GetSystemTime() {
  const std::function<SystemTime()>& clock = CurrentProcessSlots().clock;
  return clock ? clock() : SystemClockNow();
}

}  // namespace platform
