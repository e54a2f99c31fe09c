// Extraction of a read package: every member of every item is expanded into
// the work folder "QPMTEMP\" in the temporary folder by the program's one
// archive expansion (ExpandArchiveData, which tells the caller's progress
// callback), and each extracted item's entry is pointed at its definition
// file.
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
// archive mark that the expansion is handed), and expands them.
std::optional<std::vector<uint8_t>> ReadAndExpand(const CPackageMember& member, platform::File& package,
                                                  uint64_t dataStart, const archive::ExpansionProgress& progress) {
  std::vector<uint8_t> stored(static_cast<size_t>(member.storedSize) + 1, 0);
  package.Seek(dataStart + member.dataOffset);
  if (package.Read(stored.data(), member.storedSize) != member.storedSize) return std::nullopt;
  return archive::ExpandArchiveData(stored.data(), stored.size(), progress);
}

// While it lives, every box passes through it on to the service it took the
// place of, and the last box's text is kept: a member's outcome says what its
// expansion told the user.
class KeptMessage : public platform::MessageBoxService {
 public:
  KeptMessage() : next_(platform::CurrentMessageBoxService()) { platform::SetMessageBoxService(this); }
  ~KeptMessage() override { platform::SetMessageBoxService(&next_); }
  KeptMessage(const KeptMessage&) = delete;
  KeptMessage& operator=(const KeptMessage&) = delete;

  int Show(const std::string& text, const std::string& caption, unsigned type) override {
    text_ = text;
    return next_.Show(text, caption, type);
  }
  const std::string& Text() const { return text_; }

 private:
  platform::MessageBoxService& next_;
  std::string text_;
};

// No member is extracted: the user is told why.
void RefuseWorkFolder(const std::string& reason) {
  platform::ShowAppMessageBox(reason.empty() ? "作業用の一時ディレクトリが取得できません。" : reason,
                              platform::kMbOk | platform::kMbIconStop | platform::kMbTaskModal);
}

}  // namespace

MemberExtraction CPackageMember::Extract(platform::File& package, const std::string& workFolder,
                                         const archive::ExpansionProgress& progress) const {
  MemberExtraction result{name, MemberOutcome::kNoPlainName, {}, {}};
  if (!text::IsPlainFileName(name)) return result;
  const std::string path = workFolder + name;

  std::optional<uint64_t> dataStart;
  try {
    dataStart = package.Position();
    // An empty member cannot expand to anything; one outside the data area
    // is never read.
    if (storedSize == 0) return {name, MemberOutcome::kEmpty, {}, {}};
    if (!LiesInDataArea(*this, *dataStart, package.Length())) return {name, MemberOutcome::kOutsideDataArea, {}, {}};

    // A file error before the expansion or while writing its result.
    result.outcome = MemberOutcome::kFileError;
    platform::File out;
    out.Open(path, platform::OpenMode::kWorkFile, platform::ShareMode::kExclusive);
    KeptMessage shown;
    const std::optional<std::vector<uint8_t>> expanded = ReadAndExpand(*this, package, *dataStart, progress);
    result.message = shown.Text();
    const bool written = expanded && !expanded->empty();
    if (written) {
      out.Seek(0);
      out.Write(expanded->data(), expanded->size());
      // A file left from an earlier member of the same name must not keep
      // its longer tail.
      if (out.Length() > expanded->size()) out.SetLength(expanded->size());
    }
    out.Close();
    result.outcome = written ? MemberOutcome::kExtracted : MemberOutcome::kNotExpanded;
    if (written) result.path = path;
  } catch (const platform::FileError&) {
    // The outcome says where it stopped.
  }

  try {
    if (dataStart) package.Seek(*dataStart);
  } catch (const platform::FileError&) {
    // The next member's own reads report the broken file.
  }
  return result;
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
