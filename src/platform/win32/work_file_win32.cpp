// Work files on Windows: made, stamped and deleted through the handle that
// writes and reads them, so that each costs one open. Every open passes
// through whatever scanners the system has hooked in.
#include "platform/win32/windows_api.h"

#include "platform/fault_points.h"
#include "platform/file.h"
#include "platform/temp_file_name.h"
#include "platform/win32/filetime_conversion.h"
#include "platform/win_constants.h"

namespace platform {

unsigned TempNameStart() { return ::GetTickCount() & 0xFFFFu; }

// The names and the search of GetTempFileName, with the file kept open.
Expected<std::string> File::CreateTemp(const std::string& folder, const std::string& prefix) {
  Abort();
  std::string made;
  const SystemError error = CreateFreeTempName(
      folder, prefix,
      [this](const std::string& candidate) -> SystemError {
        HANDLE handle = ::CreateFileA(candidate.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
          handle_ = reinterpret_cast<intptr_t>(handle);
          return kErrorSuccess;
        }
        const DWORD failure = ::GetLastError();
        if (failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS) return kErrorFileExists;
        // A name held by a file being deleted, or by a folder, answers access
        // denied: it is taken. A folder that refuses new files answers the same.
        if (failure == ERROR_ACCESS_DENIED && ::GetFileAttributesA(candidate.c_str()) != INVALID_FILE_ATTRIBUTES)
          return kErrorFileExists;
        return failure == ERROR_PATH_NOT_FOUND ? kErrorDirectory : failure;
      },
      made);
  if (error != kErrorSuccess) return FileError(error, TempNameBase(folder));
  path_ = made;
  return made;
}

Expected<FileTimes> File::Times() {
  if (!IsOpen()) return FileError(kErrorInvalidHandle, path_);
  FILETIME creation, lastAccess, lastWrite;
  if (!::GetFileTime(reinterpret_cast<HANDLE>(handle_), &creation, &lastAccess, &lastWrite))
    return FileError(::GetLastError(), path_);
  return FileTimes{win32::FromFiletime(creation), win32::FromFiletime(lastAccess), win32::FromFiletime(lastWrite)};
}

Status File::SetTimes(const FileTimes& times) {
  if (!IsOpen()) return FileError(kErrorInvalidHandle, path_);
  ChangePoint(path_);
  if (const uint32_t error = InjectedFault(FileOp::kSetTimes, path_)) return FileError(error, path_);
  const FILETIME creation = win32::ToFiletime(times.creation);
  const FILETIME lastAccess = win32::ToFiletime(times.lastAccess);
  const FILETIME lastWrite = win32::ToFiletime(times.lastWrite);
  if (!::SetFileTime(reinterpret_cast<HANDLE>(handle_), &creation, &lastAccess, &lastWrite))
    return FileError(::GetLastError(), path_);
  return {};
}

bool File::CloseAndDelete() {
  if (!IsOpen()) return false;
  const std::string path = path_;
  Abort();
  ChangePoint(path);
  if (InjectedFault(FileOp::kDelete, path) != kErrorSuccess) return false;
  return ::DeleteFileA(path.c_str()) != 0;
}

}  // namespace platform
