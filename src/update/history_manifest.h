#pragma once
// What one entry of a paper folder's history says (history_store.h): the
// runs it covers, the papers they added, replaced and left, and each file
// they changed with its size and SHA-256 before and after. The manifest is
// read back from disk, where anything may have written it, so its reader
// checks every count and length against what is left, every file name
// against the plain-name rule, and the whole against the SHA-256 that ends
// it: a damaged or cut manifest is refused, never half believed.
//
// Layout (little-endian; a text is a 32-bit length L that counts its zero,
// then L bytes ending in that zero; a digest is 32 bytes):
//   magic "QPLHIST" and version 1 (8 bytes); sealed (1 byte: 1 for a
//   finished entry's manifest, 0 for the note of a run under way);
//   entry number (4);
//   R (4), R runs: kind (1), interrupted (1), time (8, FILETIME), package
//     file name (text), has digest (1), package digest;
//   P (4), P papers: change (1), maker file (text), paper name (text);
//   F (4), F files: folder (text: "" for the paper folder itself, else one
//     of its folders), name (text), there before (1), size before (8),
//     digest before, there after (1), size after (8), digest after;
//   the SHA-256 of every byte before it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file_hasher.h"
#include "platform/file_time.h"

namespace update {

struct HistoryRun {
  enum class Kind : uint8_t { kUnknown = 0, kPackage = 1, kRepair = 2 };
  Kind kind = Kind::kUnknown;
  bool interrupted = false;  // it stopped; a later run finished its entry
  platform::FileTime time = 0;
  std::string package;  // the package's file name, no folder; "" for none
  std::optional<platform::Sha256Digest> packageDigest;
  bool operator==(const HistoryRun&) const = default;
};

struct HistoryPaper {
  enum class Change : uint8_t { kAdded = 1, kReplaced = 2, kLeft = 3 };
  Change change = Change::kAdded;
  std::string makerFile;
  std::string paper;
  bool operator==(const HistoryPaper&) const = default;
};

struct HistoryFile {
  std::string folder;  // "" (the paper folder) or one plain folder name in it
  std::string name;
  std::optional<platform::FileDigest> before;  // none: the run made it
  std::optional<platform::FileDigest> after;   // none: the run deleted it
  bool operator==(const HistoryFile&) const = default;
};

struct HistoryManifest {
  bool sealed = true;
  uint32_t number = 0;
  std::vector<HistoryRun> runs;
  std::vector<HistoryPaper> papers;
  std::vector<HistoryFile> files;
  bool operator==(const HistoryManifest&) const = default;

  // The bytes the entry keeps: the sizes before of the files it kept.
  uint64_t KeptBytes() const;
};

// The most of a manifest that is read: far more than a run of thousands of
// papers writes.
inline constexpr uint64_t kManifestLimit = 16 * 1024 * 1024;

std::vector<uint8_t> WriteManifest(const HistoryManifest& manifest);

struct ManifestReading {
  std::optional<HistoryManifest> manifest;
  std::string problem;  // why there is none: "cut short", "damaged (...)"
};
ManifestReading ReadManifest(std::span<const uint8_t> bytes);

// The file's path below the paper folder, "emf\a.emf".
std::string RelativePath(const HistoryFile& file);

}  // namespace update
