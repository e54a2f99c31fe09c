#include "paperfiles/file_stamp.h"

#include "platform/filesystem.h"

namespace paperfiles {

std::optional<FileStamp> ReadFileStamp(const std::string& path) {
  const platform::Expected<platform::FileTimes> times = platform::GetFileTimes(path);
  if (!times) return std::nullopt;
  return FileStamp{times->lastWrite, times->creation};
}

}  // namespace paperfiles
