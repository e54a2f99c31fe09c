// The hashing thread's reads on Linux: plain descriptors, no lock (the file
// class's locks stand only in the way of its own opens).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_hasher_backend.h"
#include "platform/posix/native_path.h"

namespace platform {

std::string HashJobPath(const std::string& path) { return posix::ToNativePath(path); }

SystemError HashNativeFile(const std::string& native, uint8_t* buffer, size_t size, FileDigest& out) noexcept {
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return posix::ErrnoToWin32(errno);
  Sha256 hash;
  FileDigest digest;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got < 0) {
      if (errno == EINTR) continue;
      const SystemError error = posix::ErrnoToWin32(errno);
      ::close(fd);
      return error;
    }
    if (got == 0) break;
    hash.Update(buffer, static_cast<size_t>(got));
    digest.size += static_cast<uint64_t>(got);
  }
  ::close(fd);
  digest.sha = hash.Finish();
  out = digest;
  return kErrorSuccess;
}

}  // namespace platform
