#include "package/paper_package.h"

#include <utility>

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
  if (!file->Open(packagePath_, platform::OpenMode::kRead, platform::ShareMode::kExclusive)) {
    file_.reset();
    return PackageResult::kFailed;
  }
  file_ = std::move(file);
  return PackageResult::kDone;
}

PackageResult CPaperPackage::ReadContents(PaperList& list) {
  if (mode_ != kModeRead || !file_ || !file_->IsOpen()) return PackageResult::kFailed;
  platform::File& file = *file_;
  if (!file.Seek(0)) return PackageResult::kFailed;
  platform::FileByteSource source(file);
  switch (ReadPackageContents(source, contents_, list)) {
    case PackageRead::kRefused:
      return PackageResult::kFailed;
    case PackageRead::kNewerVersion:
      platform::ShowMessageBox(kVersionMessage, kVersionCaption, platform::kMbOk);
      return PackageResult::kFailed;
    case PackageRead::kRead:
      break;
  }
  // The data area starts where the records end: extraction counts from the
  // file's position.
  if (!file.Seek(contents_.dataStart)) return PackageResult::kFailed;
  return PackageResult::kDone;
}

PackageResult CPaperPackage::Close() {
  if (file_) {
    file_->Abort();  // read only: nothing to flush
    file_.reset();
  }
  PackageResult result = PackageResult::kDone;
  if (workFolder_) {
    // Only a folder that is still the private one is emptied: never the
    // place a link would lead to.
    const bool emptied = platform::PreparePrivateFolder(*workFolder_, false) != platform::FolderProblem::kNone ||
                         platform::DeleteFilesInFolder(*workFolder_);
    if (emptied) {
      (void)platform::RemoveDirectory(*workFolder_);  // one that still holds something stays
      workFolder_.reset();
    } else {
      result = PackageResult::kFailed;
    }
  }
  contents_.items.clear();
  return result;
}

platform::Expected<platform::FileDigest> CPaperPackage::ContentDigest() {
  if (!file_ || !file_->IsOpen()) return platform::FileError(platform::kErrorInvalidHandle, packagePath_);
  const platform::Expected<uint64_t> at = file_->Position();
  if (!at) return at.Error();
  const platform::Expected<platform::FileDigest> digest = platform::HashOpenFile(*file_);
  if (platform::Expected<uint64_t> back = file_->Seek(*at); !back) return back.Error();
  return digest;
}

}  // namespace package
