#pragma once
// One update run, as the main dialog's execute command and `qpm` both do it
// once their in-use checks have passed: extract the package's members, then
// apply every listed paper through one paper-updater run, telling an observer
// about the progress bar, each member's expansion and each row's result.
#include <cstdint>
#include <string>
#include <vector>

#include "package/package_result.h"
#include "package/paper_list_entry.h"
#include "paperfiles/maker_file.h"
#include "update/error_report.h"
#include "update/update_result.h"

namespace package {
class CPaperPackage;
}

namespace execute {

// The updater's answer for one paper.
using PaperResult = paperfiles::CMakerFile::AddResult;

// What a run reports while it goes on. Every error the update logs reaches
// ErrorReported as well (the dialog shows none of them: its final message
// says that the log holds one).
class ExecuteObserver : public update::ErrorReportSink {
 public:
  ~ExecuteObserver() override = default;
  // A new position of the progress bar (0 to 100).
  virtual void ProgressChanged(int position) = 0;
  // The bar stands at its first position: the run's own state shows now
  // (the dialog's "実行中..." and disabled buttons), before anything is
  // extracted.
  virtual void RunStarted() {}
  // The updater's answer for a row.
  virtual void RowResult(int row, PaperResult result) = 0;
  // A row's paper is about to be applied (rows count the listed entries
  // from 0; RowResult follows for the same row).
  virtual void PaperStarting(int row) { (void)row; }
  // Around the update proper, from Begin to Finish (the dialog shows the
  // wait cursor meanwhile).
  virtual void UpdateStarting() {}
  virtual void UpdateEnded() {}
  // A package member being extracted has expanded to bytesSoFar, told after
  // every block of up to 8,192 bytes (the dialog pumps its window messages
  // here, so that it keeps answering).
  virtual void MemberExpanding(uint64_t bytesSoFar) { (void)bytesSoFar; }
  // Every member has been extracted, or has failed: what became of each, in
  // the package's item order (before the update starts).
  virtual void MembersExtracted(const package::ExtractionResult& extraction) { (void)extraction; }
  void ErrorReported(const update::ErrorReport& report) override { (void)report; }
};

// The paper updater's operations as a run uses them (CPaperUpdater's
// Begin / SetSourceSubfolders / Apply / Finish, with its answers).
class UpdateSteps {
 public:
  virtual ~UpdateSteps() = default;
  virtual update::BeginResult Begin(const std::string& paperFolder) = 0;
  virtual update::UpdateResult SetSourceSubfolders(const std::string& first, const std::string& second) = 0;
  virtual PaperResult Apply(const std::string& definitionPath, const std::string& targetFileName) = 0;
  virtual update::UpdateResult Finish() = 0;
};

// The update half of a run. extracted[i] tells whether entries[i] points at
// an extracted definition; a listed entry that does not gets kAddFailed
// without reaching the updater. Returns the updater's final answer, kFailed
// when Begin stopped the run.
update::UpdateResult RunUpdate(UpdateSteps& updater, const package::PaperList& entries, const std::vector<bool>& extracted,
              const std::string& paperFolder, double progressStep, ExecuteObserver& observer);

// The whole run with the given updater: progress 1, RunStarted, extraction
// of every member (each telling MemberExpanding as it goes), progress 10,
// then RunUpdate for the entries that the extraction pointed at their
// definitions. Any other entry's member path is a bare name from the
// package; opening it would open a file of that name in the process's
// current folder, so it never reaches the updater.
update::UpdateResult RunExecuteSequence(package::CPaperPackage& package, package::PaperList& entries,
                                        const std::string& paperFolder, UpdateSteps& updater,
                                        ExecuteObserver& observer);

// The whole run with a fresh paper updater, whose reports go to the observer.
update::UpdateResult RunExecuteSequence(package::CPaperPackage& package, package::PaperList& entries,
                       const std::string& paperFolder, ExecuteObserver& observer);

}  // namespace execute
