// Work files on Linux: made, stamped and deleted through the handle that
// writes and reads them, so that no path of this process's own files is
// looked at again.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/fault_points.h"
#include "platform/file.h"
#include "platform/posix/native_path.h"
#include "platform/posix/time_conversion.h"
#include "platform/temp_file_name.h"
#include "platform/win_constants.h"

namespace platform {

unsigned TempNameStart() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<unsigned>(now.tv_sec * 1000 + now.tv_nsec / 1'000'000) & 0xFFFFu;
}

Expected<std::string> File::CreateTemp(const std::string& folder, const std::string& prefix) {
  Abort();
  std::string made;
  const SystemError error = CreateFreeTempName(
      folder, prefix,
      [this](const std::string& candidate) -> SystemError {
        const std::string native = posix::ToNativePath(candidate);
        const int fd = ::open(native.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
          if (errno == EEXIST) return kErrorFileExists;
          return errno == ENOENT || errno == ENOTDIR ? kErrorDirectory : posix::ErrnoToWin32(errno);
        }
        // A new name of our own: no other opener can hold it yet. The
        // descriptor is this object's before anything more can fail.
        (void)flock(fd, LOCK_EX | LOCK_NB);
        handle_ = fd;
        posix::NoteNameAdded(native);
        return kErrorSuccess;
      },
      made);
  if (error != kErrorSuccess) return FileError(error, TempNameBase(folder));
  path_ = made;
  return made;
}

Expected<FileTimes> File::Times() {
  if (!IsOpen()) return FileError(kErrorInvalidHandle, path_);
  struct statx sx;
  if (statx(static_cast<int>(handle_), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return FileError(posix::ErrnoToWin32(errno), path_);
  return posix::ToFileTimes(sx);
}

Status File::SetTimes(const FileTimes& times) {
  if (!IsOpen()) return FileError(kErrorInvalidHandle, path_);
  ChangePoint(path_);
  if (const uint32_t error = InjectedFault(FileOp::kSetTimes, path_)) return FileError(error, path_);
  const timespec both[2] = {posix::ToTimespec(times.lastAccess), posix::ToTimespec(times.lastWrite)};
  if (futimens(static_cast<int>(handle_), both) != 0) return FileError(posix::ErrnoToWin32(errno), path_);
  return {};
}

bool File::CloseAndDelete() {
  if (!IsOpen()) return false;
  const std::string path = path_;
  // Closed first: the last close of an unlinked file waits for the file
  // system to free it.
  Abort();
  ChangePoint(path);
  if (InjectedFault(FileOp::kDelete, path) != kErrorSuccess) return false;
  const std::string native = posix::ToNativePath(path);
  if (unlink(native.c_str()) != 0) return false;
  posix::NoteNameRemoved(native);
  return true;
}

}  // namespace platform
