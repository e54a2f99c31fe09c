#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"

namespace platform {

Status DeleteFilesInFolder(const std::string& folder) {
  for (const FindEntry& entry : FindFiles(folder + "*.*")) {
    // Links are left alone along with folders: only files seen to lie in the
    // folder itself are deleted.
    if (entry.attributes & (kAttrDirectory | kAttrReparsePoint)) continue;
    if (Status deleted = DeleteFile(folder + entry.name); !deleted) return deleted;
  }
  return {};
}

}  // namespace platform
