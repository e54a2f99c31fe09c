// The file class on Windows: CreateFileA with the system's share modes, so
// the operating system itself refuses a second exclusive opener.
#include "platform/win32/windows_api.h"

#include <algorithm>
#include <limits>

#include "platform/fault_points.h"
#include "platform/file.h"
#include "platform/win_constants.h"

namespace platform {
namespace {

FileError LastError(const std::string& path) { return FileError(::GetLastError(), path); }

HANDLE Native(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

DWORD ShareFlags(ShareMode share) {
  switch (share) {
    case ShareMode::kExclusive: return 0;
    case ShareMode::kDenyWrite: return FILE_SHARE_READ;
    case ShareMode::kDenyNone: return FILE_SHARE_READ | FILE_SHARE_WRITE;
  }
  return 0;
}

DWORD Disposition(OpenMode mode) {
  switch (mode) {
    case OpenMode::kRead:
    case OpenMode::kReadWrite: return OPEN_EXISTING;
    case OpenMode::kOpenOrCreate:
    case OpenMode::kWorkFile: return OPEN_ALWAYS;
    case OpenMode::kCreate: return CREATE_ALWAYS;
    case OpenMode::kCreateNew: return CREATE_NEW;
  }
  return OPEN_EXISTING;
}

// Moves the file pointer; answers the new position.
Expected<uint64_t> MovePointer(HANDLE handle, int64_t distance, DWORD method, const std::string& path) {
  LARGE_INTEGER move;
  move.QuadPart = distance;
  LARGE_INTEGER at;
  if (!::SetFilePointerEx(handle, move, &at, method)) return LastError(path);
  return static_cast<uint64_t>(at.QuadPart);
}

}  // namespace

Status File::Open(const std::string& path, OpenMode mode, ShareMode share) {
  Abort();
  if (mode != OpenMode::kRead && mode != OpenMode::kReadWrite) ChangePoint(path);
  if (const uint32_t error = InjectedFault(FileOp::kOpen, path)) return FileError(error, path);
  const DWORD access = mode == OpenMode::kRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  // Windows refuses to write a read-only file; Wine running as root does not,
  // so the attribute is checked here as well.
  if (mode != OpenMode::kRead) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      return FileError(kErrorAccessDenied, path);
  }
  // A work file is opened as the link itself, if it is one, and refused.
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | (mode == OpenMode::kWorkFile ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  HANDLE handle = ::CreateFileA(path.c_str(), access, ShareFlags(share), nullptr, Disposition(mode), flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError(path);
  if (mode == OpenMode::kWorkFile) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
      ::CloseHandle(handle);
      return FileError(kErrorAccessDenied, path);
    }
  }
  handle_ = reinterpret_cast<intptr_t>(handle);
  path_ = path;
  return {};
}

Expected<size_t> File::Read(void* buffer, size_t count) {
  if (!IsOpen()) return FileError(kErrorInvalidHandle, path_);
  if (const uint32_t error = InjectedFault(FileOp::kRead, path_)) return FileError(error, path_);
  size_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < count) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, 0x40000000));
    DWORD got = 0;
    if (!::ReadFile(Native(handle_), out + done, chunk, &got, nullptr)) return LastError(path_);
    if (got == 0) break;  // end of file
    done += got;
  }
  return done;
}

Status File::Write(const void* buffer, size_t count) {
  if (!IsOpen()) return FileError(kErrorInvalidHandle, path_);
  ChangePoint(path_);
  if (const uint32_t error = InjectedFault(FileOp::kWrite, path_)) return FileError(error, path_);
  size_t done = 0;
  const auto* in = static_cast<const char*>(buffer);
  while (done < count) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, 0x40000000));
    DWORD put = 0;
    if (!::WriteFile(Native(handle_), in + done, chunk, &put, nullptr)) return LastError(path_);
    if (put == 0) return FileError(kErrorDiskFull, path_);
    done += put;
  }
  return {};
}

Expected<uint64_t> File::Seek(uint64_t position) {
  if (!IsOpen()) return FileError(kErrorInvalidHandle, path_);
  if (const uint32_t error = InjectedFault(FileOp::kSeek, path_)) return FileError(error, path_);
  if (position > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return FileError(kErrorNegativeSeek, path_);
  return MovePointer(Native(handle_), static_cast<int64_t>(position), FILE_BEGIN, path_);
}

Expected<uint64_t> File::SeekToEnd() {
  if (!IsOpen()) return FileError(kErrorInvalidHandle, path_);
  if (const uint32_t error = InjectedFault(FileOp::kSeek, path_)) return FileError(error, path_);
  return MovePointer(Native(handle_), 0, FILE_END, path_);
}

Expected<uint64_t> File::Position() {
  if (!IsOpen()) return FileError(kErrorInvalidHandle, path_);
  return MovePointer(Native(handle_), 0, FILE_CURRENT, path_);
}

Expected<uint64_t> File::Length() {
  if (!IsOpen()) return FileError(kErrorInvalidHandle, path_);
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(Native(handle_), &size)) return LastError(path_);
  return static_cast<uint64_t>(size.QuadPart);
}

Status File::SetLength(uint64_t length) {
  if (!IsOpen()) return FileError(kErrorInvalidHandle, path_);
  ChangePoint(path_);
  if (const uint32_t error = InjectedFault(FileOp::kSetLength, path_)) return FileError(error, path_);
  if (length > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return FileError(kErrorInvalidParameter, path_);
  // SetEndOfFile cuts at the file pointer; the pointer is put back afterwards
  // so both backends leave it where it was.
  const Expected<uint64_t> position = Position();
  if (!position) return position;
  if (const Status moved = MovePointer(Native(handle_), static_cast<int64_t>(length), FILE_BEGIN, path_); !moved)
    return moved;
  if (!::SetEndOfFile(Native(handle_))) return LastError(path_);
  return MovePointer(Native(handle_), static_cast<int64_t>(*position), FILE_BEGIN, path_);
}

Status File::Flush() {
  if (!IsOpen()) return FileError(kErrorInvalidHandle, path_);
  ChangePoint(path_);
  if (const uint32_t error = InjectedFault(FileOp::kFlush, path_)) return FileError(error, path_);
  if (!::FlushFileBuffers(Native(handle_))) return LastError(path_);
  return {};
}

Status File::Close() {
  if (!IsOpen()) return {};
  HANDLE handle = Native(handle_);
  handle_ = kNoHandle;
  const uint32_t injected = InjectedFault(FileOp::kClose, path_);
  const BOOL closed = ::CloseHandle(handle);
  const DWORD error = ::GetLastError();
  if (injected) return FileError(injected, path_);
  if (!closed) return FileError(error, path_);
  return {};
}

void File::Abort() {
  if (!IsOpen()) return;
  ::CloseHandle(Native(handle_));
  handle_ = kNoHandle;
}

}  // namespace platform
