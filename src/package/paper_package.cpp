#include "package/paper_package.h"

#include <array>
#include <utility>

#include "package/package_layout.h"
#include "paperfiles/file_header.h"
#include "platform/filesystem.h"
#include "platform/message_box.h"
#include "platform/win_constants.h"

namespace package {
namespace {

constexpr char kBadModeMessage[] = "Modeが違います。";
constexpr char kVersionCaption[] = "エラー";
constexpr char kVersionMessage[] =
    "この用紙情報は，現在インストールされている用紙情報追加ツールでは扱えないバージョンです。\n"
    "新しい用紙情報追加ツールを取得してください。";

bool IsNewerThanSupported(const paperfiles::StampFields& stamp) {
  return stamp.major > kNewestMajorVersion ||
         (stamp.major == kNewestMajorVersion && stamp.minor > kNewestMinorVersion);
}

}  // namespace

CPaperPackage::CPaperPackage(std::string packagePath) : packagePath_(std::move(packagePath)) {}

PackageResult CPaperPackage::Open(int mode) {
  if (mode != kModeRead) {
    platform::ShowAppMessageBox(kBadModeMessage, platform::kMbOk);
    return PackageResult::kFailed;
  }
  mode_ = kModeRead;
  if (file_) file_->Abort();
  auto file = std::make_unique<platform::File>();
  try {
    file->Open(packagePath_, platform::OpenMode::kRead, platform::ShareMode::kExclusive);
  } catch (const platform::FileError&) {
    file_.reset();
    return PackageResult::kFailed;
  }
  file_ = std::move(file);
  return PackageResult::kDone;
}

PackageResult CPaperPackage::ReadContents(PaperList& list) {
  if (mode_ != kModeRead || !file_ || !file_->IsOpen()) return PackageResult::kFailed;
  try {
    platform::File& file = *file_;
    file.Seek(0);
    if (file.Length() <= kMinimumRefusedLength) return PackageResult::kFailed;

    // Header, the skipped data-area offset and the stamp, read as one block.
    // A file just over the minimum length holds the tag and the stamp's
    // version bytes but not all of the stamp: the missing bytes read as zero
    // (they are never looked at), and the item count is then found missing.
    std::array<uint8_t, kItemCountOffset> prologue{};
    if (file.Read(prologue.data(), prologue.size()) <= kMinimumRefusedLength) return PackageResult::kFailed;
    if (!paperfiles::HeaderHasTag(prologue.data() + kHeaderOffset, kPackageTag)) return PackageResult::kFailed;
    if (IsNewerThanSupported(paperfiles::ReadStamp(prologue.data() + kStampOffset))) {
      platform::ShowMessageBox(kVersionMessage, kVersionCaption, platform::kMbOk);
      return PackageResult::kFailed;
    }
    file.Seek(kItemCountOffset);
    return ReadItems(file, list);
  } catch (const platform::FileError&) {
    return PackageResult::kFailed;
  }
}

PackageResult CPaperPackage::ReadItems(platform::File& file, PaperList& list) {
  // Item records are a few dozen bytes each and read once, front to back: a
  // small window serves them as well as a large one.
  platform::BoundedReader reader(file, file.Position(), 64);
  uint32_t count = 0;
  if (!reader.U32(count)) return PackageResult::kFailed;
  itemCount_ = static_cast<int32_t>(count);

  // Every item takes at least a couple of dozen bytes, so a huge count runs
  // out of file long before it runs out of memory.
  for (int32_t i = 0; i < itemCount_; ++i) {
    auto item = std::make_unique<CPackageItem>();
    auto entry = std::make_unique<CPaperListEntry>();
    if (!item->Read(reader)) return PackageResult::kFailed;
    entry->memberPath = item->mainMember.name;
    entry->targetFileName = item->targetFileName;
    entry->productNumber = item->productNumber;
    items_.push_back(std::move(item));
    list.push_back(std::move(entry));
  }
  // The data area starts where the records end: extraction counts from the
  // file's position.
  file.Seek(reader.Position());
  return PackageResult::kDone;
}

PackageResult CPaperPackage::Close() {
  if (file_) {
    file_->Abort();  // read only: nothing to flush
    file_.reset();
  }
  PackageResult result = PackageResult::kDone;
  if (workFolder_) {
    try {
      // Only a folder that is still the private one is emptied: never the
      // place a link would lead to.
      if (platform::PreparePrivateFolder(*workFolder_, false) == platform::FolderProblem::kNone)
        platform::DeleteFilesInFolder(*workFolder_);
      platform::RemoveDirectory(*workFolder_);
      workFolder_.reset();
    } catch (const platform::FileError&) {
      result = PackageResult::kFailed;
    }
  }
  items_.clear();
  return result;
}

}  // namespace package
