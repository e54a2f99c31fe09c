#pragma once
// A maker file (".qpl", layout in maker_file_layout.h) opened for change.
// While it is open, every record it held and every record added since lives
// in a temporary copy ("qplTemp" + number in the temporary folder); only
// names, versions, lengths and flags stay in memory. Save writes the new
// maker file from that copy, in name order, beside the old one, flushes it
// and puts it in the old one's place in one step: the maker file on disk is
// always whole, old or new. A maker file that does not exist yet appears only
// when it is saved.
//
// The update run opens a maker file again right after saving it, only to
// summarise it. So a save keeps in memory what it wrote (each record's name,
// version and length, and the file's summary): while the file on disk still
// shows the stamp it had after the save, the next open of the same object
// takes its records from there instead of reading the file back, and the
// summary is the one the save made. Such an open fills its temporary copy
// only once a paper is added or the file saved again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "paperfiles/attachment_copier.h"
#include "paperfiles/file_header.h"
#include "paperfiles/file_stamp.h"
#include "paperfiles/index_records.h"
#include "paperfiles/maker_file_reader.h"
#include "paperfiles/paper_definition.h"
#include "paperfiles/replacement_file.h"
#include "platform/file.h"
#include "platform/filesystem.h"

namespace paperfiles {

inline constexpr char kTempCopyPrefix[] = "qplTemp";
inline constexpr int kTempCopyNameCount = 1000;

// One paper of an open maker file. Its bytes lie in the temporary copy.
class CPaperRecord {
 public:
  virtual ~CPaperRecord() = default;

  std::string name;
  std::string sourcePath;  // the definition file it came from; empty when loaded
  VersionStamp version{};
  uint32_t revision = 0;
  uint64_t recordLength = 0;  // S + 16
  int32_t live = 1;          // 0 once a newer paper of the same name replaced it
  // The place of the record in the output order is fixed by its sort key: a
  // loaded record sorts under the greatest name among the loaded records up
  // to and including it (the record whose name that is); an added record
  // under its own name. Output order is ascending key, loaded records before
  // added ones of an equal key, otherwise in list order.
  size_t sortKeyRecord = 0;
};

class CMakerFile {
 public:
  CMakerFile(std::string path, int replaceEqual);
  ~CMakerFile();
  CMakerFile(const CMakerFile&) = delete;
  CMakerFile& operator=(const CMakerFile&) = delete;

  // kOk, or one of the open's codes. After a code the only call that may
  // follow is Close.
  MakerFileCode Open();
  std::string GetPath() const { return path_; }
  const std::string& GetTempPath() const { return tempPath_; }

  // The answers of AddPaper (the updater passes them on for each paper).
  enum class [[nodiscard]] AddResult {
    kAddFailed = 0,  // the object is as before the call
    kNotTaken = 1,   // an equal or newer paper of that name is there
    kAdded = 2,
  };
  AddResult AddPaper(const CPaperDefinition& definition);

  // A save leaves the flush of the maker file's folder to the caller, who
  // flushes it (or replaces another file there with a flush) before relying
  // on the new name being on disk. The file itself is flushed either way.
  void LeaveFolderFlushToCaller() { folderFlush_ = platform::FolderFlush::kLater; }

  void SetAttachmentPaths(const std::string& auxFolder1, const std::string& auxFolder2,
                          const std::string& sourceSubfolder1, const std::string& sourceSubfolder2);
  void ReleaseAttachmentPaths();

  // The answers of Save. A failed save leaves the maker file exactly as it
  // was, except that a file without any paper to write gets the empty form
  // (header, N = 0, one zero offset). The file stays held after the save.
  enum class [[nodiscard]] SaveResult { kSaveFailed = 0, kSaved = 1 };
  SaveResult Save();
  // Closes both files, deletes the temporary copy (and an unsaved new file),
  // forgets the records; the temporary name is kept for the next Open.
  void Close();

  // Summarises the maker file on disk into an empty entry: kOk, or one of the
  // summary's codes.
  MakerFileCode FillFileEntry(CMakerFileEntry& entry);

  int32_t GetLiveCount() const { return liveCount_; }
  size_t GetRecordCount() const { return records_.size(); }
  const std::vector<std::unique_ptr<CPaperRecord>>& GetRecords() const { return records_; }

 private:
  // The records of one name, chained in list order through sameName_.
  struct NameSlot {
    size_t first = 0;  // nothing before it in the chain is live
    size_t last = 0;
  };
  // The end of a chain of records of one name.
  static constexpr size_t kNoRecord = static_cast<size_t>(-1);

  // What the last successful save wrote, and how the file looked after it.
  struct SavedState {
    std::vector<size_t> order;  // the written records' places in records_, until Close
    std::vector<std::unique_ptr<CPaperRecord>> records;  // from Close on: in file order
    std::unique_ptr<CMakerFileEntry> summary;  // the file's summary; taken by FillFileEntry
    uint64_t length = 0;
    FileStamp stamp;
  };

  MakerFileCode OpenTempCopy();
  MakerFileCode Load();
  // Takes the records of the saved state, whose file is held unchanged.
  void LoadSaved();
  void SetLoadedSortKey(size_t index);
  // Copies the record area of a maker file opened by LoadSaved into the
  // temporary copy, before anything reads or adds to it. Throws FileError.
  void FillTempCopy();
  void AppendRecord(std::unique_ptr<CPaperRecord> record);
  void LinkByName(size_t index);
  CPaperRecord* FirstLiveNamed(std::string_view name);

  std::vector<size_t> OutputOrder() const;
  bool HoldsFile() const;
  // Writes the file; saving gets its length, the written records and, when
  // it has a summary, their summary (dropped when memory for it runs out).
  bool WriteSavedFile(platform::File& out, const std::vector<size_t>& order, SavedState& saving);
  void WriteEmptyForm(platform::File& out);
  // Puts the written replacement in the maker file's place and holds the
  // maker file again: 0 or an error code.
  // placed gets the file's stamp right after the replace.
  uint32_t PutReplacementInPlace(std::optional<FileStamp>& placed);
  // Close keeps the records the last save wrote, in file order, for the next
  // open.
  void KeepSavedRecords();

  std::unique_ptr<platform::File> makerFile_;
  std::string path_;
  std::string tempPath_;
  std::unique_ptr<platform::File> tempCopy_;
  // The new content while a save writes it; for a maker file that did not
  // exist, created by Open already, so that the name is held meanwhile.
  std::unique_ptr<ReplacementFile> replacement_;
  int32_t liveCount_ = 0;
  int replaceEqual_;
  std::vector<std::unique_ptr<CPaperRecord>> records_;
  std::unique_ptr<CAttachmentCopier> attachmentCopier_;

  // Built on the first lookup: a stay that only reads never needs it.
  std::unordered_map<std::string_view, NameSlot> byName_;  // views into records_' names
  std::vector<size_t> sameName_;  // per indexed record: the next of its name, or kNoRecord
  bool indexed_ = false;
  uint64_t tempEnd_ = 0;        // end of the records in the temporary copy
  size_t loadedRecords_ = 0;    // records that came from the maker file
  uint64_t loadedBytes_ = 0;    // their bytes, at the start of the temporary copy
  platform::FolderFlush folderFlush_ = platform::FolderFlush::kNow;
  bool tempFilled_ = true;      // the loaded records are in the temporary copy
  std::optional<SavedState> saved_;
};

}  // namespace paperfiles
