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
  const platform::Expected<std::string> root = platform::CreatePrivateTempFolder("qpm-dry-run-");
  if (!root) {
    PrintError("cannot create a folder in " + platform::GetTempPath() + " (error " + std::to_string(root.Code()) + ")");
    return false;
  }
  root_ = *root;
  path_ = root_ + "\\Paper";
  const std::optional<uint32_t> attributes = platform::GetFileAttributes(paperFolder);
  if (!attributes || (*attributes & platform::kAttrDirectory) == 0) return true;
  if (const platform::Status made = platform::CreateDirectory(path_); !made) {
    PrintError("cannot create " + path_ + " (error " + std::to_string(made.Code()) + ")");
    return false;
  }
  return CopyFolderTree(paperFolder, path_);
}

}  // namespace qpm
