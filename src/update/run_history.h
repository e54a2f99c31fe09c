#pragma once
// What a run keeps of the paper folder as it found it: its entry in the
// folder's history (history_store.h), made as the run goes. The run's user
// files are replaced through their held files, which tell this keeper of
// every replace (paperfiles/file_keeper.h): right before a file is first
// replaced or made, its old bytes get a second name in the entry (a hard
// link where the file is replaced whole, else a flushed copy), or the entry
// notes the file as new, and that name is flushed before the replace goes
// ahead. A run that stops leaves the entry under way, every name in it
// standing for what the run may have replaced; the next run takes the entry
// over (Start) and seals it with its own changes.
//
// Sealing writes the manifest: the runs, their papers, and each file's size
// and SHA-256 before (its kept bytes) and after. The digests are taken on a
// thread of their own as files are done with (platform/file_hasher.h), and
// collected when the run seals. A file that ends as it began leaves the
// entry; an entry that changed nothing goes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "paperfiles/file_keeper.h"
#include "platform/file_hasher.h"
#include "update/history_limits.h"
#include "update/history_manifest.h"

namespace update {

class RunHistory : public paperfiles::FileKeeper {
 public:
  explicit RunHistory(HistoryLimits limits) : limits_(limits) {}
  RunHistory(const RunHistory&) = delete;
  RunHistory& operator=(const RunHistory&) = delete;

  // What this run is (its package, or a repair).
  void Describe(HistoryRun run) { run_ = std::move(run); }
  // At the run's start, with the index held: notes the time, finds the
  // history and takes over the entry a stopped run left under way.
  void Start(const std::string& paperFolder);
  // A paper the run added or replaced in a maker file it saved, or left.
  void NotePaper(HistoryPaper paper);

  platform::Status BeforeReplace(const std::string& target, Replace how) override;
  void AfterReplace(const std::string& target) override;
  void BeforeHold(const std::string& target) override;

  // Once the run's index is in place: writes the manifest. False when the
  // entry could not be sealed (a digest or the manifest could not be had):
  // it stays under way, and the next run seals it.
  bool Seal();
  // Removes the oldest entries beyond the limits (after the run record went).
  void Prune();
  // The number of the entry the run made or took over, once there is one.
  std::optional<uint32_t> EntryNumber() const;

 private:
  // A file the entry covers.
  struct Covered {
    std::string folder;  // "" or an auxiliary folder's name
    std::string name;
    bool made = false;   // the run made it: nothing kept
    std::string target;  // the file in the paper folder
    std::string kept;    // its name in the entry
    bool beforeQueued = false;
  };

  // The paper-folder relative folder and name of a file; nullopt for one
  // outside the paper folder and its folders.
  std::optional<std::pair<std::string, std::string>> Relative(const std::string& target) const;
  Covered* Find(const std::string& folder, const std::string& name);
  // Makes the entry (its folder, its run note) when there is none yet.
  platform::Status MakeEntry();
  platform::Status Keep(const Covered& file, Replace how);
  std::optional<platform::FileDigest> Digest(const std::string& path, bool& failed);

  HistoryLimits limits_;
  HistoryRun run_;
  std::string paperFolder_;
  std::string historyFolder_;  // set with the entry
  std::string entry_;          // the entry folder, once there is one
  uint32_t number_ = 0;
  std::vector<HistoryRun> earlierRuns_;  // of an entry taken over
  std::vector<HistoryPaper> papers_;
  std::vector<Covered> covered_;
  platform::FileHasher hasher_;
};

// The current time as a FILETIME.
platform::FileTime NowFileTime();

}  // namespace update
