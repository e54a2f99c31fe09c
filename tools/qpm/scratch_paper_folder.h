#pragma once
// A private copy of a paper folder, for a dry run: the engine runs on the
// copy exactly as it would on the original, and the original is never
// opened for writing. The copy lives in a new folder of the user's own in
// the temporary folder and is removed with this object.
//
// The copy refuses what the original refuses, so that the run on it gives
// the answers the real run will give: a folder or file this user may not
// write is made so in the copy (platform/write_access.h), and a file that
// another program holds is held in the copy the same way, by this process,
// for as long as the copy lives (one that it holds whole, and that cannot be
// read, is an empty stand-in that the run cannot open either).
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "command_error.h"
#include "folder_changes.h"
#include "platform/file.h"

namespace qpm {

class ScratchPaperFolder {
 public:
  ScratchPaperFolder() = default;
  ~ScratchPaperFolder();
  ScratchPaperFolder(const ScratchPaperFolder&) = delete;
  ScratchPaperFolder& operator=(const ScratchPaperFolder&) = delete;

  // Copies everything below paperFolder, left-overs of an interrupted run
  // included. A missing paper folder stays missing in the copy. The error
  // (code dry_run_copy) when the copy could not be made.
  std::optional<CommandError> CopyFrom(const std::string& paperFolder);
  // The copy's paper folder.
  const std::string& Path() const { return path_; }
  // What the run did to the copy: its files against the original's. The
  // copy's holds end here.
  std::vector<FolderChange> Changes();

 private:
  std::optional<CommandError> CopyFile(const std::string& relativePath);
  void MirrorRefusals();

  std::string original_;
  std::string root_;
  std::string path_;
  std::vector<platform::File> holds_;
  std::set<std::string> standIns_;  // files copied as empty stand-ins
};

}  // namespace qpm
