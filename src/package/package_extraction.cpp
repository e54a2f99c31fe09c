// Extraction of a read package: every member of every item is expanded into
// the work folder "QPMTEMP\" in the temporary folder by the program's one
// archive expansion (ExpandArchiveData, which tells the caller's progress
// callback; its failure's message is shown here), and each extracted item's
// entry is pointed at its definition file.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/extraction_driver.h"
#include "package/package_item.h"
#include "package/package_member.h"
#include "package/paper_package.h"
#include "platform/filesystem.h"
#include "platform/message_box.h"
#include "platform/win_constants.h"
#include "text/sjis.h"

namespace package {
namespace {

constexpr char kWorkFolderName[] = "QPMTEMP\\";

// Whether the member's stored bytes lie inside the data area, which runs from
// dataStart to the end of the package.
bool LiesInDataArea(const CPackageMember& member, uint64_t dataStart, uint64_t packageLength) {
  const uint64_t areaSize = packageLength > dataStart ? packageLength - dataStart : 0;
  return member.dataOffset <= areaSize && member.storedSize <= areaSize - member.dataOffset;
}

// Reads the member's stored bytes, plus one zero byte after them (the end of
// archive mark that the expansion is handed): nothing when the package ends
// first, a failure when it cannot be read.
platform::Expected<std::optional<std::vector<uint8_t>>> ReadStored(const CPackageMember& member,
                                                                   platform::File& package, uint64_t dataStart) {
  std::vector<uint8_t> stored(static_cast<size_t>(member.storedSize) + 1, 0);
  if (const platform::Expected<uint64_t> at = package.Seek(dataStart + member.dataOffset); !at) return at.Error();
  const platform::Expected<size_t> read = package.Read(stored.data(), member.storedSize);
  if (!read) return read.Error();
  if (*read != member.storedSize) return std::optional<std::vector<uint8_t>>();
  return std::optional<std::vector<uint8_t>>(std::move(stored));
}

// A failure of the extraction, as the program shows it: with the stop icon,
// task-modal, captioned with the application name.
void ShowFailure(const std::string& message) {
  platform::ShowAppMessageBox(message, platform::kMbOk | platform::kMbIconStop | platform::kMbTaskModal);
}

// Expands a member's stored bytes; a failure's message is shown.
archive::ArchiveExpansion Expand(const std::vector<uint8_t>& stored, const archive::ExpansionProgress& progress) {
  archive::ArchiveExpansion expansion = archive::ExpandArchiveData(stored.data(), stored.size(), progress);
  if (!expansion.bytes && !expansion.failureMessage.empty()) ShowFailure(expansion.failureMessage);
  return expansion;
}

// No member is extracted: the user is told why.
void RefuseWorkFolder(const std::string& reason) {
  ShowFailure(reason.empty() ? "作業用の一時ディレクトリが取得できません。" : reason);
}

}  // namespace

MemberExtraction CPackageMember::Extract(platform::File& package, const std::string& workFolder,
                                         const archive::ExpansionProgress& progress) const {
  if (!text::IsPlainFileName(name)) return {name, MemberOutcome::kNoPlainName, {}, {}};
  const platform::Expected<uint64_t> dataStart = package.Position();
  if (!dataStart) return {name, MemberOutcome::kFileError, {}, {}};
  // An empty member cannot expand to anything; one outside the data area
  // is never read.
  if (storedSize == 0) return {name, MemberOutcome::kEmpty, {}, {}};
  const platform::Expected<uint64_t> packageLength = package.Length();
  if (packageLength && !LiesInDataArea(*this, *dataStart, *packageLength))
    return {name, MemberOutcome::kOutsideDataArea, {}, {}};
  const MemberExtraction result = packageLength ? ExtractAt(package, *dataStart, workFolder, progress)
                                                : MemberExtraction{name, MemberOutcome::kFileError, {}, {}};
  // The next member is read from the same place; where that fails, its own
  // reads report the broken file.
  (void)package.Seek(*dataStart);
  return result;
}

MemberExtraction CPackageMember::ExtractAt(platform::File& package, uint64_t dataStart, const std::string& workFolder,
                                           const archive::ExpansionProgress& progress) const {
  // A file error before the expansion or while writing its result.
  MemberExtraction fileError{name, MemberOutcome::kFileError, {}, {}};
  const std::string path = workFolder + name;
  platform::File out;
  if (!out.Open(path, platform::OpenMode::kWorkFile, platform::ShareMode::kExclusive)) return fileError;
  const platform::Expected<std::optional<std::vector<uint8_t>>> stored = ReadStored(*this, package, dataStart);
  if (!stored) return fileError;
  // The member's outcome says what the expansion told the user.
  const archive::ArchiveExpansion expansion = *stored ? Expand(**stored, progress) : archive::ArchiveExpansion{};
  fileError.message = expansion.failureMessage;
  const std::optional<std::vector<uint8_t>>& expanded = expansion.bytes;
  const bool written = expanded && !expanded->empty();
  if (written) {
    if (!out.Seek(0) || !out.Write(expanded->data(), expanded->size())) return fileError;
    // A file left from an earlier member of the same name must not keep
    // its longer tail.
    const platform::Expected<uint64_t> length = out.Length();
    if (!length || (*length > expanded->size() && !out.SetLength(expanded->size()))) return fileError;
  }
  if (!out.Close()) return fileError;
  if (!written) return {name, MemberOutcome::kNotExpanded, {}, expansion.failureMessage};
  return {name, MemberOutcome::kExtracted, path, {}};
}

ItemExtraction CPackageItem::Extract(platform::File& package, const std::string& workFolder,
                                     const archive::ExpansionProgress& progress) const {
  ItemExtraction result;
  result.main = mainMember.Extract(package, workFolder, progress);
  for (const CPackageMember& member : attachedMembers)
    result.attached.push_back(member.Extract(package, workFolder, progress));
  if (extraFlag != 0) result.extra = extraMember.Extract(package, workFolder, progress);
  return result;
}

ExtractionResult CPaperPackage::ExtractMembers(PaperList* list, const archive::ExpansionProgress& progress) {
  workFolder_.reset();
  ExtractionResult extraction;
  const std::string temp = platform::GetTempPath();
  if (temp.empty()) {
    RefuseWorkFolder(platform::TempPathProblem());
    return extraction;
  }
  // The folder must be the user's own: through a link, or in a folder that
  // someone else controls, members and Close's deletions would land
  // elsewhere. An existing private folder is used as it is.
  const std::string folder = temp + kWorkFolderName;
  if (const platform::FolderProblem problem = platform::PreparePrivateFolder(folder, true);
      problem != platform::FolderProblem::kNone) {
    RefuseWorkFolder(platform::FolderProblemText(problem, folder));
    return extraction;
  }
  workFolder_ = folder;

  extraction.result = PackageResult::kDone;
  for (const std::unique_ptr<CPackageItem>& item : contents_.items) {
    if (!file_ || !file_->IsOpen()) {
      extraction.result = PackageResult::kFailed;
      continue;
    }
    ItemExtraction& done = extraction.items.emplace_back(item->Extract(*file_, *workFolder_, progress));
    if (!done.Complete()) {
      extraction.result = PackageResult::kFailed;
      continue;
    }
    if (!list) continue;
    for (size_t i = 0; i < list->size(); ++i) {
      CPaperListEntry& entry = *(*list)[i];
      if (entry.memberPath == done.main.name) {
        entry.memberPath = done.main.path;
        done.entry = i;
        break;
      }
    }
  }
  return extraction;
}

}  // namespace package
