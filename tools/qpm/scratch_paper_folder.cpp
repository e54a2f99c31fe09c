#include "scratch_paper_folder.h"

#include "console.h"
#include "folder_tree.h"
#include "platform/filesystem.h"
#include "platform/private_folder.h"
#include "platform/win_constants.h"

namespace qpm {

ScratchPaperFolder::~ScratchPaperFolder() {
  if (!root_.empty()) RemoveFolderTree(root_);
}

bool ScratchPaperFolder::CopyFrom(const std::string& paperFolder) {
  if (const uint32_t error = platform::CreatePrivateTempFolder("qpm-dry-run-", root_)) {
    PrintError("cannot create a folder in " + platform::GetTempPath() + " (error " + std::to_string(error) + ")");
    root_.clear();
    return false;
  }
  path_ = root_ + "\\Paper";
  const std::optional<uint32_t> attributes = platform::GetFileAttributes(paperFolder);
  if (!attributes || (*attributes & platform::kAttrDirectory) == 0) return true;
  if (const uint32_t error = platform::CreateDirectory(path_)) {
    PrintError("cannot create " + path_ + " (error " + std::to_string(error) + ")");
    return false;
  }
  return CopyFolderTree(paperFolder, path_);
}

}  // namespace qpm
