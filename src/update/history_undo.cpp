#include "update/history_undo.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <set>

#include "paperfiles/replacement_file.h"
#include "platform/file.h"
#include "platform/file_hasher.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"
#include "platform/write_access.h"
#include "text/sjis.h"
#include "update/history_store.h"
#include "update/paper_updater.h"
#include "update/run_record.h"

namespace update {
namespace {

using Result = UndoOutcome::Result;

constexpr char kUndoFirstLine[] = "paper helper undo 1";
constexpr uint64_t kUndoRecordLimit = 64 * 1024;

struct NoCase {
  bool operator()(const std::string& a, const std::string& b) const { return text::CompareNoCase(a, b) < 0; }
};

// One file the entries cover, and what the undo makes of it.
struct Target {
  std::string folder;
  std::string name;
  std::string path;                                         // in the paper folder
  std::optional<platform::FileDigest> now;                  // as it is (none: missing)
  std::optional<platform::FileDigest> wanted;               // as the oldest entry found it
  std::string source;                                       // the kept file with those bytes
  std::vector<std::optional<platform::FileDigest>> leftAs;  // as each entry left it, newest first
};
using Targets = std::map<std::string, Target, NoCase>;

std::string KeptPath(const HistoryEntry& entry, const HistoryFile& file) {
  return text::JoinInFolder(entry.path, EntryFileName(file.folder, file.name, false));
}

bool IsIndex(const HistoryFile& file) { return file.folder.empty() && text::EqualsNoCase(file.name, kPaperIndexName); }

// The file as it is: its digest, none when it is missing, or why it cannot
// be read. The index is read through the undo's own hold on it.
platform::Expected<std::optional<platform::FileDigest>> Current(const std::string& path, platform::File* held) {
  if (!platform::GetFileAttributes(path)) return std::optional<platform::FileDigest>();
  const platform::Expected<platform::FileDigest> digest =
      held && held->IsOpen() ? platform::HashOpenFile(*held) : platform::HashFile(path);
  if (!digest) return digest.Error();
  return std::optional<platform::FileDigest>(*digest);
}

// Whether a kept file is a plain file of the entry with the bytes its manifest gives.
bool KeptFileHolds(const std::string& path, const platform::FileDigest& expected) {
  for (const platform::FindEntry& entry : platform::FindFiles(path)) {
    if (!text::EqualsNoCase(entry.name, text::SplitPath(path).name)) continue;
    if (entry.attributes & (platform::kAttrDirectory | platform::kAttrReparsePoint)) return false;
    const platform::Expected<platform::FileDigest> digest = platform::HashFile(path);
    return digest && *digest == expected;
  }
  return false;
}

// The targets of the entries (newest first), each with its state now.
// Answers a file that cannot be read in failure.
platform::Status CollectTargets(const std::string& paperFolder, const std::vector<const HistoryEntry*>& entries,
                                platform::File& heldIndex, Targets& targets) {
  for (const HistoryEntry* entry : entries) {
    for (const HistoryFile& file : entry->manifest->files) {
      const std::string relative = RelativePath(file);
      auto found = targets.find(relative);
      if (found == targets.end()) {
        Target target;
        target.folder = file.folder;
        target.name = file.name;
        // "" as the folder gives the paper folder itself.
        target.path = text::JoinInFolder(text::JoinInFolder(paperFolder, file.folder), file.name);
        const platform::Expected<std::optional<platform::FileDigest>> now =
            Current(target.path, IsIndex(file) ? &heldIndex : nullptr);
        if (!now) return now.Error();
        target.now = *now;
        found = targets.emplace(relative, std::move(target)).first;
      }
      Target& target = found->second;
      target.leftAs.push_back(file.after);
      target.wanted = file.before;
      target.source = file.before ? KeptPath(*entry, file) : std::string();
    }
  }
  return {};
}

std::vector<UndoStep> StepsOf(const Targets& targets) {
  std::vector<UndoStep> steps;
  for (const auto& [relative, target] : targets) {
    if (target.now == target.wanted) continue;
    steps.push_back({relative, target.wanted ? UndoStep::Action::kRestore : UndoStep::Action::kDelete});
  }
  return steps;
}

std::vector<uint8_t> UndoRecord(const std::vector<uint32_t>& entries) {
  std::string text = std::string(kUndoFirstLine) + "\r\n";
  for (const uint32_t number : entries) text += std::to_string(number) + "\r\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

// The entries an undo record names; nullopt when it is not one.
std::optional<std::vector<uint32_t>> ReadUndoRecord(const std::vector<uint8_t>& bytes) {
  const std::string text(bytes.begin(), bytes.end());
  std::vector<uint32_t> entries;
  size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) return std::nullopt;  // cut short: never written so
    const std::string line = text.substr(at, end - at);
    at = end + 2;
    if (first) {
      if (line != kUndoFirstLine) return std::nullopt;
      first = false;
      continue;
    }
    uint32_t number = 0;
    if (line.empty() ||
        std::from_chars(line.data(), line.data() + line.size(), number).ptr != line.data() + line.size())
      return std::nullopt;
    entries.push_back(number);
  }
  if (first) return std::nullopt;
  return entries;
}

// Holds the index, where there is one, so that no run starts meanwhile (a
// run holds it for itself alone, and is refused while it is held so).
bool HoldIndex(const std::string& paperFolder, platform::File& index) {
  const std::string path = text::JoinInFolder(paperFolder, kPaperIndexName);
  if (!platform::GetFileAttributes(path)) return true;
  return static_cast<bool>(index.Open(path, platform::OpenMode::kRead, platform::ShareMode::kExclusive));
}

// Flushes the folders the steps changed, then takes the entries and the
// record away.
void Settle(const std::string& history, const Targets& targets, const std::vector<uint32_t>& removed) {
  std::set<std::string, NoCase> folders;
  for (const auto& [relative, target] : targets) folders.insert(text::SplitPath(target.path).folder);
  for (const std::string& folder : folders) (void)platform::FlushFolder(folder);
  for (const uint32_t number : removed) (void)RemoveEntry(history, number);
  (void)platform::DeleteFile(text::JoinInFolder(history, kUndoRecordName));
  (void)platform::FlushFolder(history);
  (void)platform::RemoveDirectory(history);  // an empty history goes (one with entries left stays)
}

// The selected entries, newest first, or why they cannot be taken back.
struct Selection {
  std::vector<const HistoryEntry*> entries;
  Result refusal = Result::kUndone;
  std::string file;
  std::string detail;
};

Selection Select(const std::vector<HistoryEntry>& all, std::optional<uint32_t> to) {
  Selection selection;
  if (all.empty()) {
    selection.refusal = Result::kNothingToUndo;
    return selection;
  }
  if (all.front().state == HistoryEntry::State::kUnderWay) {
    selection.refusal = Result::kInterruptedRun;
    return selection;
  }
  if (to && std::none_of(all.begin(), all.end(), [&](const HistoryEntry& e) { return e.number == *to; })) {
    selection.refusal = Result::kNoSuchEntry;
    return selection;
  }
  for (const HistoryEntry& entry : all) {
    if (to ? entry.number < *to : !selection.entries.empty()) break;
    if (entry.state != HistoryEntry::State::kSealed) {
      selection.refusal = Result::kDamagedHistory;
      selection.file = text::JoinInFolder(entry.path, kManifestName);
      selection.detail = entry.problem;
      return selection;
    }
    selection.entries.push_back(&entry);
  }
  return selection;
}

}  // namespace

