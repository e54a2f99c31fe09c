#pragma once
// Writing a maker file anew from the record store of an open file: its live
// records in output order, into a replacement beside the old file, flushed,
// then put in the old file's place in one step, so that the maker file on
// disk is always whole, old or new. The attachment files of the written
// papers are flushed before the replace: whatever the new file names is on
// disk first. A maker file that does not exist yet appears only when it is
// saved.
#include <memory>
#include <optional>
#include <string>

#include "paperfiles/attachment_copier.h"
#include "paperfiles/maker_record_store.h"
#include "paperfiles/maker_saved_state.h"
#include "paperfiles/replacement_file.h"
#include "platform/file.h"
#include "platform/filesystem.h"

namespace paperfiles {

class MakerFileWriter {
 public:
  explicit MakerFileWriter(std::string path) : path_(std::move(path)) {}
  MakerFileWriter(const MakerFileWriter&) = delete;
  MakerFileWriter& operator=(const MakerFileWriter&) = delete;

  // For a maker file that does not exist yet: its replacement is made at
  // once and held, so that the name is held until the save. Throws
  // FileError.
  void HoldNewFile();
  bool HoldsNewFile() const { return replacement_ && replacement_->IsOpen(); }
  // Drops a replacement that was not put in place: a new file that was never
  // saved does not appear.
  void Discard() { replacement_.reset(); }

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
  // one held in makerFile (null for a new file), which is let go only for
  // the instant of the replace and held again after it. recording notes what
  // was written.
  SaveResult Save(MakerRecordStore& store, std::unique_ptr<platform::File>& makerFile,
                  MakerSavedState::Recording& recording);

 private:
  void WriteEmptyForm(platform::File& out);
  // Writes the records in order: false when they do not fit the layout or
  // the temporary copy does not hold them.
  bool WriteRecords(platform::File& out, MakerRecordStore& store, const std::vector<size_t>& order,
                    MakerSavedState::Recording& recording);
  // 0 or the replace's error code.
  uint32_t PutReplacementInPlace(std::unique_ptr<platform::File>& makerFile, MakerSavedState::Recording& recording);

  std::string path_;
  // The new content while a save writes it; for a new maker file, made by
  // HoldNewFile already.
  std::unique_ptr<ReplacementFile> replacement_;
  std::unique_ptr<CAttachmentCopier> attachmentCopier_;
  platform::FolderFlush folderFlush_ = platform::FolderFlush::kNow;
};

}  // namespace paperfiles
