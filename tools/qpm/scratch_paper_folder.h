#pragma once
// A private copy of a paper folder, for a dry run: the engine runs on the
// copy exactly as it would on the original, and the original is never
// opened for writing. The copy lives in a new folder of the user's own in
// the temporary folder and is removed with this object.
#include <string>

namespace qpm {

class ScratchPaperFolder {
 public:
  ScratchPaperFolder() = default;
  ~ScratchPaperFolder();
  ScratchPaperFolder(const ScratchPaperFolder&) = delete;
  ScratchPaperFolder& operator=(const ScratchPaperFolder&) = delete;

  // Copies everything below paperFolder, left-overs of an interrupted run
  // included. A missing paper folder stays missing in the copy. False, with
  // the reason on stderr, when the copy could not be made.
  bool CopyFrom(const std::string& paperFolder);
  // The copy's paper folder.
  const std::string& Path() const { return path_; }

 private:
  std::string root_;
  std::string path_;
};

}  // namespace qpm
