#pragma once
// Writing a maker file anew from the record store of an open file: its live
// records in output order, into the held file's replacement, flushed, then
// put in the old file's place in one step (held_user_file.h), so that the
// maker file on disk is always whole, old or new. The attachment files of
// the written papers are flushed before the replace: whatever the new file
// names is on disk first. A maker file that does not exist yet appears only
// when it is saved.
#include <memory>
#include <vector>

#include "paperfiles/attachment_copier.h"
#include "paperfiles/held_user_file.h"
#include "paperfiles/maker_record_store.h"
#include "paperfiles/maker_saved_state.h"
#include "platform/expected.h"
#include "platform/file.h"
#include "platform/filesystem.h"

namespace paperfiles {

class MakerFileWriter {
 public:
  MakerFileWriter() = default;
  MakerFileWriter(const MakerFileWriter&) = delete;
  MakerFileWriter& operator=(const MakerFileWriter&) = delete;

  // The flush of the maker file's folder is left to the caller, who flushes
  // it (or replaces another file there with a flush) before relying on the
  // new name being on disk. The file itself is flushed either way.
  void LeaveFolderFlushToCaller() { folderFlush_ = platform::FolderFlush::kLater; }
  // Copies the attachments of each added paper as it is written; nullptr for
  // none.
  void SetAttachmentCopier(std::unique_ptr<CAttachmentCopier> copier) { attachmentCopier_ = std::move(copier); }

  // The answers of Save. A failed save leaves the maker file exactly as it
  // was, except that a store without any live record gets the empty form
  // (header, N = 0, one zero offset).
  enum class [[nodiscard]] SaveResult { kSaveFailed = 0, kSaved = 1 };
  // Writes the store's live records and puts the new file in place of the
  // one that file holds, holding it again after. recording notes what was
  // written.
  SaveResult Save(MakerRecordStore& store, HeldUserFile& file, MakerSavedState::Recording& recording);

 private:
  // Writes the new content into the replacement and flushes it, and the
  // copies of the attachments: false when any of it fails.
  bool WriteReplacement(MakerRecordStore& store, HeldUserFile& file, MakerSavedState::Recording& recording);
  // Writes the records in order: false when they do not fit the layout, the
  // temporary copy does not hold them or a write fails.
  bool WriteRecords(platform::File& out, MakerRecordStore& store, const std::vector<size_t>& order,
                    MakerSavedState::Recording& recording);

  std::unique_ptr<CAttachmentCopier> attachmentCopier_;
  platform::FolderFlush folderFlush_ = platform::FolderFlush::kNow;
};

}  // namespace paperfiles
