#include <vector>

#include "platform/file.h"
#include "platform/filesystem.h"

namespace platform {

uint32_t CopyFile(const std::string& from, const std::string& to, CopyFlush flush) {
  try {
    File source;
    source.Open(from, OpenMode::kRead, ShareMode::kDenyWrite);
    File target;
    target.Open(to, OpenMode::kCreate, ShareMode::kExclusive);
    std::vector<char> buffer(64 * 1024);
    for (;;) {
      const size_t n = source.Read(buffer.data(), buffer.size());
      if (n == 0) break;
      target.Write(buffer.data(), n);
    }
    if (flush == CopyFlush::kFlush) target.Flush();
    target.Close();
    source.Close();
    return 0;
  } catch (const FileError& error) {
    return error.Code();
  }
}

}  // namespace platform
