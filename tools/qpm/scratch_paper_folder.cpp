#include "scratch_paper_folder.h"

#include "folder_tree.h"
#include "platform/filesystem.h"
#include "platform/private_folder.h"
#include "platform/system_error_text.h"
#include "platform/win_constants.h"
#include "platform/write_access.h"

namespace qpm {
namespace {

// How another program has a file open, as far as this process can tell.
enum class Holder { kNone, kReaders, kWhole };

// Asked by opening it for reading only: a hold that refuses an exclusive
// open, then one that refuses even a shared one. A file that this user may
// not read counts as held whole: no run can open it either.
Holder HolderOf(const std::string& path) {
  platform::File probe;
  const platform::Status alone = probe.Open(path, platform::OpenMode::kRead, platform::ShareMode::kExclusive);
  if (alone || (alone.Code() != platform::kErrorSharingViolation && alone.Code() != platform::kErrorAccessDenied))
    return Holder::kNone;  // the copy says what else is wrong
  platform::File shared;
  return shared.Open(path, platform::OpenMode::kRead, platform::ShareMode::kDenyNone) ? Holder::kReaders
                                                                                      : Holder::kWhole;
}

CommandError CopyError(const std::string& path, uint32_t error) {
  return {"dry_run_copy",
          "cannot copy " + platform::DisplayPath(path) + " for the dry run: " + platform::SystemErrorText(error)};
}

}  // namespace

ScratchPaperFolder::~ScratchPaperFolder() {
  holds_.clear();
  if (!root_.empty()) RemoveFolderTree(root_);
}

std::optional<CommandError> ScratchPaperFolder::CopyFrom(const std::string& paperFolder) {
  original_ = paperFolder;
  const platform::Expected<std::string> root = platform::CreatePrivateTempFolder("qpm-dry-run-");
  if (!root) return CopyError(platform::GetTempPath(), root.Code());
  root_ = *root;
  path_ = root_ + "\\Paper";
  const std::optional<uint32_t> attributes = platform::GetFileAttributes(paperFolder);
  if (!attributes || (*attributes & platform::kAttrDirectory) == 0) return std::nullopt;
  if (const platform::Status made = platform::CreateDirectory(path_); !made) return CopyError(path_, made.Code());
  for (const TreeEntry& entry : ListFolderTree(paperFolder)) {
    if (IsInHistoryFolder(entry)) continue;
    if (entry.attributes & platform::kAttrDirectory) {
      if (const platform::Status made = platform::CreateDirectory(path_ + "\\" + entry.relativePath); !made)
        return CopyError(paperFolder + "\\" + entry.relativePath, made.Code());
    } else if (std::optional<CommandError> error = CopyFile(entry.relativePath)) {
      return error;
    }
  }
  MirrorRefusals();
  return std::nullopt;
}

std::optional<CommandError> ScratchPaperFolder::CopyFile(const std::string& relativePath) {
  const std::string source = original_ + "\\" + relativePath;
  const std::string target = path_ + "\\" + relativePath;
  const Holder holder = HolderOf(source);
  if (holder == Holder::kWhole) {
    platform::File standIn;
    platform::Status made = standIn.Open(target, platform::OpenMode::kCreate, platform::ShareMode::kExclusive);
    if (made) made = standIn.Close();
    if (!made) return CopyError(source, made.Code());
    standIns_.insert(relativePath);
  } else if (const platform::Status copied = platform::CopyFile(source, target); !copied) {
    return CopyError(source, copied.Code());
  }
  // The engine meets the copy as it would meet the original: time stamps
  // stay what they were.
  if (const platform::Expected<platform::FileTimes> times = platform::GetFileTimes(source))
    (void)platform::SetFileTimes(target, *times);
  if (holder == Holder::kNone) return std::nullopt;
  platform::File& hold = holds_.emplace_back();
  const platform::Status held =
      hold.Open(target, platform::OpenMode::kRead,
                holder == Holder::kWhole ? platform::ShareMode::kExclusive : platform::ShareMode::kDenyNone);
  if (!held) return CopyError(target, held.Code());
  return std::nullopt;
}

// Files first, then their folders: a folder that refuses changes still lets
// its files' permissions change, but only its owner's.
void ScratchPaperFolder::MirrorRefusals() {
  const std::vector<TreeEntry> entries = ListFolderTree(original_);
  for (const bool folders : {false, true}) {
    for (const TreeEntry& entry : entries) {
      if (((entry.attributes & platform::kAttrDirectory) != 0) != folders) continue;
      if (!platform::MayWrite(original_ + "\\" + entry.relativePath))
        (void)platform::RefuseWrites(path_ + "\\" +
                                     entry.relativePath);  // a copy that does not refuse only errs towards success
    }
  }
  if (!platform::MayWrite(original_)) (void)platform::RefuseWrites(path_);
}

std::vector<FolderChange> ScratchPaperFolder::Changes() {
  holds_.clear();  // the comparison reads every file of the copy
  return CompareFolders(original_, path_, standIns_);
}

}  // namespace qpm
