#include "paperfiles/replacement_file.h"

#include <utility>

#include "paperfiles/rewrite_journal.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"

namespace paperfiles {

std::string ReplacementPathFor(const std::string& target) { return target + kReplacementSuffix; }

ReplacementFile::ReplacementFile(std::string target)
    : target_(std::move(target)), path_(ReplacementPathFor(target_)) {}

ReplacementFile::~ReplacementFile() { Discard(); }

platform::File& ReplacementFile::Create() {
  pending_ = true;
  try {
    file_.Open(path_, platform::OpenMode::kCreate, platform::ShareMode::kExclusive);
    return file_;
  } catch (const platform::FileError& error) {
    if (inPlace_ || error.Code() != platform::kErrorAccessDenied || !platform::GetFileAttributes(target_)) throw;
  }
  // The folder refuses a new file, but the target is there to be rewritten.
  const std::optional<std::string> folder = JournalFolder(true);
  std::string scratch;
  if (!folder || platform::GetTempFileName(*folder, kScratchPrefix, 0, scratch) != 0)
    throw platform::FileError(platform::kErrorAccessDenied, path_);
  path_ = scratch;
  inPlace_ = true;
  file_.Open(path_, platform::OpenMode::kWorkFile, platform::ShareMode::kExclusive);
  file_.SetLength(0);
  return file_;
}

void ReplacementFile::Finish() {
  file_.Flush();
  file_.Close();
}

platform::SystemError ReplacementFile::Replace(platform::FolderFlush flush) {
  const uint32_t error = inPlace_ ? RewriteInPlace(path_, target_) : platform::ReplaceFile(path_, target_, flush);
  if (error == 0 && inPlace_) {
    (void)platform::DeleteFile(path_);  // the scratch copy is spent; a leftover harms nothing
    RemoveEmptyJournalFolder();
  }
  if (error == 0) pending_ = false;
  return error;
}

void ReplacementFile::Discard() {
  file_.Abort();
  if (!pending_) return;
  pending_ = false;
  // An unused replacement is never put in place; one that will not go is a leftover.
  if (platform::GetFileAttributes(path_)) (void)platform::DeleteFile(path_);
  if (inPlace_) RemoveEmptyJournalFolder();
}

}  // namespace paperfiles
