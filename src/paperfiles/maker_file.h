#pragma once
// A maker file (".qpl", layout in maker_file_layout.h) opened for change: the
// face the updater, the tools and the tests use. It holds the file
// (HeldUserFile: open, or its name held while it is missing) and hands each
// job to its own part: reading to MakerFileReader, the records, the taking
// rule and the output order to MakerRecordStore (over MakerRecordList),
// writing the new file to MakerFileWriter, and the shortcut for the open
// right after a save to MakerSavedState. The parts are handed the held file
// for a call; none of them keeps it.
#include <memory>
#include <string>

#include "paperfiles/attachment_copier.h"
#include "paperfiles/held_user_file.h"
#include "paperfiles/index_records.h"
#include "paperfiles/maker_file_code.h"
#include "paperfiles/maker_file_writer.h"
#include "paperfiles/maker_record_store.h"
#include "paperfiles/maker_saved_state.h"
#include "paperfiles/paper_definition.h"

namespace paperfiles {

class CMakerFile {
 public:
  CMakerFile(std::string path, int replaceEqual);
  ~CMakerFile();
  CMakerFile(const CMakerFile&) = delete;
  CMakerFile& operator=(const CMakerFile&) = delete;

  // kOk, or one of the open's codes. After a code the only call that may
  // follow is Close.
  MakerFileCode Open();
  std::string GetPath() const { return file_.Path(); }

  // Told of each replace of the maker file and of its papers' attachment
  // and preview files (nullptr: nobody). Set before Open.
  void SetKeeper(FileKeeper* keeper) {
    keeper_ = keeper;
    file_.SetKeeper(keeper);
  }

  // The answers of AddPaper (the updater passes them on for each paper).
  // replacedInstalled, when given, tells whether an added paper took the
  // place of one the file held when it was opened.
  using AddResult = MakerRecordStore::AddResult;
  AddResult AddPaper(const CPaperDefinition& definition, bool* replacedInstalled = nullptr);

  // A save leaves the flush of the maker file's folder to the caller, who
  // flushes it (or replaces another file there with a flush) before relying
  // on the new name being on disk. The file itself is flushed either way.
  void LeaveFolderFlushToCaller() { writer_.LeaveFolderFlushToCaller(); }

  // uncopied, when given, hears of each attachment or preview file that
  // could not be copied.
  void SetAttachmentPaths(const std::string& auxFolder1, const std::string& auxFolder2,
                          const std::string& sourceSubfolder1, const std::string& sourceSubfolder2,
                          UncopiedFileSink* uncopied = nullptr);
  void ReleaseAttachmentPaths();

  // The answers of Save. A failed save leaves the maker file exactly as it
  // was, except that a file without any paper to write gets the empty form
  // (header, N = 0, one zero offset). The file stays held after the save.
  using SaveResult = MakerFileWriter::SaveResult;
  SaveResult Save();
  // Closes both files, deletes the temporary copy (and an unsaved new file),
  // forgets the records; the temporary name is kept for the next Open.
  void Close();

  // Summarises the maker file on disk into an empty entry: kOk, or one of the
  // summary's codes.
  MakerFileCode FillFileEntry(CMakerFileEntry& entry);

 private:
  bool HoldsFile() const;

  HeldUserFile file_;
  MakerRecordStore store_;
  MakerFileWriter writer_;
  MakerSavedState saved_;
  FileKeeper* keeper_ = nullptr;
};

}  // namespace paperfiles
