#include "env/file_helpers.h"

#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"
#include "text/sjis.h"

namespace env {

std::optional<std::string> JoinPath(const std::string& folder, const std::string& name) {
  std::string joined = text::JoinFolderAndName(folder, name, {.slashEndsFolder = true, .emptyFolderGivesName = false});
  if (joined.size() + 1 > platform::kMaxPath) return std::nullopt;
  return joined;
}

int IsPlainFile(const std::string& path) {
  // A search for a path without wildcards finds the entry itself.
  for (const platform::FindEntry& entry : platform::FindFiles(path))
    return (entry.attributes & platform::kAttrDirectory) == 0 ? 1 : 0;
  return 0;
}

int IsFileLocked(const std::string& folder, const std::string& name) {
  const std::optional<std::string> path = JoinPath(folder, name);
  if (!path || !platform::GetFileAttributes(*path)) return 0;
  platform::File file;
  return file.Open(*path, platform::OpenMode::kReadWrite, platform::ShareMode::kExclusive) ? 0 : 2;
}

}  // namespace env
