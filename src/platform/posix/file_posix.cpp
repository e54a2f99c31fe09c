// The file class on Linux. Share modes become flock locks taken without
// waiting (per open file, so two opens in one process conflict too): an
// exclusive open takes LOCK_EX, any other open LOCK_SH. A file whose
// read-only attribute is set cannot be opened for writing, even by root.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fault_points.h"
#include "platform/file.h"
#include "platform/posix/native_path.h"
#include "platform/win_constants.h"

namespace platform {
namespace {

FileError ErrnoError(const std::string& path) { return FileError(posix::ErrnoToWin32(errno), path); }

int Fd(intptr_t handle) { return static_cast<int>(handle); }

bool FolderExists(const std::string& native) {
  const size_t slash = native.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

Status File::Open(const std::string& path, OpenMode mode, ShareMode share) {
  Abort();
  const bool writes = mode != OpenMode::kRead;
  if (writes && mode != OpenMode::kReadWrite) ChangePoint(path);
  if (const uint32_t error = InjectedFault(FileOp::kOpen, path)) return FileError(error, path);
  bool listed = true;
  const std::string native = posix::ToNativePath(path, listed);
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::kRead: flags |= O_RDONLY; break;
    case OpenMode::kReadWrite: flags |= O_RDWR; break;
    case OpenMode::kOpenOrCreate:
    case OpenMode::kCreate: flags |= O_RDWR | O_CREAT; break;
    case OpenMode::kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
    case OpenMode::kWorkFile: flags |= O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK; break;
  }
  // A name the folder does not list is created without a look first; should
  // it be there after all, it is opened as it is.
  const bool creates = (flags & O_CREAT) != 0;
  const bool expectNew = creates && !listed && (flags & O_EXCL) == 0;
  int fd = ::open(native.c_str(), flags | (expectNew ? O_EXCL : 0), 0644);
  bool created = fd >= 0 && creates && (expectNew || (flags & O_EXCL) != 0);
  if (fd < 0 && expectNew && errno == EEXIST) fd = ::open(native.c_str(), flags, 0644);
  if (fd < 0) {
    if (mode == OpenMode::kWorkFile && errno == ELOOP) return FileError(kErrorAccessDenied, path);
    // Windows tells a missing file (2) from a missing folder (3).
    if (errno == ENOENT) return FileError(FolderExists(native) ? kErrorFileNotFound : kErrorPathNotFound, path);
    if (errno == EEXIST) return FileError(kErrorFileExists, path);  // as CREATE_NEW answers
    return ErrnoError(path);
  }
  // Refused before the lock and the truncation: opening alone changes
  // nothing. A file that was there and is read-only is not written, even by
  // root.
  struct stat st;
  const bool refused = fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ||
                       (writes && !created && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) ||
                       (mode == OpenMode::kWorkFile && (!S_ISREG(st.st_mode) || st.st_uid != geteuid()));
  if (refused) {
    ::close(fd);
    return FileError(kErrorAccessDenied, path);
  }
  if (flock(fd, (share == ShareMode::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    ::close(fd);
    return FileError(kErrorSharingViolation, path);
  }
  // The descriptor is this object's from here on, so that it is closed (and
  // its lock let go) even when memory runs out below.
  handle_ = fd;
  path_ = path;
  if (created) posix::NoteNameAdded(native);
  // Truncate only once the lock is ours: a refused open must not harm the
  // file. A file made by this open is empty already.
  if (mode == OpenMode::kCreate && !created && ftruncate(fd, 0) != 0) {
    const FileError error = ErrnoError(path);
    Abort();
    return error;
  }
  return {};
}

Expected<size_t> File::Read(void* buffer, size_t count) {
  if (!IsOpen()) return FileError(kErrorInvalidHandle, path_);
  if (const uint32_t error = InjectedFault(FileOp::kRead, path_)) return FileError(error, path_);
  size_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < count) {
    const ssize_t n = ::read(Fd(handle_), out + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FileError(kErrorReadFault, path_);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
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
    const ssize_t n = ::write(Fd(handle_), in + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // A file opened for reading only: Windows answers access denied.
      if (errno == EBADF) return FileError(kErrorAccessDenied, path_);
      return ErrnoError(path_);
    }
    done += static_cast<size_t>(n);
  }
  return {};
}

Expected<uint64_t> File::Seek(uint64_t position) {
  if (!IsOpen()) return FileError(kErrorInvalidHandle, path_);
  if (const uint32_t error = InjectedFault(FileOp::kSeek, path_)) return FileError(error, path_);
  const off_t at = lseek(Fd(handle_), static_cast<off_t>(position), SEEK_SET);
  if (at < 0) return FileError(kErrorNegativeSeek, path_);
  return static_cast<uint64_t>(at);
}

Expected<uint64_t> File::SeekToEnd() {
  if (!IsOpen()) return FileError(kErrorInvalidHandle, path_);
  if (const uint32_t error = InjectedFault(FileOp::kSeek, path_)) return FileError(error, path_);
  const off_t at = lseek(Fd(handle_), 0, SEEK_END);
  if (at < 0) return ErrnoError(path_);
  return static_cast<uint64_t>(at);
}

Expected<uint64_t> File::Position() {
  if (!IsOpen()) return FileError(kErrorInvalidHandle, path_);
  const off_t at = lseek(Fd(handle_), 0, SEEK_CUR);
  if (at < 0) return ErrnoError(path_);
  return static_cast<uint64_t>(at);
}

Expected<uint64_t> File::Length() {
  if (!IsOpen()) return FileError(kErrorInvalidHandle, path_);
  struct stat st;
  if (fstat(Fd(handle_), &st) != 0) return ErrnoError(path_);
  return static_cast<uint64_t>(st.st_size);
}

Status File::SetLength(uint64_t length) {
  if (!IsOpen()) return FileError(kErrorInvalidHandle, path_);
  ChangePoint(path_);
  if (const uint32_t error = InjectedFault(FileOp::kSetLength, path_)) return FileError(error, path_);
  if (ftruncate(Fd(handle_), static_cast<off_t>(length)) != 0) return ErrnoError(path_);
  return {};
}

Status File::Flush() {
  if (!IsOpen()) return FileError(kErrorInvalidHandle, path_);
  ChangePoint(path_);
  if (const uint32_t error = InjectedFault(FileOp::kFlush, path_)) return FileError(error, path_);
  if (fsync(Fd(handle_)) != 0) return ErrnoError(path_);
  FileFlushed(handle_);
  return {};
}

Status File::Close() {
  if (!IsOpen()) return {};
  const int fd = Fd(handle_);
  handle_ = kNoHandle;
  const uint32_t injected = InjectedFault(FileOp::kClose, path_);
  const int rc = ::close(fd);  // closing also releases the lock
  if (injected) return FileError(injected, path_);
  if (rc != 0) return ErrnoError(path_);
  return {};
}

void File::Abort() {
  if (!IsOpen()) return;
  ::close(Fd(handle_));
  handle_ = kNoHandle;
}

}  // namespace platform
