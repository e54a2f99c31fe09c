#pragma once
// Copies the files that belong to a paper (the attachment files its body
// names, and its preview file) from the folder of its definition file into
// the paper folder's two auxiliary folders: attachments into folder 1, the
// preview into folder 2. Copies that fail are ignored; names that are not
// plain file names are skipped, so nothing outside the named folders is read
// or written.
#include <string>
#include <string_view>

namespace paperfiles {

class CAttachmentCopier {
 public:
  // Creates the two auxiliary folders when they are missing.
  CAttachmentCopier(std::string auxFolder1, std::string auxFolder2, std::string sourceSubfolder1,
                    std::string sourceSubfolder2);

  enum class [[nodiscard]] FoldersResult { kMissing = 0, kPresent = 1 };
  // kPresent when both folders exist (after creating missing ones when create
  // is 1); kMissing at the first that is missing and is not (or cannot be)
  // created.
  FoldersResult EnsureFolders(int create);

  // Copies the body's attachment files and preview file from sourceFolder
  // (the definition file's folder). A file that cannot be copied is left
  // out silently.
  void CopyAttachments(std::string_view body, std::string_view sourceFolder);

 private:
  void CopyOne(std::string_view name, std::string_view sourceFolder, const std::string& subfolder,
               const std::string& destinationFolder);

  std::string auxFolder1_;
  std::string auxFolder2_;
  std::string sourceSubfolder1_;
  std::string sourceSubfolder2_;
};

}  // namespace paperfiles
