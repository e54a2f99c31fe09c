#pragma once
// Whether a paper folder's index matches its maker files. Every maker file
// the index lists is summarised as the update engine does it after a save and
// compared with its file entry; maker files the index does not list, and a
// run that was killed and not yet recovered (its run record is still there),
// are found too. Every file is only read, so a paper folder that may not be
// written can be checked.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "paperfiles/index_records.h"
#include "paperfiles/maker_file_code.h"

namespace update {

// A paper on which the index and its maker file disagree.
struct PaperMismatch {
  size_t record = 0;  // its place in both lists
  paperfiles::CPaperEntry indexed;
  paperfiles::CPaperEntry actual;
};

// One maker file, as the index lists it or as it lies in the folder.
struct CheckedFile {
  enum class State {
    kCompared,    // summarised and compared with its file entry
    kMissing,     // listed by the index, not on disk
    kUnreadable,  // listed, but its summary failed (summaryCode)
    kNotIndexed,  // in the folder, not listed by the index
  };
  std::string name;
  std::optional<std::string> maker;  // the maker entry that lists it
  State state = State::kCompared;
  // The summary's code, when unreadable.
  paperfiles::MakerFileCode summaryCode = paperfiles::MakerFileCode::kOk;
  // When compared: the papers each side holds, and the papers both hold that
  // differ, in record order.
  size_t indexedPapers = 0;
  size_t actualPapers = 0;
  std::vector<PaperMismatch> mismatches;

  bool Matches() const {
    return state == State::kCompared && indexedPapers == actualPapers && mismatches.empty();
  }
};

struct FolderCheck {
  enum class Index { kRead, kMissing, kUnreadable };
  Index index = Index::kRead;
  std::string indexPath;
  // When the index was read: the files it lists in its order, then the maker
  // files it does not list in the folder's order.
  std::vector<CheckedFile> files;
  // The maker files an interrupted run replaced, when one has not been
  // recovered yet.
  std::optional<std::vector<std::string>> interruptedRun;
};

FolderCheck CheckPaperFolder(const std::string& folder);

}  // namespace update
