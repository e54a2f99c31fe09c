#pragma once
// One update run: opens the paper index of a paper folder, applies paper
// definitions one at a time to their maker files, keeps the index in step with
// every maker file it saved, and writes the index back at the end. Every
// error goes to the error reporter (QMPLERR.LOG); any report makes the run
// fail. A maker file is written once per stay as the current file.
//
// Each file is replaced whole (never rewritten in place), and the run keeps a
// record of the maker files it may have replaced until the index that lists
// them is committed (run_record.h). A run that starts after one that was
// killed first removes that run's leftovers and merges the maker files it
// may have replaced into the index, then goes on as usual.
//
// Every file the run replaces is kept in the paper folder's history first
// (run_history.h); once the index is committed the run's entry is sealed,
// and then the run record goes.
//
// Flushes are shared: the record is written once, before the first save,
// naming the maker files the index lists besides the one saved (a file it
// does not name is added before that file is saved); maker files are flushed
// one by one but their folder only once, by the index commit, which replaces
// a file in the same folder. Until that commit the record names every
// replaced file, so a name not yet on disk loses nothing.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "paperfiles/maker_file.h"
#include "paperfiles/paper_index.h"
#include "update/error_codes.h"
#include "update/error_reporter.h"
#include "update/history_limits.h"
#include "update/history_manifest.h"
#include "update/run_history.h"
#include "update/run_record_state.h"
#include "update/update_result.h"

namespace update {

inline constexpr char kPaperIndexName[] = "QMPLHEAD.QPL";

class CPaperUpdater {
 public:
  // sink, when given, gets every report of the run as the log gets it, and
  // hears of every attachment or preview file that could not be copied.
  // The run keeps what it replaces in the paper folder's history within
  // limits (run_history.h).
  explicit CPaperUpdater(ErrorReportSink* sink = nullptr, HistoryLimits limits = HistoryLimitsFromEnvironment());
  // Runs Finish. While a failed allocation that no step answered is on its
  // way out (to the program's last boundary, which ends the program), it
  // does not: like a kill, the run leaves the paper folder as it stands, its
  // record naming what it may have replaced, and writes nothing more.
  ~CPaperUpdater();
  CPaperUpdater(const CPaperUpdater&) = delete;
  CPaperUpdater& operator=(const CPaperUpdater&) = delete;

  // What the run applies, for its history entry (before Begin).
  void DescribeRun(HistoryRun run) { history_.Describe(std::move(run)); }

  BeginResult Begin(const std::string& folder);
  // Subfolders of each definition's folder that hold its attachment and
  // preview files; an empty text is the definition's folder itself, an absent
  // one turns attachment copying off. kFailed when a copy fails (reported).
  UpdateResult SetSourceSubfolders(const std::optional<std::string>& subfolder1,
                          const std::optional<std::string>& subfolder2);
  // The maker file's answer (kAdded; kNotTaken: it already holds an equal or
  // newer paper of that name), or kAddFailed: not applied.
  paperfiles::CMakerFile::AddResult Apply(const std::string& definitionPath, const std::string& target);
  // Saves the current maker file, commits the index and frees everything.
  // kFailed when something was reported during the run.
  UpdateResult Finish();

 private:
  // Whether a maker file could be made current.
  enum class [[nodiscard]] MakerFileState { kUnusable = 0, kUsable = 1 };
  // Whether the current maker file's summary went into the index.
  enum class [[nodiscard]] CloseResult { kFailed = 0, kMerged = 1 };
  // Where a step is while it obtains memory it cannot go on without: the
  // code that a failed allocation there is logged with. Each step (Begin,
  // SetSourceSubfolders, Apply) catches a failed allocation at one place and
  // logs the code of the stage it is in. Between the stages there is none:
  // such a failure is not the step's to answer and goes on to the program's
  // last boundary (execute/memory_boundary.h).
  using MemoryStage = std::optional<ErrorCode>;

  // Makes the maker file of this name current; stage follows the allocations
  // that have codes of their own.
  MakerFileState OpenMakerFile(const std::string& fileName, MemoryStage& stage);
  // Saves the current maker file, re-reads it and merges its summary into
  // the index (failures reported). The file is closed either way.
  CloseResult CloseMakerFile();
  // After a killed run: merges the maker files it replaced into the index. A
  // record that cannot be read, or that names a file that cannot be, is
  // reported once and set aside (QPLRUN.BAD).
  void RecoverInterruptedRun();
  // Makes sure that the run record names the file before it is replaced:
  // false when the record cannot be written (the file is then not saved).
  bool RecordReplace(const std::string& fileName);
  // The first record of a run: the file to be saved, then the maker files the
  // index lists, as many as a record holds.
  std::vector<std::string> FirstRecordNames(const std::string& fileName) const;
  // Notes a paper's answer for the run's history.
  void NotePaper(paperfiles::CMakerFile::AddResult result, bool replacedInstalled, const std::string& fileName,
                 const std::string& body);
  // Reports the code and closes the just-opened maker file unsaved.
  MakerFileState DropNewMakerFile(ErrorCode code);
  // Drops the current maker file: saved when it opened, else only closed.
  void LeaveMakerFile();
  void Report(ErrorCode code, const std::optional<std::string>& filePath = std::nullopt);
  void Report(paperfiles::MakerFileCode code, const std::string& filePath);

  const int uncaughtAtStart_;  // failures already on their way out when the updater was made
  std::unique_ptr<paperfiles::CPaperIndex> index_;
  bool ready_ = false;  // Begin answered kReady and Finish has not run
  std::unique_ptr<paperfiles::CMakerFile> makerFile_;
  bool makerFileFailed_ = false;  // its open failed: kept only to refuse its papers
  ErrorReportSink* sink_ = nullptr;
  std::unique_ptr<CErrorReporter> reporter_;
  std::optional<std::string> folder_;
  std::optional<std::string> auxName1_;
  std::optional<std::string> auxName2_;
  std::optional<std::string> sourceSubfolder1_;
  std::optional<std::string> sourceSubfolder2_;
  RunRecordState record_;
  RunHistory history_;
  std::vector<HistoryPaper> unsavedPapers_;  // added to the current maker file, not saved yet
  bool auxNameRefusalReported_ = false;      // a refused auxiliary folder name is reported once a run
};

// Whether the path ends in "qps", in any case.
bool HasDefinitionSuffix(const std::string& path);

}  // namespace update
