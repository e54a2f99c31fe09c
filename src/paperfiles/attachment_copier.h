#pragma once
// Copies the files that belong to a paper (the attachment files its body
// names, and its preview file) from the folder of its definition file into
// the paper folder's two auxiliary folders: attachments into folder 1, the
// preview into folder 2. Copies that fail are ignored; names that are not
// plain file names are skipped, so nothing outside the named folders is read
// or written. A sink, when given, is told of each copy that failed.
//
// A copy is never written over the file it replaces: it is written beside
// it, flushed, and put in its place in one step (replacement_file.h), so that
// a cut leaves the old file or the new one, never a torn one; a keeper, when
// given, is told of each replace. The names made in a folder are flushed
// once, by FlushCopies, which the maker file's save calls before the file
// that lists the papers takes its place: a power cut then never leaves a
// listed paper whose files are empty or missing.
#include <set>
#include <string>
#include <string_view>

#include "paperfiles/file_keeper.h"
#include "platform/win_constants.h"

namespace paperfiles {

// A paper's file that could not be copied into its auxiliary folder.
struct UncopiedFile {
  std::string source;
  std::string destination;
  platform::SystemError error = platform::kErrorSuccess;
};

// Told of each copy that failed; the save and the paper's answer stay as
// they are.
class UncopiedFileSink {
 public:
  virtual ~UncopiedFileSink() = default;
  virtual void FileNotCopied(const UncopiedFile& file) = 0;
};

class CAttachmentCopier {
 public:
  // Creates the two auxiliary folders when they are missing.
  CAttachmentCopier(std::string auxFolder1, std::string auxFolder2, std::string sourceSubfolder1,
                    std::string sourceSubfolder2, UncopiedFileSink* uncopied = nullptr, FileKeeper* keeper = nullptr);

  enum class [[nodiscard]] FoldersResult { kMissing = 0, kPresent = 1 };
  // kPresent when both folders exist (after creating missing ones when create
  // is 1); kMissing at the first that is missing and is not (or cannot be)
  // created.
  FoldersResult EnsureFolders(int create);

  // Copies the body's attachment files and preview file from sourceFolder
  // (the definition file's folder). A file that cannot be copied is left
  // out; only the sink hears of it.
  void CopyAttachments(std::string_view body, std::string_view sourceFolder);

  // Brings the names of the copies made since the last call to stable
  // storage: each folder copied into is flushed once, and the folder that
  // holds an auxiliary folder made here too. A flush that fails is ignored,
  // as a copy that fails is.
  void FlushCopies();

 private:
  void CopyOne(std::string_view name, std::string_view sourceFolder, const std::string& subfolder,
               const std::string& destinationFolder);

  std::string auxFolder1_;
  std::string auxFolder2_;
  std::string sourceSubfolder1_;
  std::string sourceSubfolder2_;
  UncopiedFileSink* uncopied_;
  FileKeeper* keeper_;
  std::set<std::string> copiedInto_;    // folders whose names are not flushed yet
  std::set<std::string> madeFolders_;   // auxiliary folders made, whose own names are not flushed yet
};

}  // namespace paperfiles
