// The hashing thread's reads on Windows: a handle that shares everything, so
// that it refuses nobody who shares reading. An exclusive opener still waits
// for the job (see kJobsKeepFilesFromBeingHeld).
#include "platform/win32/windows_api.h"

#include "platform/file_hasher_backend.h"

namespace platform {

std::string HashJobPath(const std::string& path) { return path; }

SystemError HashNativeFile(const std::string& native, uint8_t* buffer, size_t size, FileDigest& out) noexcept {
  const HANDLE file =
      ::CreateFileA(native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ::GetLastError();
  Sha256 hash;
  FileDigest digest;
  const DWORD block = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file, buffer, block, &got, nullptr)) {
      const SystemError error = ::GetLastError();
      ::CloseHandle(file);
      return error;
    }
    if (got == 0) break;
    hash.Update(buffer, got);
    digest.size += got;
  }
  ::CloseHandle(file);
  digest.sha = hash.Finish();
  out = digest;
  return kErrorSuccess;
}

}  // namespace platform
