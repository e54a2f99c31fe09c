#include "paperfiles/replacement_file.h"

#include <utility>
#include <vector>

#include "paperfiles/rewrite_journal.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"

namespace paperfiles {

std::string ReplacementPathFor(const std::string& target) { return target + kReplacementSuffix; }

ReplacementFile::ReplacementFile(std::string target)
    : target_(std::move(target)), path_(ReplacementPathFor(target_)) {}

ReplacementFile::~ReplacementFile() { Discard(); }

platform::Status ReplacementFile::Create() {
  pending_ = true;
  const platform::Status created = file_.Open(path_, platform::OpenMode::kCreate, platform::ShareMode::kExclusive);
  if (created || inPlace_ || created.Code() != platform::kErrorAccessDenied || !platform::GetFileAttributes(target_))
    return created;
  // The folder refuses a new file, but the target is there to be rewritten.
  const std::optional<std::string> folder = JournalFolder(true);
  if (!folder) return platform::FileError(platform::kErrorAccessDenied, path_);
  const platform::Expected<std::string> scratch = platform::GetTempFileName(*folder, kScratchPrefix, 0);
  if (!scratch) return platform::FileError(platform::kErrorAccessDenied, path_);
  path_ = *scratch;
  inPlace_ = true;
  if (platform::Status opened = file_.Open(path_, platform::OpenMode::kWorkFile, platform::ShareMode::kExclusive);
      !opened)
    return opened;
  return file_.SetLength(0);
}

platform::Status ReplacementFile::Finish() {
  if (platform::Status flushed = file_.Flush(); !flushed) return flushed;
  return file_.Close();
}

platform::Status ReplacementFile::Replace(platform::FolderFlush flush) {
  if (keeper_) {
    const FileKeeper::Replace how = inPlace_ ? FileKeeper::Replace::kInPlace : FileKeeper::Replace::kWhole;
    if (platform::Status kept = keeper_->BeforeReplace(target_, how); !kept) return kept;
  }
  const platform::Status placed =
      inPlace_ ? RewriteInPlace(path_, target_) : platform::ReplaceFile(path_, target_, flush);
  if (placed && inPlace_) {
    (void)platform::DeleteFile(path_);  // the scratch copy is spent; a leftover harms nothing
    RemoveEmptyJournalFolder();
  }
  if (placed) pending_ = false;
  if (placed && keeper_) keeper_->AfterReplace(target_);
  return placed;
}

void ReplacementFile::Discard() {
  file_.Abort();
  if (!pending_) return;
  pending_ = false;
  // An unused replacement is never put in place; one that will not go is a leftover.
  if (platform::GetFileAttributes(path_)) (void)platform::DeleteFile(path_);
  if (inPlace_) RemoveEmptyJournalFolder();
}

// Big enough that a maker file copies in a few reads.
constexpr size_t kCopyBlock = 256 * 1024;

platform::Status ReplacementFile::CopyFrom(const std::string& source) {
  platform::File in;
  if (platform::Status opened = in.Open(source, platform::OpenMode::kRead, platform::ShareMode::kDenyWrite); !opened)
    return opened;
  platform::Status status = Create();
  std::vector<char> buffer(kCopyBlock);
  while (status) {
    const platform::Expected<size_t> got = in.Read(buffer.data(), buffer.size());
    if (!got) return got;
    if (*got == 0) break;
    status = file_.Write(buffer.data(), *got);
  }
  in.Abort();  // only read
  if (status) status = Finish();
  return status;
}

}  // namespace paperfiles
