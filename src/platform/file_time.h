#pragma once
// Time stamps: FILETIME (100-ns intervals since 1601-01-01 UTC) and the
// calendar SYSTEMTIME, with the Win32 conversions and the settable clock.
#include <cstdint>

namespace platform {

using FileTime = uint64_t;

struct FileTimes {
  FileTime creation = 0;
  FileTime lastAccess = 0;
  FileTime lastWrite = 0;
};

struct SystemTime {
  uint16_t year = 0;
  uint16_t month = 0;  // 1..12
  uint16_t dayOfWeek = 0;  // 0 = Sunday
  uint16_t day = 0;  // 1..31
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t milliseconds = 0;
};

// Pure calendar arithmetic, the same in both backends. False on a field out of
// range (SystemTimeToFileTime) or a time past year 30827.
bool SystemTimeToFileTime(const SystemTime& system, FileTime& out);
bool FileTimeToSystemTime(FileTime time, SystemTime& out);

// UTC <-> local time by the machine's time zone at that instant.
bool FileTimeToLocalFileTime(FileTime utc, FileTime& local);
bool LocalFileTimeToFileTime(FileTime local, FileTime& utc);

// The current UTC time (GetSystemTime), or the time of the clock put in the
// process slots (platform/process_slots.h) in its place.
SystemTime GetSystemTime();

}  // namespace platform
