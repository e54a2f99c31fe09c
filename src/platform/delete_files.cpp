#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"

namespace platform {

void DeleteFilesInFolder(const std::string& folder) {
  for (const FindEntry& entry : FindFiles(folder + "*.*")) {
    // Links are left alone along with folders: only files seen to lie in the
    // folder itself are deleted.
    if (entry.attributes & (kAttrDirectory | kAttrReparsePoint)) continue;
    const std::string path = folder + entry.name;
    if (const uint32_t error = DeleteFile(path)) throw FileError(error, path);
  }
}

}  // namespace platform
