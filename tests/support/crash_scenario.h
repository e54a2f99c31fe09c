#pragma once
// The run that the crash tests kill at every step: a paper folder with two
// maker files of a given number of papers, a small third one that the run
// never touches, and an index that lists them all, and a package's
// definitions that add to the two files, replace one paper with a newer
// revision, start a new maker file and come back to the first file (a second
// save of it). The folder lives at a path of the caller's choice, so
// that a child process can run the same scenario on it.
#include <map>
#include <optional>
#include <set>
#include <string>

#include "support/scoped_temp_path.h"
#include "update/update_result.h"
#include "support/test_folder.h"

namespace testsupport {

using Snapshot = std::map<std::string, Bytes>;  // relative path ("emf/a.emf") -> bytes

class CrashScenario {
 public:
  // root must exist; "Paper", "work" and "temp" are made in it. The temporary
  // folder is pointed at "temp" until the object goes.
  CrashScenario(std::string root, int papersPerFile);
  CrashScenario(const CrashScenario&) = delete;
  CrashScenario& operator=(const CrashScenario&) = delete;

  // Writes the paper folder and the definitions afresh: false on failure.
  bool Prepare();
  // The whole run, as the execute command drives the updater: its answer
  // (kFailed when Begin stopped it).
  update::UpdateResult Run();

  // The paper files: everything below the paper folder but its history.
  Snapshot PaperFolder() const;
  // What lies in the temporary folder, but the history that the private
  // journal folder holds for a paper folder that refuses new files.
  std::vector<std::string> TempFiles() const;
  // Every maker file and the index are whole, and the old maker files still
  // hold every paper they held: empty, or what is wrong.
  std::string CheckNothingLost() const;

  const std::string& Root() const { return root_; }

 private:
  std::string root_;
  std::string paper_;
  std::string work_;
  std::string temp_;
  ScopedTempPath tempPath_;
  int papersPerFile_;
};

}  // namespace testsupport
