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

int CPaperPackage::Open(int mode) {
  if (mode != kModeRead) {
    platform::ShowAppMessageBox(kBadModeMessage, platform::kMbOk);
    return 0;
  }
  mode_ = kModeRead;
  if (file_) file_->Abort();
  auto file = std::make_unique<platform::File>();
  try {
    file->Open(packagePath_, platform::OpenMode::kRead, platform::ShareMode::kExclusive);
  } catch (const platform::FileError&) {
    file_.reset();
    return 0;
  }
  file_ = std::move(file);
  return 1;
}

int CPaperPackage::ReadContents(PaperList& list) {
  if (mode_ != kModeRead || !file_ || !file_->IsOpen()) return 0;
  try {
    platform::File& file = *file_;
    file.Seek(0);
    platform::FileByteSource source(file);
    switch (ReadPackageContents(source, contents_, list)) {
      case PackageRead::kRefused: return 0;
      case PackageRead::kNewerVersion:
        platform::ShowMessageBox(kVersionMessage, kVersionCaption, platform::kMbOk);
        return 0;
      case PackageRead::kRead: break;
    }
    // The data area starts where the records end: extraction counts from the
    // file's position.
    file.Seek(contents_.dataStart);
    return 1;
  } catch (const platform::FileError&) {
    return 0;
  }
}

int CPaperPackage::Close() {
  if (file_) {
    file_->Abort();  // read only: nothing to flush
    file_.reset();
  }
  int result = 1;
  if (workFolder_) {
    try {
      // Only a folder that is still the private one is emptied: never the
      // place a link would lead to.
      if (platform::PreparePrivateFolder(*workFolder_, false) == platform::FolderProblem::kNone)
        platform::DeleteFilesInFolder(*workFolder_);
      platform::RemoveDirectory(*workFolder_);
      workFolder_.reset();
    } catch (const platform::FileError&) {
      result = 0;
    }
  }
  contents_.items.clear();
  return result;
}

}  // namespace package
