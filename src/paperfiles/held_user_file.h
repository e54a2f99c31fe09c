#pragma once
// A user file of the paper folder (a maker file, the index, the log) as a
// run holds it: open for exclusive reading and writing while the run works
// on it, so that no other program changes it meanwhile; or, where it is
// missing, its name held by a replacement made at once, so that the file
// appears only when it is written, whole.
//
// This is the one place where a user file is replaced. Its new content is
// written into a replacement beside it (ReplacementFile), flushed, and put
// in its place in one step: the file is let go only for the moment of that
// replace, its stamp (file_stamp.h) is read before anyone else can hold it,
// and it is held again where the caller goes on with it. At every instant
// the name shows a whole file, old or new.
#include <memory>
#include <optional>
#include <string>

#include "paperfiles/file_keeper.h"
#include "paperfiles/file_stamp.h"
#include "paperfiles/replacement_file.h"
#include "platform/expected.h"
#include "platform/file.h"
#include "platform/filesystem.h"

namespace paperfiles {

class HeldUserFile {
 public:
  explicit HeldUserFile(std::string path) : path_(std::move(path)) {}
  ~HeldUserFile() { Release(); }
  HeldUserFile(const HeldUserFile&) = delete;
  HeldUserFile& operator=(const HeldUserFile&) = delete;

  const std::string& Path() const { return path_; }
  // Told of each replace of the file, and before it is held (nullptr:
  // nobody). Set before Hold.
  void SetKeeper(FileKeeper* keeper) { keeper_ = keeper; }

  enum class HoldResult {
    kHeld,     // the file is open, for exclusive reading and writing
    kMissing,  // there was none: its name is held by the replacement
    kFailed,   // a file is there that cannot be opened, or its name cannot be held
  };
  // Opens the file; where there is none, holds its name instead.
  HoldResult Hold();
  // The file is open, or a replacement (the one that holds a missing file's
  // name, or new content not yet in place) is there.
  bool Holds() const { return file_.IsOpen() || replacement_ != nullptr; }
  // The open file, to read; nullptr while it is not open.
  platform::File* File() { return file_.IsOpen() ? &file_ : nullptr; }

  // The replacement to write the new content into: the one that holds a
  // missing file's name, or a new one beside the file (a left-over of that
  // name is emptied).
  platform::Expected<platform::File*> Replacement();
  // Flushes and closes the replacement: its content is on stable storage.
  platform::Status FinishReplacement();
  // What to do with the file once its replacement is in place.
  enum class AfterReplace {
    kHoldAgain,  // hold it again (the old file too, when the replace failed)
    kLetGo,
  };
  // Puts the finished replacement in the file's place. The file is let go
  // for that moment only; its stamp is read right after the replace. With
  // FolderFlush::kLater the folder's flush is left to the caller (see
  // platform::ReplaceFile). A replacement that cannot be put in place goes.
  platform::Status PutReplacementInPlace(platform::FolderFlush flush, AfterReplace then);
  // The stamp read right after the last replace; nothing when it could not
  // be read, or before any replace.
  const std::optional<FileStamp>& Stamp() const { return stamp_; }
  // Deletes a replacement that was not put in place: a missing file then
  // stays missing, its name no longer held.
  void DiscardReplacement() { replacement_.reset(); }

  // Closes the file and discards the replacement. A close that reports a
  // failure has closed the file all the same, and nothing was left to write
  // through it: the file is only read, and replaced whole.
  void Release();

 private:
  std::string path_;
  platform::File file_;
  std::unique_ptr<ReplacementFile> replacement_;
  std::optional<FileStamp> stamp_;
  FileKeeper* keeper_ = nullptr;
};

}  // namespace paperfiles
