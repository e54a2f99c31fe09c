#include "paperfiles/replacement_file.h"

#include <utility>

#include "platform/filesystem.h"

namespace paperfiles {

std::string ReplacementPathFor(const std::string& target) { return target + kReplacementSuffix; }

ReplacementFile::ReplacementFile(std::string target)
    : target_(std::move(target)), path_(ReplacementPathFor(target_)) {}

ReplacementFile::~ReplacementFile() { Discard(); }

platform::File& ReplacementFile::Create() {
  pending_ = true;
  file_.Open(path_, platform::OpenMode::kCreate, platform::ShareMode::kExclusive);
  return file_;
}

void ReplacementFile::Finish() {
  file_.Flush();
  file_.Close();
}

uint32_t ReplacementFile::Replace() {
  const uint32_t error = platform::ReplaceFile(path_, target_);
  if (error == 0) pending_ = false;
  return error;
}

void ReplacementFile::Discard() {
  file_.Abort();
  if (!pending_) return;
  pending_ = false;
  if (platform::GetFileAttributes(path_)) platform::DeleteFile(path_);
}

}  // namespace paperfiles
