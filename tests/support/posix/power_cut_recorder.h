#pragma once
// What a power cut could leave of a folder tree, worked out at every change
// a run makes to it. After a power cut only what was flushed is sure to be
// there: a file holds the bytes of its last flush (none, when it was never
// flushed), and each folder holds the names of its last flush plus the name
// changes made since, of which the latest may be lost: the file system's
// journal commits them in the order they were made, so any number of the
// run's latest unflushed name changes may be missing, never an earlier one
// without the later ones.
//
// A file's bytes that were written but not flushed may also have reached the
// disk, whole or in part (the system writes its cache back when it likes):
// the trees are also worked out with each file as last written, for the
// names lost as above (a file half rewritten whose journal's name was lost,
// say).
//
// The recorder watches the run through the fault injector's disk observer.
// Before every change it lists the tree and notes the name changes since the
// last look; after a file's flush it keeps the file's bytes; after a
// folder's flush it counts that folder's name changes as kept. At each change
// it works out the trees that a power cut could leave then: every name
// change kept, then the latest one undone, the latest two, and so on. Each
// distinct tree is kept once.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/fault_injector.h"

namespace testsupport {

// A tree as a power cut leaves it: each entry's path below the root ("/"
// separators, "Paper/emf/a.emf") to its bytes, or to nothing for a folder.
using CutTree = std::map<std::string, std::shared_ptr<const std::string>>;

// A tree a power cut could leave, and when: just before the run's change
// number `change` (1-based; one past the last for the end of the run), with
// the `undone` latest unflushed name changes lost.
struct PowerCut {
  CutTree tree;
  int change = 0;
  std::string changePath;  // what that change is made to ("" at the end)
  size_t undone = 0;
  bool writtenKept = false;  // files as last written, not as last flushed
  std::string Describe() const;
};

class PowerCutRecorder : public platform::DiskObserver {
 public:
  // root: a folder in the system's form. What it holds now counts as on
  // stable storage. Observes until it goes.
  explicit PowerCutRecorder(const std::string& root);
  ~PowerCutRecorder() override;
  PowerCutRecorder(const PowerCutRecorder&) = delete;
  PowerCutRecorder& operator=(const PowerCutRecorder&) = delete;

  void BeforeChange(const std::string& path) override;
  void FileFlushed(intptr_t handle) override;
  void FolderFlushed(const std::string& nativeFolder) override;

  // Works out the trees of this moment too (after the run's last change).
  void Capture();

  // The power cuts of what run() does below root, the end of it included.
  static std::vector<PowerCut> Trace(const std::string& root, const std::function<void()>& run);

  // Makes the folder (system form) hold exactly this tree.
  static void Restore(const std::string& root, const CutTree& tree);

 private:
  // One entry of a listing: which file or folder a name shows.
  struct Node {
    uint64_t id = 0;  // one number per file or folder for as long as it lives
    bool folder = false;
  };
  using Listing = std::map<std::string, Node>;  // relative path -> node
  // A name that one operation changed: what it showed before and after.
  struct NameChange {
    std::string path;
    std::optional<Node> before;
    std::optional<Node> after;
  };
  using Step = std::vector<NameChange>;  // the name changes of one operation

  // Lists the tree and notes the name changes since the last look.
  void Look();
  Listing List();
  // The tree with the latest steps of name changes undone; each file with its
  // bytes as written (when in written) or else as last flushed.
  CutTree TreeWithLatestUndone(size_t steps, const std::map<uint64_t, std::shared_ptr<const std::string>>& written) const;
  std::map<uint64_t, std::shared_ptr<const std::string>> WrittenBytes() const;
  void Keep(CutTree tree, size_t undone, bool writtenKept);

  std::string root_;  // native, no trailing "/"
  Listing listed_;
  std::map<std::pair<dev_t, ino_t>, uint64_t> ids_;  // the files and folders of the last listing
  uint64_t nextId_ = 1;
  std::map<uint64_t, std::shared_ptr<const std::string>> flushed_;  // a file's bytes at its last flush
  std::vector<Step> unflushed_;  // name changes whose folder was not flushed since, oldest first
  int changes_ = 0;  // changes seen so far
  std::string changePath_;  // the path of the change about to be made
  std::vector<PowerCut> cuts_;
  std::set<std::vector<std::pair<std::string, const std::string*>>> seen_;
};

}  // namespace testsupport
