#include "support/posix/power_cut_recorder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "platform/filesystem.h"
#include "platform/posix/native_path.h"
#include "support/test_folder.h"

namespace testsupport {
namespace {

struct RawEntry {
  std::pair<dev_t, ino_t> key;
  bool folder = false;
};

// Every entry below folder, by path relative to the root. Raw system calls
// only: the recorder runs inside the platform layer's operations.
void ListInto(const std::string& folder, const std::string& prefix, std::map<std::string, RawEntry>& out) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    const bool isFolder = S_ISDIR(st.st_mode);
    out[prefix + name] = RawEntry{{st.st_dev, st.st_ino}, isFolder};
    if (isFolder) ListInto(path, prefix + name + "/", out);
  }
  closedir(dir);
}

std::string ReadWhole(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) throw std::runtime_error("power-cut recorder: fstat failed");
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

const std::shared_ptr<const std::string>& NothingFlushed() {
  static const auto empty = std::make_shared<const std::string>();
  return empty;
}

}  // namespace

PowerCutRecorder::PowerCutRecorder(const std::string& root) : root_(platform::posix::ToNativePath(root)) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
  listed_ = List();
  // What is there before the run is on stable storage.
  for (const auto& [path, node] : listed_) {
    if (node.folder) continue;
    const int fd = ::open((root_ + "/" + path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("power-cut recorder: cannot read " + path);
    flushed_[node.id] = std::make_shared<const std::string>(ReadWhole(fd));
    ::close(fd);
  }
  platform::FaultInjector::Observe(this);
}

PowerCutRecorder::~PowerCutRecorder() { platform::FaultInjector::Observe(nullptr); }

PowerCutRecorder::Listing PowerCutRecorder::List() {
  std::map<std::string, RawEntry> raw;
  ListInto(root_, "", raw);
  Listing listing;
  std::map<std::pair<dev_t, ino_t>, uint64_t> ids;
  for (const auto& [path, entry] : raw) {
    // A file or folder that the last listing did not show is new, even
    // where the file system gave it the number of one that went.
    const auto known = ids_.find(entry.key);
    const uint64_t id = known != ids_.end() ? known->second : nextId_++;
    ids[entry.key] = id;
    listing[path] = Node{id, entry.folder};
  }
  ids_ = std::move(ids);
  return listing;
}

void PowerCutRecorder::Look() {
  Listing now = List();
  Step step;
  for (const auto& [path, node] : listed_) {
    const auto at = now.find(path);
    if (at == now.end())
      step.push_back({path, node, std::nullopt});
    else if (at->second.id != node.id)
      step.push_back({path, node, at->second});
  }
  for (const auto& [path, node] : now)
    if (!listed_.count(path)) step.push_back({path, std::nullopt, node});
  if (!step.empty()) unflushed_.push_back(std::move(step));
  listed_ = std::move(now);
}

void PowerCutRecorder::BeforeChange(const std::string& path) {
  changePath_ = path;
  Capture();
  changePath_.clear();  // Capture after the run's last change has none
}

void PowerCutRecorder::Capture() {
  ++changes_;
  Look();
  const std::map<uint64_t, std::shared_ptr<const std::string>> none;
  for (size_t undone = 0; undone <= unflushed_.size(); ++undone) Keep(TreeWithLatestUndone(undone, none), undone, false);
  // Every name kept and every byte as written is what a kill leaves, which
  // the kill tests cover.
  if (unflushed_.empty()) return;
  const auto written = WrittenBytes();
  for (size_t undone = 1; undone <= unflushed_.size(); ++undone)
    Keep(TreeWithLatestUndone(undone, written), undone, true);
}

std::map<uint64_t, std::shared_ptr<const std::string>> PowerCutRecorder::WrittenBytes() const {
  std::map<uint64_t, std::shared_ptr<const std::string>> written;
  for (const auto& [path, node] : listed_) {
    if (node.folder) continue;
    const int fd = ::open((root_ + "/" + path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    auto bytes = std::make_shared<const std::string>(ReadWhole(fd));
    ::close(fd);
    const auto flushed = flushed_.find(node.id);
    // Bytes as flushed keep their one copy, so that equal trees are found equal.
    if (flushed != flushed_.end() && *flushed->second == *bytes) continue;
    written[node.id] = std::move(bytes);
  }
  return written;
}

void PowerCutRecorder::FileFlushed(intptr_t handle) {
  Look();
  const int fd = static_cast<int>(handle);
  struct stat st;
  if (fstat(fd, &st) != 0) return;
  const auto known = ids_.find({st.st_dev, st.st_ino});
  if (known == ids_.end()) return;  // not in the tree
  auto bytes = std::make_shared<const std::string>(ReadWhole(fd));
  std::shared_ptr<const std::string>& kept = flushed_[known->second];
  if (!kept || *kept != *bytes) kept = std::move(bytes);  // the same bytes keep one copy
}

void PowerCutRecorder::FolderFlushed(const std::string& nativeFolder) {
  Look();
  std::string folder = nativeFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::string relative;
  if (folder != root_) {
    if (folder.rfind(root_ + "/", 0) != 0) return;  // not in the tree
    relative = folder.substr(root_.size() + 1);
  }
  for (Step& step : unflushed_)
    step.erase(std::remove_if(step.begin(), step.end(),
                              [&](const NameChange& change) { return ParentOf(change.path) == relative; }),
               step.end());
  unflushed_.erase(std::remove_if(unflushed_.begin(), unflushed_.end(), [](const Step& step) { return step.empty(); }),
                   unflushed_.end());
}

CutTree PowerCutRecorder::TreeWithLatestUndone(size_t steps,
                                               const std::map<uint64_t, std::shared_ptr<const std::string>>& written) const {
  Listing names = listed_;
  for (size_t i = unflushed_.size(); i > unflushed_.size() - steps; --i) {
    const Step& step = unflushed_[i - 1];
    for (auto change = step.rbegin(); change != step.rend(); ++change) {
      if (change->before)
        names[change->path] = *change->before;
      else
        names.erase(change->path);
    }
  }
  CutTree tree;
  for (const auto& [path, node] : names) {
    // An entry whose folder is not there (its making undone) is not either.
    const std::string parent = ParentOf(path);
    if (!parent.empty()) {
      const auto folder = tree.find(parent);
      if (folder == tree.end() || folder->second) continue;
    }
    if (node.folder) {
      tree[path] = nullptr;
    } else if (const auto bytes = written.find(node.id); bytes != written.end()) {
      tree[path] = bytes->second;
    } else {
      const auto flushed = flushed_.find(node.id);
      tree[path] = flushed != flushed_.end() ? flushed->second : NothingFlushed();
    }
  }
  return tree;
}

void PowerCutRecorder::Keep(CutTree tree, size_t undone, bool writtenKept) {
  std::vector<std::pair<std::string, const std::string*>> key;
  key.reserve(tree.size());
  for (const auto& [path, bytes] : tree) key.emplace_back(path, bytes.get());
  if (seen_.insert(std::move(key)).second) cuts_.push_back(PowerCut{std::move(tree), changes_, changePath_, undone, writtenKept});
}

std::string PowerCut::Describe() const {
  const std::string what = changePath.empty() ? " (the end of the run)" : " (to " + changePath + ")";
  return "power cut before change " + std::to_string(change) + what + ", the latest " + std::to_string(undone) +
         " unflushed name changes lost, files as last " + (writtenKept ? "written" : "flushed");
}

std::vector<PowerCut> PowerCutRecorder::Trace(const std::string& root, const std::function<void()>& run) {
  PowerCutRecorder recorder(root);
  run();
  recorder.Capture();
  return recorder.cuts_;
}

void PowerCutRecorder::Restore(const std::string& root, const CutTree& tree) {
  for (const std::string& name : ListFolder(root)) {
    const std::string path = root + "\\" + name;
    const auto attributes = platform::GetFileAttributes(path);
    if (attributes && (*attributes & platform::kAttrDirectory))
      RemoveTree(path);
    else
      (void)platform::DeleteFile(path);
  }
  const std::string nativeRoot = platform::posix::ToNativePath(root);
  for (const auto& [relative, bytes] : tree) {
    const std::string path = platform::posix::FromNativePath(nativeRoot + "/" + relative);
    if (!bytes) {
      if (!platform::CreateDirectory(path)) throw std::runtime_error("power-cut recorder: cannot make " + relative);
    } else {
      WriteFileBytes(path, Bytes(bytes->begin(), bytes->end()));
    }
  }
}

}  // namespace testsupport