bool UndoWasInterrupted(const std::string& paperFolder) {
  const std::optional<std::string> history = FindHistoryFolder(text::WithoutTrailingBackslash(paperFolder));
  return history && platform::GetFileAttributes(text::JoinInFolder(*history, kUndoRecordName));
}

UndoOutcome UndoRuns(const std::string& paperFolderGiven, std::optional<uint32_t> to, bool dryRun) {
  const std::string paperFolder = text::WithoutTrailingBackslash(paperFolderGiven);
  UndoOutcome outcome;
  const auto refuse = [&outcome](Result result, std::string file = {}, std::string detail = {}) {
    outcome.result = result;
    outcome.file = std::move(file);
    outcome.detail = std::move(detail);
    return outcome;
  };
  if (UndoWasInterrupted(paperFolder)) {
    if (dryRun) return refuse(Result::kInterruptedUndo);
    FinishInterruptedUndo(paperFolder);
  }
  platform::File index;
  if (!HoldIndex(paperFolder, index)) return refuse(Result::kIndexBusy, kPaperIndexName);
  if (ReadRunRecord(paperFolder)) return refuse(Result::kInterruptedRun);
  // The index is held: no run is under way, and what a killed one (or a
  // killed undo) left can go.
  if (!dryRun) RemoveRunLeftovers(paperFolder);
  const std::optional<std::string> history = FindHistoryFolder(paperFolder);
  if (!history) return refuse(Result::kNothingToUndo);
  if (platform::Status listed = platform::CanListFolder(*history); !listed)
    return refuse(Result::kUnreadable, *history, listed.Error().Describe());
  const std::vector<HistoryEntry> all = ReadHistoryEntries(*history);
  const Selection selection = Select(all, to);
  if (selection.refusal != Result::kUndone) return refuse(selection.refusal, selection.file, selection.detail);
  for (const HistoryEntry* entry : selection.entries) outcome.entries.push_back(entry->number);

  // Every kept file must hold what its manifest says it holds.
  for (const HistoryEntry* entry : selection.entries)
    for (const HistoryFile& file : entry->manifest->files)
      if (file.before && !KeptFileHolds(KeptPath(*entry, file), *file.before))
        return refuse(Result::kDamagedHistory, KeptPath(*entry, file),
                      "the kept copy of " + RelativePath(file) + " does not match its manifest");

  Targets targets;
  if (platform::Status read = CollectTargets(paperFolder, selection.entries, index, targets); !read)
    return refuse(Result::kUnreadable, read.Error().Path(), read.Error().Describe());
  // Every file must be as the newest run that changed it left it.
  for (const auto& [relative, target] : targets)
    if (target.now != target.leftAs.front())
      return refuse(Result::kChangedSince, relative,
                    target.now ? "it was changed after the run" : "it was deleted after the run");
  outcome.steps = StepsOf(targets);
  // What the undo must be let write, asked without writing: a folder or file
  // that refuses is named before anything changes (and a dry run says so).
  if (!platform::MayWrite(*history)) return refuse(Result::kWriteFailed, *history, "may not be written");
  for (const auto& [relative, target] : targets) {
    if (target.now == target.wanted) continue;
    const std::string folder = text::SplitPath(target.path).folder;
    const bool inPlace = target.wanted && target.now && platform::MayWrite(target.path);
    if (!platform::MayWrite(folder) && !inPlace) return refuse(Result::kWriteFailed, relative, "may not be written");
  }
  if (dryRun) {
    outcome.result = Result::kUndone;
    return outcome;
  }

  // Every old file's bytes go beside it first: a full disk stops the undo
  // here. The index goes in place last: until then it lists what the maker
  // files held after the runs.
  std::vector<const Target*> restored;
  for (const bool indexPass : {false, true})
    for (const auto& [relative, target] : targets)
      if (target.now != target.wanted && target.wanted &&
          indexPass == (target.folder.empty() && text::EqualsNoCase(target.name, kPaperIndexName)))
        restored.push_back(&target);
  std::vector<std::unique_ptr<paperfiles::ReplacementFile>> restores;
  for (const Target* target : restored) {
    restores.push_back(std::make_unique<paperfiles::ReplacementFile>(target->path));
    if (platform::Status prepared = restores.back()->CopyFrom(target->source); !prepared)
      return refuse(Result::kWriteFailed, target->path, prepared.Error().Describe());
  }
  if (platform::Status recorded =
          WriteHistoryFile(text::JoinInFolder(*history, kUndoRecordName), UndoRecord(outcome.entries));
      !recorded)
    return refuse(Result::kWriteFailed, text::JoinInFolder(*history, kUndoRecordName), recorded.Error().Describe());
  index.Abort();  // Windows replaces no file that is held
  for (const auto& [relative, target] : targets) {
    if (target.now != target.wanted && !target.wanted) {
      if (platform::Status deleted = platform::DeleteFile(target.path); !deleted) {
        outcome.halfDone = true;
        return refuse(Result::kWriteFailed, relative, deleted.Error().Describe());
      }
    }
  }
  for (size_t i = 0; i < restores.size(); ++i) {
    if (platform::Status placed = restores[i]->Replace(platform::FolderFlush::kLater); !placed) {
      outcome.halfDone = true;
      return refuse(Result::kWriteFailed, restored[i]->path, placed.Error().Describe());
    }
  }
  Settle(*history, targets, outcome.entries);
  outcome.result = Result::kUndone;
  return outcome;
}

