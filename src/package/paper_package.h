#pragma once
// The package object: opens a download package, reads its item records into
// items of its own and display entries for the dialog, extracts every member
// into the work folder "QPMTEMP\" in the temporary folder, and at Close
// removes that folder again.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/expansion_progress.h"
#include "package/package_contents.h"
#include "package/package_item.h"
#include "package/package_result.h"
#include "package/paper_list_entry.h"
#include "platform/file.h"
#include "platform/file_hasher.h"

namespace package {

class CPaperPackage {
 public:
  static constexpr int16_t kModeRead = 2;

  explicit CPaperPackage(std::string packagePath);
  CPaperPackage(const CPaperPackage&) = delete;
  CPaperPackage& operator=(const CPaperPackage&) = delete;

  // Mode 2 opens the package for reading (the mode is kept even when the
  // open fails). Any other mode shows "Modeが違います。" and changes nothing.
  PackageResult Open(int mode);

  // Reads the prologue and the item records, appending one entry per item to
  // list. kFailed for a short or foreign file, a version newer than 1.1
  // (after its message), a truncated record or a file error. Items and
  // entries read before a failure stay.
  PackageResult ReadContents(PaperList& list);

  // Extracts every item's members into the work folder and points each
  // extracted item's entry at its definition file. list may be null. kDone
  // when every item extracted, with what became of each member. A work
  // folder that is not the user's own (a link, not a folder, or on Linux
  // someone else's or writable by others) is refused with a message, and
  // nothing is extracted. progress is told as each member expands (the
  // dialog pumps its messages there).
  ExtractionResult ExtractMembers(PaperList* list, const archive::ExpansionProgress& progress = {});

  // Closes the package file, deletes the work folder's plain files (not
  // links, and nothing at all once the folder is no longer the private one)
  // and the folder,
  // and frees the items. kFailed when a file of the work folder could not be
  // deleted (the folder is then kept, and a later Close tries again).
  PackageResult Close();

  int16_t Mode() const { return mode_; }
  const std::string& PackagePath() const { return packagePath_; }
  int32_t ItemCount() const { return contents_.itemCount; }
  const std::vector<std::unique_ptr<CPackageItem>>& Items() const { return contents_.items; }
  // Set once extraction has made the work folder; ends with a backslash.
  const std::optional<std::string>& WorkFolder() const { return workFolder_; }
  // The open package file, or null.
  platform::File* PackageFile() { return file_.get(); }
  // The open package's size and SHA-256; its read position stays where it
  // was. A failure when it is not open or cannot be read.
  platform::Expected<platform::FileDigest> ContentDigest();

 private:
  std::unique_ptr<platform::File> file_;
  int16_t mode_ = 0;
  std::string packagePath_;
  PackageContents contents_;
  std::optional<std::string> workFolder_;
};

}  // namespace package
