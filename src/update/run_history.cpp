#include "update/run_history.h"

#include <algorithm>
#include <new>

#include "paperfiles/replacement_file.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"
#include "text/sjis.h"
#include "update/history_store.h"

namespace update {
namespace {

// Copies the file's bytes into a new file at copy, flushed and put in place:
// a cut leaves no torn copy under that name.
platform::Status CopyWhole(const std::string& from, const std::string& copy) {
  paperfiles::ReplacementFile out(copy);
  platform::Status status = out.CopyFrom(from);
  if (status) status = out.Replace(platform::FolderFlush::kLater);
  return status;
}

// An empty file, in one step.
platform::Status MakeEmptyFile(const std::string& path) {
  platform::File file;
  if (platform::Status made = file.Open(path, platform::OpenMode::kCreateNew, platform::ShareMode::kExclusive); !made)
    return made;
  return file.Close();
}

}  // namespace

platform::FileTime NowFileTime() {
  platform::FileTime now = 0;
  (void)platform::SystemTimeToFileTime(platform::GetSystemTime(), now);
  return now;
}

void RunHistory::Start(const std::string& paperFolder) {
  paperFolder_ = text::WithoutTrailingBackslash(paperFolder);
  run_.time = NowFileTime();
  if (limits_.KeepsNothing()) return;
  const std::optional<std::string> history = FindHistoryFolder(paperFolder_);
  if (!history) return;
  RemoveHistoryLeftovers(*history);
  const std::vector<HistoryEntry> entries = ReadHistoryEntries(*history);
  if (entries.empty() || entries.front().state != HistoryEntry::State::kUnderWay) return;
  // A run stopped: what it replaced is this run's to seal.
  const HistoryEntry& stopped = entries.front();
  historyFolder_ = *history;
  entry_ = stopped.path;
  number_ = stopped.number;
  if (stopped.manifest) {
    earlierRuns_ = stopped.manifest->runs;
  } else {
    earlierRuns_.push_back(HistoryRun{});  // a run that left no readable note
  }
  for (HistoryRun& run : earlierRuns_) run.interrupted = true;
  for (const EntryFile& file : stopped.files) {
    Covered covered;
    covered.folder = file.folder;
    covered.name = file.name;
    covered.made = file.made;
    covered.target =
        text::JoinInFolder(text::JoinInFolder(paperFolder_, file.folder), file.name);  // "": the paper folder
    covered.kept = text::JoinInFolder(entry_, EntryFileName(file.folder, file.name, file.made));
    covered_.push_back(std::move(covered));
  }
}

void RunHistory::NotePaper(HistoryPaper paper) {
  if (limits_.KeepsNothing()) return;
  try {
    papers_.push_back(std::move(paper));
  } catch (const std::bad_alloc&) {
    // The list of papers is for people: the files are what an undo needs.
  }
}

std::optional<std::pair<std::string, std::string>> RunHistory::Relative(const std::string& target) const {
  const text::PathParts parts = text::SplitPath(target);
  if (!text::IsPlainFileName(parts.name)) return std::nullopt;
  if (text::EqualsNoCase(parts.folder, paperFolder_)) return std::make_pair(std::string(), std::string(parts.name));
  const text::PathParts folder = text::SplitPath(parts.folder);
  if (text::EqualsNoCase(folder.folder, paperFolder_) && text::IsPlainFileName(folder.name))
    return std::make_pair(std::string(folder.name), std::string(parts.name));
  return std::nullopt;
}

RunHistory::Covered* RunHistory::Find(const std::string& folder, const std::string& name) {
  for (Covered& file : covered_)
    if (text::EqualsNoCase(file.folder, folder) && text::EqualsNoCase(file.name, name)) return &file;
  return nullptr;
}

platform::Status RunHistory::MakeEntry() {
  if (!entry_.empty()) return {};
  const platform::Expected<std::string> history = MakeHistoryFolder(paperFolder_);
  if (!history) return history.Error();
  uint32_t number = 1;
  for (const platform::FindEntry& found : platform::FindFiles(text::JoinInFolder(*history, "*")))
    if (const std::optional<uint32_t> taken = update::EntryNumber(found.name.substr(0, 8)))
      number = std::max(number, *taken + 1);
  const std::string path = text::JoinInFolder(*history, EntryFolderName(number));
  if (platform::Status made = platform::CreateDirectory(path); !made) return made;
  HistoryManifest note;
  note.sealed = false;
  note.number = number;
  note.runs.push_back(run_);
  platform::Status status = WriteHistoryFile(text::JoinInFolder(path, kRunNoteName), WriteManifest(note));
  if (status) status = platform::FlushFolder(*history);  // the entry's name
  if (!status) return status;
  historyFolder_ = *history;
  entry_ = path;
  number_ = number;
  return {};
}

platform::Status RunHistory::Keep(const Covered& file, Replace how) {
  if (file.made) return MakeEmptyFile(file.kept);
  // A second name costs nothing, but where the file is written over in
  // place it would show the new bytes: a copy then, and wherever the file
  // system has no second names.
  if (how == Replace::kWhole && platform::CreateHardLink(file.target, file.kept)) return {};
  if (platform::GetFileAttributes(file.kept)) (void)platform::DeleteFile(file.kept);  // a link that half came
  return CopyWhole(file.target, file.kept);
}

// A failed allocation goes on to the caller, as any allocation of a replace
// does: the file is not replaced then.
platform::Status RunHistory::BeforeReplace(const std::string& target, Replace how) {
  if (limits_.KeepsNothing()) return {};
  hasher_.WaitFor(target);  // the file is about to change under a reader
  const std::optional<std::pair<std::string, std::string>> relative = Relative(target);
  // The history keeps the paper folder's files only, and never a name a
  // cut replacement leaves behind.
  if (!relative || !ParseEntryFileName(EntryFileName(relative->first, relative->second, false)))
    return platform::FileError(platform::kErrorAccessDenied, target);
  if (Find(relative->first, relative->second)) return {};  // kept before its first replace
  if (platform::Status made = MakeEntry(); !made) return made;
  Covered file;
  file.folder = relative->first;
  file.name = relative->second;
  file.target = target;
  const std::optional<uint32_t> attributes = platform::GetFileAttributes(target);
  file.made = !attributes;
  if (attributes && (*attributes & platform::kAttrDirectory))
    return platform::FileError(platform::kErrorAccessDenied, target);
  file.kept = text::JoinInFolder(entry_, EntryFileName(file.folder, file.name, file.made));
  covered_.reserve(covered_.size() + 1);  // so that a kept file is always listed
  if (platform::Status kept = Keep(file, how); !kept) return kept;
  // The kept name is on the disk before the file it stands for changes.
  if (platform::Status flushed = platform::FlushFolder(entry_); !flushed) return flushed;
  covered_.push_back(std::move(file));
  return {};
}

void RunHistory::AfterReplace(const std::string& target) {
  if (limits_.KeepsNothing()) return;
  try {
    const std::optional<std::pair<std::string, std::string>> relative = Relative(target);
    Covered* file = relative ? Find(relative->first, relative->second) : nullptr;
    if (!file) return;
    if (!file->made && !file->beforeQueued) {
      hasher_.Queue(file->kept);
      file->beforeQueued = true;
    }
    hasher_.Queue(target);
  } catch (const std::bad_alloc&) {
    // Not queued: the seal reads the file itself.
  }
}

void RunHistory::BeforeHold(const std::string& target) {
  if (platform::kJobsKeepFilesFromBeingHeld) hasher_.WaitFor(target);
}

std::optional<platform::FileDigest> RunHistory::Digest(const std::string& path, bool& failed) {
  std::optional<platform::Expected<platform::FileDigest>> digest = hasher_.Take(path);
  if (!digest) digest.emplace(platform::HashFile(path));
  if (!*digest) {
    failed = true;
    return std::nullopt;
  }
  return **digest;
}

bool RunHistory::Seal() {
  if (limits_.KeepsNothing() || entry_.empty()) return true;
  try {
    HistoryManifest manifest;
    manifest.number = number_;
    manifest.runs = earlierRuns_;
    manifest.runs.push_back(run_);
    manifest.papers = papers_;
    std::vector<std::string> unchanged;
    bool failed = false;
    for (const Covered& file : covered_) {
      HistoryFile entry{file.folder, file.name, std::nullopt, std::nullopt};
      if (!file.made) entry.before = Digest(file.kept, failed);
      if (platform::GetFileAttributes(file.target)) entry.after = Digest(file.target, failed);
      if (failed) return false;
      if (entry.before == entry.after) {
        unchanged.push_back(file.kept);
        continue;
      }
      manifest.files.push_back(std::move(entry));
    }
    if (manifest.files.empty()) {
      // Nothing changed: nothing to take back, and a history made for it goes too.
      (void)RemoveEntry(historyFolder_, number_);
      (void)platform::RemoveDirectory(historyFolder_);  // only when empty
      entry_.clear();
      return true;
    }
    if (!WriteHistoryFile(text::JoinInFolder(entry_, kManifestName), WriteManifest(manifest))) return false;
    for (const std::string& kept : unchanged) (void)platform::DeleteFile(kept);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void RunHistory::Prune() {
  if (limits_.KeepsNothing() || historyFolder_.empty()) return;
  try {
    PruneHistory(historyFolder_, limits_);
  } catch (const std::bad_alloc&) {
    // Pruned by a later run.
  }
}

std::optional<uint32_t> RunHistory::EntryNumber() const {
  if (entry_.empty()) return std::nullopt;
  return number_;
}

}  // namespace update
