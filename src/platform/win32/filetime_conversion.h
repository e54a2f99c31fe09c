#pragma once
// FILETIME structures and the platform's 64-bit FileTime.
#include "platform/file_time.h"
#include "platform/win32/windows_api.h"

namespace platform::win32 {

inline FileTime FromFiletime(const FILETIME& time) {
  return (static_cast<FileTime>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

inline FILETIME ToFiletime(FileTime time) {
  FILETIME out;
  out.dwLowDateTime = static_cast<DWORD>(time & 0xFFFFFFFFu);
  out.dwHighDateTime = static_cast<DWORD>(time >> 32);
  return out;
}

}  // namespace platform::win32
