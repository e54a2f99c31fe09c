#pragma once
// One update run, as the main dialog's execute command and `qpm` both do it
// once their in-use checks have passed: extract the package's members, then
// apply every listed paper through one paper-updater run, telling an observer
// about the progress bar and each row's result.
#include <string>
#include <vector>

#include "package/paper_list_entry.h"

namespace package {
class CPaperPackage;
}

namespace execute {

// What a run reports while it goes on.
class ExecuteObserver {
 public:
  virtual ~ExecuteObserver() = default;
  // A new position of the progress bar (0 to 100).
  virtual void ProgressChanged(int position) = 0;
  // The bar stands at its first position: the run's own state shows now
  // (the dialog's "実行中..." and disabled buttons), before anything is
  // extracted.
  virtual void RunStarted() {}
  // The updater's answer for a row: 2 added, 1 not taken, 0 not applied.
  virtual void RowResult(int row, int result) = 0;
  // A row's paper is about to be applied (rows count the listed entries
  // from 0; RowResult follows for the same row).
  virtual void PaperStarting(int row) { (void)row; }
  // Around the update proper, from Begin to Finish (the dialog shows the
  // wait cursor meanwhile).
  virtual void UpdateStarting() {}
  virtual void UpdateEnded() {}
};

// The paper updater's operations as a run uses them (CPaperUpdater's
// Begin / SetSourceSubfolders / Apply / Finish, with its answers).
class UpdateSteps {
 public:
  virtual ~UpdateSteps() = default;
  virtual int Begin(const std::string& paperFolder) = 0;
  virtual int SetSourceSubfolders(const std::string& first, const std::string& second) = 0;
  virtual int Apply(const std::string& definitionPath, const std::string& targetFileName) = 0;
  virtual int Finish() = 0;
};

// The update half of a run. extracted[i] tells whether entries[i] points at
// an extracted definition; a listed entry that does not gets the result 0
// without reaching the updater. Returns the updater's final answer (nonzero:
// success), 0 when Begin stopped the run.
int RunUpdate(UpdateSteps& updater, const package::PaperList& entries, const std::vector<bool>& extracted,
              const std::string& paperFolder, double progressStep, ExecuteObserver& observer);

// Which entries the extraction pointed at a file of the work folder: their
// member path changed from its stored bare name into a path below the work
// folder. Any other entry's member path is a bare name from the package;
// opening it would open a file of that name in the process's current folder.
std::vector<bool> FindExtractedEntries(const std::vector<std::string>& pathsBefore,
                                       const package::PaperList& entries, const std::string& workFolder);

// The whole run with the given updater: progress 1, RunStarted, extraction
// of every member, progress 10, then RunUpdate.
int RunExecuteSequence(package::CPaperPackage& package, package::PaperList& entries,
                       const std::string& paperFolder, UpdateSteps& updater, ExecuteObserver& observer);

// The whole run with a fresh paper updater.
int RunExecuteSequence(package::CPaperPackage& package, package::PaperList& entries,
                       const std::string& paperFolder, ExecuteObserver& observer);

}  // namespace execute
