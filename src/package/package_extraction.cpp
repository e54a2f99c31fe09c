// Extraction of a read package: every member of every item is expanded into
// the work folder "QPMTEMP\" in the temporary folder, and each extracted
// item's entry is pointed at its definition file.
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
                                                  uint64_t dataStart) {
  std::vector<uint8_t> stored(static_cast<size_t>(member.storedSize) + 1, 0);
  package.Seek(dataStart + member.dataOffset);
  if (package.Read(stored.data(), member.storedSize) != member.storedSize) return std::nullopt;
  return archive::ExpandArchiveData(stored.data(), stored.size());
}

// No member is extracted: the user is told why.
void RefuseWorkFolder(const std::string& reason) {
  platform::ShowAppMessageBox(reason.empty() ? "作業用の一時ディレクトリが取得できません。" : reason,
                              platform::kMbOk | platform::kMbIconStop | platform::kMbTaskModal);
}

}  // namespace

std::string CPackageMember::Extract(platform::File& package, const std::string& workFolder) const {
  if (!text::IsPlainFileName(name)) return {};
  const std::string path = workFolder + name;

  std::optional<uint64_t> dataStart;
  bool extracted = false;
  try {
    dataStart = package.Position();
    // An empty member cannot expand to anything; one outside the data area
    // is never read.
    if (storedSize == 0 || !LiesInDataArea(*this, *dataStart, package.Length())) return {};

    platform::File out;
    out.Open(path, platform::OpenMode::kWorkFile, platform::ShareMode::kExclusive);
    const std::optional<std::vector<uint8_t>> expanded = ReadAndExpand(*this, package, *dataStart);
    if (expanded && !expanded->empty()) {
      out.Seek(0);
      out.Write(expanded->data(), expanded->size());
      // A file left from an earlier member of the same name must not keep
      // its longer tail.
      out.SetLength(expanded->size());
      extracted = true;
    }
    out.Close();
  } catch (const platform::FileError&) {
    extracted = false;
  }

  try {
    if (dataStart) package.Seek(*dataStart);
  } catch (const platform::FileError&) {
    // The next member's own reads report the broken file.
  }
  return extracted ? path : std::string();
}

int CPackageItem::Extract(platform::File& package, const std::string& workFolder, std::string& mainPath) const {
  mainPath = mainMember.Extract(package, workFolder);
  bool ok = !mainPath.empty();
  for (const CPackageMember& member : attachedMembers) member.Extract(package, workFolder);
  if (extraFlag != 0 && extraMember.Extract(package, workFolder).empty()) ok = false;
  return ok ? 1 : 0;
}

int CPaperPackage::ExtractMembers(PaperList* list) {
  workFolder_.reset();
  const std::string temp = platform::GetTempPath();
  if (temp.empty()) {
    RefuseWorkFolder(platform::TempPathProblem());
    return 0;
  }
  // The folder must be the user's own: through a link, or in a folder that
  // someone else controls, members and Close's deletions would land
  // elsewhere. An existing private folder is used as it is.
  const std::string folder = temp + kWorkFolderName;
  if (const platform::FolderProblem problem = platform::PreparePrivateFolder(folder, true);
      problem != platform::FolderProblem::kNone) {
    RefuseWorkFolder(platform::FolderProblemText(problem, folder));
    return 0;
  }
  workFolder_ = folder;

  int result = 1;
  for (const std::unique_ptr<CPackageItem>& item : contents_.items) {
    std::string mainPath;
    if (!file_ || !file_->IsOpen() || !item->Extract(*file_, *workFolder_, mainPath)) {
      result = 0;
      continue;
    }
    if (!list) continue;
    const std::string fileName = text::SplitPath(mainPath).name;
    for (const std::unique_ptr<CPaperListEntry>& entry : *list) {
      if (entry->memberPath == fileName) {
        entry->memberPath = mainPath;
        break;
      }
    }
  }
  return result;
}

}  // namespace package
