#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/native_path.h"
#include "platform/write_access.h"

namespace platform {
namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

Status ChangeWriteBits(const std::string& path, bool allow) {
  const std::string native = posix::ToNativePath(path);
  struct stat st;
  if (lstat(native.c_str(), &st) != 0) return FileError(posix::ErrnoToWin32(errno), path);
  const mode_t mode = allow ? (st.st_mode | S_IWUSR) : (st.st_mode & ~kWriteBits);
  if (chmod(native.c_str(), mode & 07777) != 0) return FileError(posix::ErrnoToWin32(errno), path);
  return {};
}

}  // namespace

bool MayWrite(const std::string& path) {
  const std::string native = posix::ToNativePath(path);
  struct stat st;
  if (stat(native.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) return access(native.c_str(), W_OK | X_OK) == 0;
  // The file class opens no file without a write bit for writing, not even
  // for root; access() answers for everything else (a read-only mount too).
  return (st.st_mode & kWriteBits) != 0 && access(native.c_str(), W_OK) == 0;
}

Status RefuseWrites(const std::string& path) { return ChangeWriteBits(path, false); }

Status AllowWrites(const std::string& path) { return ChangeWriteBits(path, true); }

}  // namespace platform
