#include "update/history_store.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "paperfiles/replacement_file.h"
#include "paperfiles/rewrite_journal.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"
#include "text/sjis.h"
#include "update/run_record.h"

namespace update {
namespace {

constexpr char kGoneSuffix[] = ".gone";
constexpr size_t kEntryDigits = 8;

// The entry of this name in its folder, as a listing shows it.
std::optional<platform::FindEntry> Listed(const std::string& path) {
  for (const platform::FindEntry& entry : platform::FindFiles(path))
    if (text::EqualsNoCase(entry.name, text::SplitPath(path).name)) return entry;
  return std::nullopt;
}

// A real folder: not a link, not a file.
bool IsRealFolder(const std::optional<platform::FindEntry>& entry) {
  return entry && (entry->attributes & platform::kAttrDirectory) && !(entry->attributes & platform::kAttrReparsePoint);
}

std::optional<std::string> PrivateHistoryFolder(const std::string& paperFolder, bool create) {
  const std::optional<std::string> journal = paperfiles::JournalFolder(create);
  if (!journal) return std::nullopt;
  return *journal + kHistoryFolderName + "-" + PaperFolderTag(paperFolder);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool EndsWithNoCase(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text::EqualsNoCase(std::string_view(text).substr(text.size() - tail.size()), tail);
}

// Deletes the files of a folder, then the folder. Links are deleted as
// names, never followed.
void DeleteFolder(const std::string& folder) {
  for (const platform::FindEntry& entry : platform::FindFiles(text::JoinInFolder(folder, "*")))
    if (!(entry.attributes & platform::kAttrDirectory) || (entry.attributes & platform::kAttrReparsePoint))
      (void)platform::DeleteFile(text::JoinInFolder(folder, entry.name));
  (void)platform::RemoveDirectory(folder);
}

HistoryEntry ReadEntry(const std::string& path, uint32_t number) {
  HistoryEntry entry;
  entry.number = number;
  entry.path = path;
  for (const platform::FindEntry& found : platform::FindFiles(text::JoinInFolder(path, "*"))) {
    if (found.attributes & platform::kAttrDirectory) continue;
    entry.bytes += found.size;
    if (found.attributes & platform::kAttrReparsePoint) continue;  // never one of ours
    if (std::optional<EntryFile> file = ParseEntryFileName(found.name)) entry.files.push_back(std::move(*file));
  }
  const std::string manifestPath = text::JoinInFolder(path, kManifestName);
  if (platform::GetFileAttributes(manifestPath)) {
    const platform::Expected<std::vector<uint8_t>> bytes = ReadHistoryFile(manifestPath, kManifestLimit);
    ManifestReading reading;
    if (bytes) reading = ReadManifest(*bytes);
    if (bytes && reading.manifest && reading.manifest->sealed && reading.manifest->number == number) {
      entry.state = HistoryEntry::State::kSealed;
      entry.manifest = std::move(reading.manifest);
      entry.bytes = entry.manifest->KeptBytes();
    } else {
      entry.state = HistoryEntry::State::kDamaged;
      entry.problem = !bytes             ? "its manifest cannot be read (" + bytes.Error().Describe() + ")"
                      : reading.manifest ? "its manifest belongs to another entry"
                                         : "its manifest is " + reading.problem;
    }
    return entry;
  }
  entry.state = HistoryEntry::State::kUnderWay;
  if (const platform::Expected<std::vector<uint8_t>> note =
          ReadHistoryFile(text::JoinInFolder(path, kRunNoteName), kManifestLimit)) {
    ManifestReading reading = ReadManifest(*note);
    if (reading.manifest) entry.manifest = std::move(reading.manifest);
  }
  return entry;
}

}  // namespace

std::optional<std::string> FindHistoryFolder(const std::string& paperFolder) {
  const std::string own = text::JoinInFolder(paperFolder, kHistoryFolderName);
  if (const std::optional<platform::FindEntry> entry = Listed(own)) {
    if (IsRealFolder(entry)) return own;
    return std::nullopt;  // a file or a link of that name: no history here
  }
  const std::optional<std::string> mine = PrivateHistoryFolder(paperFolder, false);
  if (mine && IsRealFolder(Listed(*mine))) return mine;
  return std::nullopt;
}

platform::Expected<std::string> MakeHistoryFolder(const std::string& paperFolder) {
  const std::string own = text::JoinInFolder(paperFolder, kHistoryFolderName);
  if (const std::optional<platform::FindEntry> entry = Listed(own)) {
    if (IsRealFolder(entry)) return own;
    return platform::FileError(platform::kErrorAccessDenied, own);
  }
  const platform::Status made = platform::CreateDirectory(own);
  if (made) {
    // Its name is on the disk before anything in it is relied on.
    if (platform::Status flushed = platform::FlushFolder(paperFolder); !flushed) return flushed.Error();
    return own;
  }
  if (made.Code() != platform::kErrorAccessDenied) return made.Error();
  // The paper folder refuses new folders: the user's private one, in the
  // journal folder (whose own name is flushed too: whoever made it did not).
  const std::optional<std::string> mine = PrivateHistoryFolder(paperFolder, true);
  if (!mine) return platform::FileError(platform::kErrorAccessDenied, own);
  if (IsRealFolder(Listed(*mine))) return *mine;
  if (platform::Status created = platform::CreateDirectory(*mine); !created) return created.Error();
  const std::string journal = text::SplitPath(*mine).folder;
  platform::Status flushed = platform::FlushFolder(journal);
  if (flushed) flushed = platform::FlushFolder(text::SplitPath(journal).folder);
  if (!flushed) return flushed.Error();
  return *mine;
}

std::string EntryFileName(const std::string& folder, const std::string& name, bool made) {
  char length[3];
  std::snprintf(length, sizeof length, "%02X", static_cast<unsigned>(folder.size() & 0xFF));
  return std::string(made ? "N" : "O") + length + folder + name;
}

std::optional<EntryFile> ParseEntryFileName(const std::string& fileName) {
  if (fileName.size() < 4 || (fileName[0] != 'O' && fileName[0] != 'N')) return std::nullopt;
  const int high = HexDigit(fileName[1]);
  const int low = HexDigit(fileName[2]);
  if (high < 0 || low < 0) return std::nullopt;
  const size_t folderLength = static_cast<size_t>(high * 16 + low);
  if (3 + folderLength >= fileName.size()) return std::nullopt;
  EntryFile file;
  file.made = fileName[0] == 'N';
  file.folder = fileName.substr(3, folderLength);
  file.name = fileName.substr(3 + folderLength);
  if (!file.folder.empty() && !text::IsPlainFileName(file.folder)) return std::nullopt;
  if (!text::IsPlainFileName(file.name)) return std::nullopt;
  // A replacement that a cut left behind is no kept file.
  if (EndsWithNoCase(file.name, paperfiles::kReplacementSuffix)) return std::nullopt;
  return file;
}

std::string EntryFolderName(uint32_t number) {
  char name[16];
  std::snprintf(name, sizeof name, "%08u", number);
  return name;
}

std::optional<uint32_t> EntryNumber(const std::string& folderName) {
  if (folderName.size() != kEntryDigits) return std::nullopt;
  uint32_t number = 0;
  const char* end = folderName.data() + folderName.size();
  if (std::from_chars(folderName.data(), end, number).ptr != end || number == 0) return std::nullopt;
  return number;
}

std::vector<HistoryEntry> ReadHistoryEntries(const std::string& historyFolder) {
  std::vector<HistoryEntry> entries;
  for (const platform::FindEntry& found : platform::FindFiles(text::JoinInFolder(historyFolder, "*"))) {
    if (!(found.attributes & platform::kAttrDirectory) || (found.attributes & platform::kAttrReparsePoint)) continue;
    if (const std::optional<uint32_t> number = EntryNumber(found.name))
      entries.push_back(ReadEntry(text::JoinInFolder(historyFolder, found.name), *number));
  }
  std::sort(entries.begin(), entries.end(),
            [](const HistoryEntry& a, const HistoryEntry& b) { return a.number > b.number; });
  return entries;
}

platform::Expected<std::vector<uint8_t>> ReadHistoryFile(const std::string& path, uint64_t limit) {
  platform::File file;
  if (platform::Status opened = file.Open(path, platform::OpenMode::kRead, platform::ShareMode::kDenyWrite); !opened)
    return opened.Error();
  const platform::Expected<uint64_t> length = file.Length();
  if (!length) return length.Error();
  if (*length > limit) return platform::FileError(platform::kErrorInvalidData, path);
  std::vector<uint8_t> bytes(static_cast<size_t>(*length));
  const platform::Expected<size_t> read = file.Read(bytes.data(), bytes.size());
  if (!read) return read.Error();
  bytes.resize(*read);
  file.Abort();  // only read
  return bytes;
}

platform::Status WriteHistoryFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  paperfiles::ReplacementFile file(path);
  platform::Status status = file.Create();
  if (status) status = file.File().Write(bytes.data(), bytes.size());
  if (status) status = file.Finish();
  if (status) status = file.Replace(platform::FolderFlush::kNow);
  return status;
}

bool RemoveEntry(const std::string& historyFolder, uint32_t number) {
  const std::string path = text::JoinInFolder(historyFolder, EntryFolderName(number));
  const std::string gone = path + kGoneSuffix;
  if (platform::GetFileAttributes(gone)) DeleteFolder(gone);
  // A folder moves in one step like a file that replaces nothing.
  if (!platform::ReplaceFile(path, gone, platform::FolderFlush::kLater)) return false;
  DeleteFolder(gone);
  return true;
}

void RemoveHistoryLeftovers(const std::string& historyFolder) {
  for (const platform::FindEntry& found : platform::FindFiles(text::JoinInFolder(historyFolder, "*"))) {
    if (!(found.attributes & platform::kAttrDirectory) || (found.attributes & platform::kAttrReparsePoint)) continue;
    if (EndsWithNoCase(found.name, kGoneSuffix)) DeleteFolder(text::JoinInFolder(historyFolder, found.name));
  }
}

void PruneHistory(const std::string& historyFolder, const HistoryLimits& limits) {
  RemoveHistoryLeftovers(historyFolder);
  size_t kept = 0;
  uint64_t bytes = 0;
  bool sealedSeen = false;
  bool full = false;  // from the first entry that does not fit on, every older one goes
  for (const HistoryEntry& entry : ReadHistoryEntries(historyFolder)) {
    if (entry.state == HistoryEntry::State::kUnderWay) {
      // The newest one waits for the next run to seal it; one behind a
      // sealed entry never will be.
      if (sealedSeen) (void)RemoveEntry(historyFolder, entry.number);
      continue;
    }
    const bool newest = !sealedSeen;
    sealedSeen = true;
    full = full || (!newest && (kept >= limits.runs || bytes + entry.bytes > limits.bytes));
    if (full) {
      (void)RemoveEntry(historyFolder, entry.number);
      continue;
    }
    ++kept;
    bytes += entry.bytes;
  }
}

}  // namespace update
