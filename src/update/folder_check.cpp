#include "update/folder_check.h"

#include <algorithm>
#include <set>

#include "paperfiles/maker_file_reader.h"
#include "paperfiles/paper_index.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"
#include "text/sjis.h"
#include "update/paper_updater.h"
#include "update/run_record.h"

namespace update {
namespace {

// Names of the index and its files, compared as the system compares file
// names.
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return text::CompareNoCase(a, b) < 0; }
};

// The index's file entry against the summary of the file on disk.
CheckedFile CheckListedFile(const std::string& path, const paperfiles::CMakerFileEntry& indexed,
                            const std::string& maker) {
  CheckedFile checked;
  checked.name = indexed.name;
  checked.maker = maker;
  if (!platform::GetFileAttributes(path)) {
    checked.state = CheckedFile::State::kMissing;
    return checked;
  }
  paperfiles::CMakerFileEntry actual;
  const paperfiles::MakerFileCode code = paperfiles::ReadMakerSummaryAt(path, actual);
  if (code != paperfiles::MakerFileCode::kOk) {
    checked.state = CheckedFile::State::kUnreadable;
    checked.summaryCode = code;
    return checked;
  }
  checked.indexedPapers = indexed.paperEntries.size();
  checked.actualPapers = actual.paperEntries.size();
  for (size_t i = 0; i < std::min(checked.indexedPapers, checked.actualPapers); ++i) {
    const paperfiles::CPaperEntry& a = *indexed.paperEntries[i];
    const paperfiles::CPaperEntry& b = *actual.paperEntries[i];
    if (a != b) checked.mismatches.push_back({i, a, b});
  }
  return checked;
}

}  // namespace

FolderCheck CheckPaperFolder(const std::string& folder) {
  auto join = [&folder](const std::string& name) {
    return text::JoinFolderAndName(folder, name, {.slashEndsFolder = true, .emptyFolderGivesName = true});
  };
  FolderCheck check;
  check.indexPath = join(kPaperIndexName);
  if (!platform::GetFileAttributes(check.indexPath)) {
    check.index = FolderCheck::Index::kMissing;
    return check;
  }
  // Read without writing it or shutting writers out for longer than the read.
  paperfiles::IndexModel index;
  platform::File indexFile;
  if (!indexFile.Open(check.indexPath, platform::OpenMode::kRead, platform::ShareMode::kDenyWrite) ||
      !paperfiles::ReadIndex(indexFile, index)) {
    check.index = FolderCheck::Index::kUnreadable;
    return check;
  }
  indexFile.Abort();  // only read
  std::set<std::string, NoCaseLess> listed;
  for (const auto& maker : index.MakerEntries()) {
    for (const auto& fileEntry : maker->fileEntries) {
      listed.insert(fileEntry->name);
      check.files.push_back(CheckListedFile(join(fileEntry->name), *fileEntry, maker->name));
    }
  }
  check.interruptedRun = ReadRunRecord(folder);
  for (const platform::FindEntry& entry : platform::FindFiles(join("*.qpl"))) {
    if ((entry.attributes & platform::kAttrDirectory) || text::EqualsNoCase(entry.name, kPaperIndexName)) continue;
    if (listed.count(entry.name)) continue;
    CheckedFile unlisted;
    unlisted.name = entry.name;
    unlisted.state = CheckedFile::State::kNotIndexed;
    check.files.push_back(unlisted);
  }
  return check;
}

}  // namespace update
