#include "paperfiles/file_stamp.h"

#include "platform/filesystem.h"

namespace paperfiles {

std::optional<FileStamp> ReadFileStamp(const std::string& path) {
  platform::FileTimes times;
  if (platform::GetFileTimes(path, times) != platform::kErrorSuccess) return std::nullopt;
  return FileStamp{times.lastWrite, times.creation};
}

}  // namespace paperfiles
