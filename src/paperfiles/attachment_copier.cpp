#include "paperfiles/attachment_copier.h"

#include <vector>

#include "paperfiles/paper_body.h"
#include "paperfiles/replacement_file.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"
#include "text/sjis.h"

namespace paperfiles {

namespace {

bool FolderExists(const std::string& path) {
  const auto attributes = platform::GetFileAttributes(path);
  return attributes && (*attributes & platform::kAttrDirectory) != 0;
}

// Folder paths live in MAX_PATH buffers: a longer one is never created.
bool FitsPathBuffer(const std::string& path) { return path.size() < platform::kMaxPath; }

// Copies source into a replacement of destination, flushed, and puts it in
// place; the folder's flush is left to FlushCopies.
platform::Status CopyIntoPlace(const std::string& source, const std::string& destination, FileKeeper* keeper) {
  // A read-only file is not replaced, as it would not be written over.
  if (const auto attributes = platform::GetFileAttributes(destination);
      attributes && (*attributes & platform::kAttrReadOnly))
    return platform::FileError(platform::kErrorAccessDenied, destination);
  ReplacementFile copy(destination);
  copy.SetKeeper(keeper);
  platform::Status status = copy.CopyFrom(source);
  if (status) status = copy.Replace(platform::FolderFlush::kLater);
  return status;  // a copy that was not put in place goes with its object
}

}  // namespace

CAttachmentCopier::CAttachmentCopier(std::string auxFolder1, std::string auxFolder2, std::string sourceSubfolder1,
                                     std::string sourceSubfolder2, UncopiedFileSink* uncopied, FileKeeper* keeper)
    : auxFolder1_(std::move(auxFolder1)),
      auxFolder2_(std::move(auxFolder2)),
      sourceSubfolder1_(std::move(sourceSubfolder1)),
      sourceSubfolder2_(std::move(sourceSubfolder2)),
      uncopied_(uncopied),
      keeper_(keeper) {
  // A folder that cannot be made shows when its files are copied.
  (void)EnsureFolders(1);
}

CAttachmentCopier::FoldersResult CAttachmentCopier::EnsureFolders(int create) {
  for (const std::string* folder : {&auxFolder1_, &auxFolder2_}) {
    if (FolderExists(*folder)) continue;
    if (create != 1 || !FitsPathBuffer(*folder)) return FoldersResult::kMissing;
    const bool made = static_cast<bool>(platform::CreateDirectory(*folder));
    if (!made && !FolderExists(*folder)) return FoldersResult::kMissing;
    if (made) madeFolders_.insert(*folder);
  }
  return FoldersResult::kPresent;
}

void CAttachmentCopier::CopyOne(std::string_view name, std::string_view sourceFolder, const std::string& subfolder,
                                const std::string& destinationFolder) {
  if (!text::IsPlainFileName(name)) return;
  const std::string relative = subfolder.empty() ? std::string(name) : subfolder + "\\" + std::string(name);
  const std::string source = text::JoinFolderAndName(sourceFolder, relative, {});
  const std::string destination = text::JoinFolderAndName(destinationFolder, name, {});
  // A failed copy (missing source, full disk, read-only target) fails
  // nothing; the sink is told.
  const platform::Status copied = CopyIntoPlace(source, destination, keeper_);
  if (copied) {
    copiedInto_.insert(destinationFolder);
  } else if (uncopied_) {
    uncopied_->FileNotCopied({source, destination, copied.Code()});
  }
}

void CAttachmentCopier::CopyAttachments(std::string_view body, std::string_view sourceFolder) {
  for (const AttachmentNames& entry : BodyAttachments(body)) {
    CopyOne(entry.first, sourceFolder, sourceSubfolder1_, auxFolder1_);
    CopyOne(entry.second, sourceFolder, sourceSubfolder1_, auxFolder1_);
  }
  CopyOne(BodyText(body, kBodyPreviewNameOffset), sourceFolder, sourceSubfolder2_, auxFolder2_);
}

void CAttachmentCopier::FlushCopies() {
  // A folder made here is reachable only once its own folder's names are
  // flushed; both go before the commit that lists its files.
  for (const std::string& folder : madeFolders_) {
    copiedInto_.insert(folder);
    if (std::string parent = text::SplitPath(folder).folder; !parent.empty()) copiedInto_.insert(std::move(parent));
  }
  for (const std::string& folder : copiedInto_) (void)platform::FlushFolder(folder);  // as a failed copy: ignored
  copiedInto_.clear();
  madeFolders_.clear();
}

}  // namespace paperfiles
