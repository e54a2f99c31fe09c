#pragma once
// The new content of a user file (a maker file, the index, the log) is
// written to a file of its own beside it, in the same folder, flushed, and
// only then put in the old file's place in one step. At every instant the
// name shows a complete file: the old one or the new one. A replacement that
// is not committed is deleted; one left by a killed process carries the
// suffix below and is removed by the next run.
//
// Where the folder refuses a new file but the target exists and may be
// written (an access rule that allows changing files, not adding them), the
// new content is written to a scratch file in the user's private journal
// folder instead and, at Replace, written over the target in place under a
// rollback journal (rewrite_journal.h).
//
// The user files themselves go through HeldUserFile (held_user_file.h),
// which holds one of these while it writes; the run record uses one
// directly.
#include <string>

#include "paperfiles/file_keeper.h"
#include "platform/expected.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"

namespace paperfiles {

inline constexpr char kReplacementSuffix[] = ".qphnew";

std::string ReplacementPathFor(const std::string& target);

class ReplacementFile {
 public:
  explicit ReplacementFile(std::string target);
  ~ReplacementFile();  // discards an uncommitted replacement
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates (or empties a left-over) replacement, held for exclusive access;
  // in the journal folder when the target's folder refuses it.
  platform::Status Create();
  bool IsOpen() const { return file_.IsOpen(); }
  platform::File& File() { return file_; }
  const std::string& Target() const { return target_; }
  // Told of the replace, before and after (nullptr: nobody).
  void SetKeeper(FileKeeper* keeper) { keeper_ = keeper; }

  // Flushes and closes the replacement.
  platform::Status Finish();
  // Puts the finished replacement in the target's place. The caller closes
  // its own handle on the target first. With kLater the folder's flush is
  // left to the caller (see platform::ReplaceFile); a rewrite in place
  // flushes the target itself and changes no folder. A keeper that cannot
  // keep the target fails the replace: the target stays as it is.
  platform::Status Replace(platform::FolderFlush flush = platform::FolderFlush::kNow);
  // Closes and deletes the replacement, if any.
  void Discard();
  // Creates the replacement, copies the whole of source into it (read with
  // others allowed to read it too) and finishes it: ready for Replace.
  platform::Status CopyFrom(const std::string& source);

 private:
  std::string target_;
  std::string path_;
  platform::File file_;
  bool pending_ = false;  // a replacement file exists that is not in place
  bool inPlace_ = false;  // the content goes over the target in place
  FileKeeper* keeper_ = nullptr;
};

}  // namespace paperfiles