void FinishInterruptedUndo(const std::string& paperFolderGiven) {
  const std::string paperFolder = text::WithoutTrailingBackslash(paperFolderGiven);
  const std::optional<std::string> history = FindHistoryFolder(paperFolder);
  if (!history) return;
  const std::string recordPath = text::JoinInFolder(*history, kUndoRecordName);
  if (!platform::GetFileAttributes(recordPath)) return;
  const platform::Expected<std::vector<uint8_t>> bytes = ReadHistoryFile(recordPath, kUndoRecordLimit);
  if (!bytes) return;  // kept for a later start
  const std::optional<std::vector<uint32_t>> numbers = ReadUndoRecord(*bytes);
  if (!numbers) {
    // Never written whole: the undo never began to change anything.
    (void)platform::DeleteFile(recordPath);
    return;
  }
  platform::File index;
  if (!HoldIndex(paperFolder, index)) return;  // a later start finishes it
  const std::vector<HistoryEntry> all = ReadHistoryEntries(*history);
  std::vector<const HistoryEntry*> entries;
  for (const HistoryEntry& entry : all)
    if (entry.state == HistoryEntry::State::kSealed &&
        std::find(numbers->begin(), numbers->end(), entry.number) != numbers->end())
      entries.push_back(&entry);
  Targets targets;
  if (!CollectTargets(paperFolder, entries, index, targets)) return;  // a file that cannot be read: a later start
  index.Abort();
  bool leftAny = false;
  for (const auto& [relative, target] : targets) {
    if (target.now == target.wanted) continue;
    // Only what is still as a run left it: a file changed since stays.
    if (std::find(target.leftAs.begin(), target.leftAs.end(), target.now) == target.leftAs.end()) {
      leftAny = true;
      continue;
    }
    if (!target.wanted) {
      (void)platform::DeleteFile(target.path);
      continue;
    }
    paperfiles::ReplacementFile out(target.path);
    if (!out.CopyFrom(target.source) || !out.Replace(platform::FolderFlush::kLater)) leftAny = true;
  }
  // Entries whose files could not all be put back stay, with their old bytes.
  Settle(*history, targets, leftAny ? std::vector<uint32_t>() : *numbers);
}

}  // namespace update
