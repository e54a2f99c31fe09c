#include <vector>

#include "platform/file.h"
#include "platform/filesystem.h"

namespace platform {

Status CopyFile(const std::string& from, const std::string& to, CopyFlush flush) {
  File source;
  if (Status opened = source.Open(from, OpenMode::kRead, ShareMode::kDenyWrite); !opened) return opened;
  File target;
  if (Status opened = target.Open(to, OpenMode::kCreate, ShareMode::kExclusive); !opened) return opened;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const Expected<size_t> n = source.Read(buffer.data(), buffer.size());
    if (!n) return n;
    if (*n == 0) break;
    if (Status written = target.Write(buffer.data(), *n); !written) return written;
  }
  if (flush == CopyFlush::kFlush) {
    if (Status flushed = target.Flush(); !flushed) return flushed;
  }
  if (Status closed = target.Close(); !closed) return closed;
  return source.Close();
}

}  // namespace platform
