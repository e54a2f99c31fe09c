#pragma once
// Taking runs back: the newest run of a paper folder's history, or every run
// back to and including a given entry, newest first. Every file the runs
// changed gets its old bytes back from the entries and every file they made
// goes, but only where each file is still exactly as the runs left it (its
// SHA-256 as the manifest gives it after the run), and only where every
// kept file still has the bytes its manifest gives. Otherwise nothing is
// changed, and the answer names the file. The error log is never kept and
// never put back: it tells what the last run met.
//
// An undo is all or nothing, and crash-safe like a run. It holds the index
// while it works, so that no run starts meanwhile. It first writes every
// file's old bytes into a replacement beside it, flushed (a full disk stops
// it there, and the replacements go); then it records which entries it
// takes back (UNDOING in the history folder, flushed), puts the
// replacements in place, deletes what the runs made, flushes the folders,
// removes the entries and, last, its record. An undo that a cut stopped is
// finished by the next start (FinishInterruptedUndo: a run, a repair, an
// undo), which puts back what is still as the runs left it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace update {

inline constexpr char kUndoRecordName[] = "UNDOING";

struct UndoStep {
  enum class Action { kRestore, kDelete };
  std::string path;  // below the paper folder, "emf\a.emf"
  Action action = Action::kRestore;
};

struct UndoOutcome {
  enum class Result {
    kUndone,           // done (a dry run: would be done)
    kNothingToUndo,    // the history holds no entry
    kNoSuchEntry,      // the entry asked for is not there
    kChangedSince,     // a file is no longer as the run left it (file)
    kDamagedHistory,   // a manifest or a kept file is damaged (file, when one)
    kUnreadable,       // the history folder or a paper file cannot be read (file)
    kInterruptedRun,   // a run stopped and was not finished yet
    kInterruptedUndo,  // a dry run found an undo that a cut stopped
    kIndexBusy,        // the index is held by another program
    kWriteFailed,      // a file could not be written (file): nothing changed, unless half (below)
  };
  Result result = Result::kNothingToUndo;
  std::vector<uint32_t> entries;  // taken back, newest first
  std::vector<UndoStep> steps;    // in path order
  std::string file;               // the file the answer names (below the paper folder, or the history's)
  std::string detail;             // what was wrong with it
  bool halfDone = false;          // kWriteFailed after the first change: the next start finishes it
};

// Takes back the newest entry, or every entry from the newest down to
// `to`. A dry run checks and plans the same and writes nothing.
UndoOutcome UndoRuns(const std::string& paperFolder, std::optional<uint32_t> to, bool dryRun);

// Whether an undo that a cut stopped waits to be finished.
bool UndoWasInterrupted(const std::string& paperFolder);
// Finishes such an undo: every file still as the runs left it gets its old
// bytes back, the others stay as they are (their entries then stay too).
void FinishInterruptedUndo(const std::string& paperFolder);

}  // namespace update
