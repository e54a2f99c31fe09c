#pragma once
// FILETIME values (100 ns since 1601) and Linux times.
#include <sys/stat.h>

#include <ctime>

#include "platform/file_time.h"

namespace platform::posix {

inline constexpr FileTime kUnixEpochAsFileTime = 116444736000000000ull;

inline FileTime ToFileTime(const timespec& ts) {
  return kUnixEpochAsFileTime + static_cast<FileTime>(ts.tv_sec) * 10'000'000ull +
         static_cast<FileTime>(ts.tv_nsec) / 100;
}

inline FileTime ToFileTime(const struct statx_timestamp& t) {
  return ToFileTime(timespec{static_cast<time_t>(t.tv_sec), static_cast<long>(t.tv_nsec)});
}

inline timespec ToTimespec(FileTime time) {
  timespec ts{};
  const int64_t ticks = static_cast<int64_t>(time) - static_cast<int64_t>(kUnixEpochAsFileTime);
  int64_t seconds = ticks / 10'000'000;
  int64_t rest = ticks % 10'000'000;
  if (rest < 0) {
    rest += 10'000'000;
    --seconds;
  }
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>(rest * 100);
  return ts;
}

// The times of a statx answer: the birth time where the file system keeps
// one, else the change time, for the creation.
inline FileTimes ToFileTimes(const struct statx& sx) {
  FileTimes times;
  times.lastWrite = ToFileTime(sx.stx_mtime);
  times.lastAccess = ToFileTime(sx.stx_atime);
  times.creation = ToFileTime((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime);
  return times;
}

}  // namespace platform::posix
