#include "paperfiles/held_user_file.h"

#include "platform/win_constants.h"

namespace paperfiles {

HeldUserFile::HoldResult HeldUserFile::Hold() {
  replacement_.reset();
  if (keeper_) keeper_->BeforeHold(path_);
  if (file_.Open(path_, platform::OpenMode::kReadWrite, platform::ShareMode::kExclusive)) return HoldResult::kHeld;
  // A file that is there but cannot be opened is not a missing one.
  if (platform::GetFileAttributes(path_)) return HoldResult::kFailed;
  auto replacement = std::make_unique<ReplacementFile>(path_);
  replacement->SetKeeper(keeper_);
  if (!replacement->Create()) return HoldResult::kFailed;  // the replacement goes with its object
  replacement_ = std::move(replacement);
  return HoldResult::kMissing;
}

platform::Expected<platform::File*> HeldUserFile::Replacement() {
  if (!replacement_) {
    replacement_ = std::make_unique<ReplacementFile>(path_);
    replacement_->SetKeeper(keeper_);
  }
  if (!replacement_->IsOpen()) {
    if (platform::Status created = replacement_->Create(); !created) return created.Error();
  }
  return &replacement_->File();
}

platform::Status HeldUserFile::FinishReplacement() {
  if (!replacement_) return platform::FileError(platform::kErrorInvalidHandle, path_);
  return replacement_->Finish();
}

platform::Status HeldUserFile::PutReplacementInPlace(platform::FolderFlush flush, AfterReplace then) {
  if (!replacement_) return platform::FileError(platform::kErrorInvalidHandle, path_);
  // Windows cannot replace a file that is held open without sharing. The
  // old file was only read, so a failing close loses nothing.
  const bool held = file_.IsOpen();
  (void)file_.Close();
  const platform::Status placed = replacement_->Replace(flush);
  if (placed) {
    replacement_.reset();
    stamp_ = ReadFileStamp(path_);  // before anyone else can hold it
  }
  if (then == AfterReplace::kHoldAgain && (placed || held)) {
    // One that someone took meanwhile stays let go: what would write it next fails.
    if (keeper_) keeper_->BeforeHold(path_);
    (void)file_.Open(path_, platform::OpenMode::kReadWrite, platform::ShareMode::kExclusive);
  }
  if (!placed) replacement_.reset();  // never put in place: it goes
  return placed;
}

void HeldUserFile::Release() {
  (void)file_.Close();
  replacement_.reset();
}

}  // namespace paperfiles
