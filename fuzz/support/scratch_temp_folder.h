#pragma once
// A folder of the fuzz target's own, made in the temporary folder and put in
// its place for the code under test, so that the work files that code makes
// land where the target can see them, and are found again if any is left.
// Removed (when empty) at exit.
#include <string>

#include "platform/filesystem.h"

namespace fuzzsupport {

class ScratchTempFolder {
 public:
  ScratchTempFolder() {
    if (platform::GetTempFileName(platform::GetTempPath(), "qpf", 0, path_) != 0) __builtin_trap();
    (void)platform::DeleteFile(path_);
    if (platform::CreateDirectory(path_) != 0) __builtin_trap();
    path_ += '\\';
    platform::SetTempPathForTesting(path_);
  }
  ~ScratchTempFolder() {
    platform::SetTempPathForTesting("");
    (void)platform::RemoveDirectory(path_);
  }
  ScratchTempFolder(const ScratchTempFolder&) = delete;
  ScratchTempFolder& operator=(const ScratchTempFolder&) = delete;

  bool Empty() const { return platform::FindFiles(path_ + "*.*").empty(); }

 private:
  std::string path_;
};

}  // namespace fuzzsupport
