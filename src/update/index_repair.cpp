#include "update/index_repair.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "paperfiles/maker_file_reader.h"
#include "paperfiles/maker_table.h"
#include "paperfiles/paper_index.h"
#include "paperfiles/rewrite_journal.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"
#include "text/sjis.h"
#include "update/history_undo.h"
#include "update/paper_updater.h"
#include "update/run_history.h"
#include "update/run_record.h"

namespace update {
namespace {

using paperfiles::CMakerEntry;
using paperfiles::CMakerFileEntry;
using paperfiles::CPaperIndex;
using paperfiles::IndexModel;

constexpr char kDefaultAuxName1[] = "emf";
constexpr char kDefaultAuxName2[] = "jpg";

// A maker file of the folder and what reading it gave.
struct FolderFile {
  std::string name;
  paperfiles::MakerFileCode code = paperfiles::MakerFileCode::kOk;
  std::unique_ptr<CMakerFileEntry> summary;  // when it could be read
};

// Where the old index listed a file first.
struct OldListing {
  const CMakerEntry* maker = nullptr;
  const CMakerFileEntry* file = nullptr;
};

OldListing FindOldListing(const IndexModel& old, const std::string& fileName) {
  for (const auto& maker : old.MakerEntries())
    for (const auto& file : maker->fileEntries)
      if (text::EqualsNoCase(file->name, fileName)) return {maker.get(), file.get()};
  return {};
}

// Every maker file of the folder, read.
std::vector<FolderFile> ReadFolderFiles(const std::string& folder) {
  std::vector<FolderFile> files;
  for (const platform::FindEntry& entry : platform::FindFiles(text::JoinInFolder(folder, "*.qpl"))) {
    if ((entry.attributes & platform::kAttrDirectory) || text::EqualsNoCase(entry.name, kPaperIndexName)) continue;
    FolderFile file;
    file.name = entry.name;
    auto summary = std::make_unique<CMakerFileEntry>();
    file.code = paperfiles::ReadMakerSummaryAt(text::JoinInFolder(folder, entry.name), *summary);
    if (file.code == paperfiles::MakerFileCode::kOk) file.summary = std::move(summary);
    files.push_back(std::move(file));
  }
  return files;
}

// The order without an old index: the maker table's files in its order,
// then the others by name, as the system compares names.
bool ComesFirstWithoutIndex(const FolderFile& a, const FolderFile& b) {
  const paperfiles::MakerTableRow* rowA = paperfiles::MakerTableRowForFile(a.name);
  const paperfiles::MakerTableRow* rowB = paperfiles::MakerTableRowForFile(b.name);
  if (rowA && rowB) return rowA < rowB;
  if (rowA || rowB) return rowA != nullptr;
  return text::CompareNoCase(a.name, b.name) < 0;
}

// The folder's files in the order the new index lists them: first those the
// old index listed, in its order, then the rest.
std::vector<FolderFile*> ListingOrder(std::vector<FolderFile>& files, const IndexModel& old) {
  std::vector<FolderFile*> order;
  auto listed = [&order](const FolderFile& file) { return std::find(order.begin(), order.end(), &file) != order.end(); };
  for (const auto& maker : old.MakerEntries())
    for (const auto& oldFile : maker->fileEntries)
      for (FolderFile& file : files)
        if (text::EqualsNoCase(file.name, oldFile->name) && !listed(file)) order.push_back(&file);
  std::vector<FolderFile*> rest;
  for (FolderFile& file : files)
    if (!listed(file)) rest.push_back(&file);
  std::stable_sort(rest.begin(), rest.end(), [](const FolderFile* a, const FolderFile* b) { return ComesFirstWithoutIndex(*a, *b); });
  order.insert(order.end(), rest.begin(), rest.end());
  return order;
}

// The file entry a file gets in the new index, or null when it gets none.
std::unique_ptr<CMakerFileEntry> NewFileEntry(FolderFile& file, const OldListing& old) {
  if (file.summary) {
    std::unique_ptr<CMakerFileEntry> entry = std::move(file.summary);
    // Spelt as the old index spelt it, else as the folder does.
    entry->name = old.file ? old.file->name : file.name;
    // Papers that carry no maker: the maker the old index listed the file
    // under, else the maker table's maker of the file.
    if (entry->makerName.empty()) {
      if (old.maker) {
        entry->makerName = old.maker->name;
      } else if (const paperfiles::MakerTableRow* row = paperfiles::MakerTableRowForFile(file.name)) {
        entry->makerName = row->makerName;
      }
    }
    if (entry->makerId == 0 && old.maker) entry->makerId = old.maker->makerId;
    return entry;
  }
  if (!old.file) return nullptr;
  // Cannot be read now: kept as the old index listed it, so that nothing is
  // lost and the maker's papers still go where they went.
  auto entry = std::make_unique<CMakerFileEntry>();
  entry->name = old.file->name;
  entry->makerName = old.maker->name;
  entry->makerId = old.maker->makerId;
  for (const auto& paper : old.file->paperEntries) entry->paperEntries.push_back(std::make_unique<paperfiles::CPaperEntry>(*paper));
  return entry;
}

// The auxiliary folder names the old index gives, when it gives usable ones.
bool UsableAuxNames(const IndexModel& old) {
  auto usable = [](const std::optional<std::string>& name) { return name && (name->empty() || text::IsPlainFileName(*name)); };
  return usable(old.AuxName1()) && usable(old.AuxName2());
}

void ChooseAuxNames(IndexRepair& repair, const IndexModel& old, const std::optional<AuxFolderNames>& given) {
  if (given) {
    repair.auxSource = IndexRepair::AuxSource::kGiven;
    repair.auxName1 = given->first;
    repair.auxName2 = given->second;
  } else if (UsableAuxNames(old)) {
    repair.auxSource = IndexRepair::AuxSource::kOldIndex;
    repair.auxName1 = *old.AuxName1();
    repair.auxName2 = *old.AuxName2();
  } else {
    repair.auxSource = IndexRepair::AuxSource::kDefault;
    repair.auxName1 = kDefaultAuxName1;
    repair.auxName2 = kDefaultAuxName2;
  }
}

// Fills the index's model from the folder's files and what the old index
// knew, and notes in repair what became of every file.
void BuildModel(CPaperIndex& index, IndexRepair& repair, std::vector<FolderFile>& files, const IndexModel& old) {
  // The lists keep what the old index listed: a run never drops a maker or
  // a category, and the first name given to an id stays.
  if (old.Makers())
    for (const auto& pair : old.Makers()->pairs) index.ListMaker(std::make_unique<paperfiles::CIdNamePair>(*pair));
  if (old.Categories())
    for (const auto& pair : old.Categories()->pairs)
      index.ListCategory(std::make_unique<paperfiles::CIdNamePair>(*pair));
  // A name that cannot be copied leaves the model unwritable: the commit fails.
  (void)index.SetAuxNames(repair.auxName1, repair.auxName2);

  std::vector<RepairedFile> notListed;
  for (FolderFile* file : ListingOrder(files, old)) {
    const OldListing listing = FindOldListing(old, file->name);
    RepairedFile repaired;
    repaired.name = listing.file ? listing.file->name : file->name;
    repaired.code = file->code;
    repaired.state = file->summary ? RepairedFile::State::kIndexed : RepairedFile::State::kKept;
    std::unique_ptr<CMakerFileEntry> entry = NewFileEntry(*file, listing);
    if (!entry) {
      repaired.state = RepairedFile::State::kLeftOut;
      notListed.push_back(std::move(repaired));
      continue;
    }
    repaired.maker = entry->makerName;
    repaired.papers = entry->paperEntries.size();
    if (index.MergeFileEntry(std::move(entry)) == paperfiles::IndexModel::MergeResult::kDropped) {
      // Its summary could not be had in memory: left out, like a file that
      // cannot be read, so that a killed run's record naming it is kept.
      repaired.state = RepairedFile::State::kLeftOut;
      repaired.code = paperfiles::MakerFileCode::kSummaryBufferNotObtained;
      repaired.maker.clear();
      repaired.papers = 0;
      notListed.push_back(std::move(repaired));
      continue;
    }
    repair.files.push_back(std::move(repaired));
  }
  for (const auto& maker : old.MakerEntries()) {
    for (const auto& oldFile : maker->fileEntries) {
      const bool there = std::any_of(files.begin(), files.end(), [&](const FolderFile& f) { return text::EqualsNoCase(f.name, oldFile->name); });
      const bool noted = std::any_of(notListed.begin(), notListed.end(), [&](const RepairedFile& f) { return text::EqualsNoCase(f.name, oldFile->name); });
      if (there || noted) continue;
      RepairedFile dropped;
      dropped.name = oldFile->name;
      dropped.state = RepairedFile::State::kDropped;
      notListed.push_back(std::move(dropped));
    }
  }
  for (RepairedFile& file : notListed) repair.files.push_back(std::move(file));
}

// Whether the index file open in file already holds image, apart from the
// date of writing in its header (a file that cannot be read does not).
bool HoldsImage(platform::File& file, std::vector<uint8_t> image) {
  const platform::Expected<uint64_t> length = file.Length();
  if (!length || *length != image.size() || !file.Seek(0)) return false;
  std::vector<uint8_t> bytes(image.size());
  const platform::Expected<size_t> read = file.Read(bytes.data(), bytes.size());
  if (!read || *read != bytes.size()) return false;
  std::copy_n(bytes.begin() + paperfiles::kHeaderYearOffset, 3, image.begin() + paperfiles::kHeaderYearOffset);
  return bytes == image;
}

bool NamesUnreadableFile(const std::vector<std::string>& recorded, const std::vector<RepairedFile>& files) {
  for (const std::string& name : recorded)
    for (const RepairedFile& file : files)
      if (text::EqualsNoCase(name, file.name) && file.code != paperfiles::MakerFileCode::kOk) return true;
  return false;
}

}  // namespace

IndexRepair RepairIndex(const std::string& folder, const std::optional<AuxFolderNames>& auxNames,
                        HistoryLimits limits) {
  IndexRepair repair;
  // A file that an interrupted in-place rewrite left torn gets its old bytes
  // back before anything is read, and an undo that a cut stopped is finished.
  paperfiles::RestoreInterruptedRewrites(folder);
  FinishInterruptedUndo(folder);
  RunHistory history(limits);
  HistoryRun run;
  run.kind = HistoryRun::Kind::kRepair;
  history.Describe(std::move(run));
  CPaperIndex index(text::JoinInFolder(folder, kPaperIndexName));
  index.SetKeeper(&history);
  IndexModel old;
  switch (index.OpenForRebuild(old)) {
    case CPaperIndex::RebuildOpenResult::kOpenFailed: repair.outcome = IndexRepair::Outcome::kIndexBusy; return repair;
    case CPaperIndex::RebuildOpenResult::kMissing: repair.oldIndex = IndexRepair::OldIndex::kMissing; break;
    case CPaperIndex::RebuildOpenResult::kReadInPart: repair.oldIndex = IndexRepair::OldIndex::kReadInPart; break;
    case CPaperIndex::RebuildOpenResult::kReadWhole: repair.oldIndex = IndexRepair::OldIndex::kReadWhole; break;
  }
  // The index is held now, so no run is under way in this folder.
  RemoveRunLeftovers(folder);
  history.Start(folder);
  const std::optional<std::vector<std::string>> recorded = ReadRunRecord(folder);
  repair.interruptedRun = recorded.has_value();

  std::vector<FolderFile> files = ReadFolderFiles(folder);
  ChooseAuxNames(repair, old, auxNames);
  BuildModel(index, repair, files, old);
  if (index.MakerEntries().empty()) {
    repair.outcome = IndexRepair::Outcome::kNoMakerFiles;
    return repair;  // the index is let go unwritten
  }
  const std::optional<std::vector<uint8_t>> image = paperfiles::BuildIndexImage(index);
  if (image && index.File() && repair.oldIndex == IndexRepair::OldIndex::kReadWhole &&
      HoldsImage(*index.File(), *image))
    repair.outcome = IndexRepair::Outcome::kAlreadyMatched;
  if (repair.outcome != IndexRepair::Outcome::kAlreadyMatched) {
    repair.outcome = index.Commit() == CPaperIndex::CommitResult::kCommitted ? IndexRepair::Outcome::kWritten
                                                                             : IndexRepair::Outcome::kWriteFailed;
  }
  // Sealed before a killed run's record goes, as a run's commit does; the
  // index is let go first, so that its digest can be taken.
  index.Release();
  if (repair.Succeeded()) (void)history.Seal();
  if (recorded && repair.Succeeded()) {
    // Every file the record names is listed as it is now. One that cannot
    // be read is kept for a person to look at, as a run's recovery keeps it.
    if (NamesUnreadableFile(*recorded, repair.files)) {
      (void)SetRunRecordAside(folder);
    } else {
      DeleteRunRecord(folder);
    }
  }
  if (repair.Succeeded()) history.Prune();
  return repair;
}

}  // namespace update
