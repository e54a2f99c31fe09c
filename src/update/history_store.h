#pragma once
// A paper folder's history on disk: one folder, QPLHIST in the paper folder
// (beside the run record QPLRUN.DAT), with one entry folder per run, named by
// its number in eight digits ("00000007"). Where the paper folder refuses new
// files, the history lies where the run record then lies: in the user's
// private journal folder, as QPLHIST-<the paper folder's tag>.
//
// An entry folder holds:
//   - for each file the run replaced, its old bytes under the name
//     "O" + the length of its folder's name in two hexadecimal digits + that
//     folder's name ("" for the paper folder itself) + the file's name:
//     a second name of the old file (a hard link) where the file was
//     replaced whole, else a copy; "O03emfa.emf" keeps emf\a.emf;
//   - for each file the run made, an empty file named the same way with "N";
//   - RUNNOTE: what is known of the run while it is under way;
//   - MANIFEST, once the run is over (history_manifest.h).
// An entry without a manifest is under way, or was left so by a run that
// stopped; the next run takes it over and seals it with its own changes, so
// that it undoes both. A removed entry is first renamed out of the entries
// ("00000007.gone"), so that a cut removal never leaves what looks like one.
//
// The host application reads the index and the maker files it names, and a
// rebuild of the index lists "*.qpl" in the paper folder: neither looks into
// a folder, so none of this is ever taken for a paper file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/expected.h"
#include "update/history_limits.h"
#include "update/history_manifest.h"

namespace update {

inline constexpr char kHistoryFolderName[] = "QPLHIST";
inline constexpr char kManifestName[] = "MANIFEST";
inline constexpr char kRunNoteName[] = "RUNNOTE";

// The history folder a paper folder has now: its own when there is one,
// else the user's private one; nullopt when there is neither. A name that is
// a link, or not a folder, is no history folder.
std::optional<std::string> FindHistoryFolder(const std::string& paperFolder);
// The history folder a new entry goes into, made (and its name flushed)
// when missing: the paper folder's own, or the private one where the paper
// folder refuses it.
platform::Expected<std::string> MakeHistoryFolder(const std::string& paperFolder);

// The name an entry gives a file it keeps (made: a file the run made).
std::string EntryFileName(const std::string& folder, const std::string& name, bool made);
// What an entry's file name stands for; nullopt for any other name.
struct EntryFile {
  bool made = false;
  std::string folder;
  std::string name;
};
std::optional<EntryFile> ParseEntryFileName(const std::string& fileName);

std::string EntryFolderName(uint32_t number);
std::optional<uint32_t> EntryNumber(const std::string& folderName);

struct HistoryEntry {
  enum class State {
    kSealed,    // its manifest reads whole
    kUnderWay,  // no manifest: a run is under way, or stopped
    kDamaged,   // a manifest that cannot be read
  };
  uint32_t number = 0;
  std::string path;  // the entry folder
  State state = State::kUnderWay;
  std::optional<HistoryManifest> manifest;  // sealed: the manifest; under way: the run note, when it reads
  std::vector<EntryFile> files;             // under way: what it keeps so far
  uint64_t bytes = 0;                       // what its files take on disk
  std::string problem;                      // damaged: why
};

// Every entry, newest first. A history folder that cannot be listed has none.
std::vector<HistoryEntry> ReadHistoryEntries(const std::string& historyFolder);

// Reads a small file of the history whole, up to limit bytes (a longer one
// is refused as damaged).
platform::Expected<std::vector<uint8_t>> ReadHistoryFile(const std::string& path, uint64_t limit);
// Writes a file whole and flushed, and puts it in place (its folder flushed).
platform::Status WriteHistoryFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Removes an entry (renamed out of the entries first). False when the
// rename failed: the entry is still there.
bool RemoveEntry(const std::string& historyFolder, uint32_t number);
// Removes what cut removals left behind.
void RemoveHistoryLeftovers(const std::string& historyFolder);

// Removes the oldest entries beyond the limits. The newest sealed entry
// always stays, and so does an entry under way that is newer than every
// sealed one (the next run seals it); older ones under way can never be
// sealed and go.
void PruneHistory(const std::string& historyFolder, const HistoryLimits& limits);

}  // namespace update
