#pragma once
// Rebuilding the paper index "QMPLHEAD.QPL" of a paper folder from its maker
// files, for an index that is missing, damaged or out of step with them.
//
// Almost all of the index is derived: one file entry per maker file,
// summarised as a run summarises a file it saved, the makers and the
// categories from the papers. What only the old index knows is kept where
// it can still be read, even from a file cut short: the order of the makers
// and their files (a maker's first file gets its unassigned papers), the
// makers and categories it listed, the auxiliary folder names, and the
// entries of maker files that cannot be read now. Without an old index the
// files go in maker-table order, then by name, and the auxiliary folders are
// "emf" and "jpg".
//
// Like the start of a run, it first puts back what an interrupted rewrite
// tore, finishes an undo that a cut stopped and removes a killed run's
// leftovers, all while holding the index.
// The new index goes in place through the replace a run's commit uses. A
// killed run's record then goes too: every file it names is listed as it is
// now (it is set aside as QPLRUN.BAD when it names a file that cannot be
// read). Maker files are only read: never written, moved or deleted.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "paperfiles/maker_file_code.h"
#include "update/history_limits.h"

namespace update {

// One maker file of the folder, or of the old index.
struct RepairedFile {
  enum class State {
    kIndexed,  // read: listed as it is now
    kKept,     // cannot be read: listed as the old index listed it
    kLeftOut,  // cannot be read, and the old index did not list it
    kDropped,  // listed by the old index, not in the folder
  };
  std::string name;
  std::string maker;  // the maker it is listed under (kIndexed, kKept)
  State state = State::kIndexed;
  paperfiles::MakerFileCode code = paperfiles::MakerFileCode::kOk;  // why it cannot be read
  size_t papers = 0;  // the papers listed for it
};

struct IndexRepair {
  enum class Outcome {
    kWritten,         // the new index is in place
    kAlreadyMatched,  // the index on disk already was the new one: nothing written
    kNoMakerFiles,    // no maker file to list: nothing written
    kIndexBusy,       // the index is there but cannot be opened: nothing done
    kWriteFailed,     // the new index could not be written: the old one stays
  };
  enum class OldIndex { kReadWhole, kReadInPart, kMissing };
  enum class AuxSource { kGiven, kOldIndex, kDefault };

  Outcome outcome = Outcome::kIndexBusy;
  OldIndex oldIndex = OldIndex::kMissing;
  // In the new index's order, then the files left out and dropped.
  std::vector<RepairedFile> files;
  std::string auxName1;
  std::string auxName2;
  AuxSource auxSource = AuxSource::kDefault;
  // A killed run's record was found; it is gone (or set aside) once the
  // index is in place or already matched.
  bool interruptedRun = false;

  bool Succeeded() const { return outcome == Outcome::kWritten || outcome == Outcome::kAlreadyMatched; }
};

struct AuxFolderNames {
  std::string first;
  std::string second;
};

// auxNames, when given, replaces the names the old index or the default
// would give (plain names, or empty for the paper folder itself).
// The old index is kept in the paper folder's history first, as a run keeps
// what it replaces (run_history.h), within limits.
IndexRepair RepairIndex(const std::string& folder, const std::optional<AuxFolderNames>& auxNames = std::nullopt,
                        HistoryLimits limits = HistoryLimitsFromEnvironment());

}  // namespace update
