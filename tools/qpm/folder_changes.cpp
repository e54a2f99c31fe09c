#include "folder_changes.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "console.h"
#include "folder_tree.h"
#include "platform/file.h"
#include "platform/win_constants.h"

namespace qpm {
namespace {

// The relative paths of the files (not folders) below a folder.
std::set<std::string> FilesBelow(const std::string& folder) {
  std::set<std::string> files;
  for (const TreeEntry& entry : ListFolderTree(folder))
    if ((entry.attributes & platform::kAttrDirectory) == 0 && !IsInHistoryFolder(entry))
      files.insert(entry.relativePath);
  return files;
}

// True when both files can be read and hold the same bytes.
bool SameBytes(const std::string& a, const std::string& b) {
  platform::File first, second;
  if (!first.Open(a, platform::OpenMode::kRead, platform::ShareMode::kDenyWrite) ||
      !second.Open(b, platform::OpenMode::kRead, platform::ShareMode::kDenyWrite))
    return false;
  const platform::Expected<uint64_t> firstLength = first.Length();
  const platform::Expected<uint64_t> secondLength = second.Length();
  if (!firstLength || !secondLength || *firstLength != *secondLength) return false;
  std::vector<char> left(1 << 16), right(1 << 16);
  for (;;) {
    const platform::Expected<size_t> n = first.Read(left.data(), left.size());
    const platform::Expected<size_t> m = second.Read(right.data(), right.size());
    if (!n || !m || *m != *n || std::memcmp(left.data(), right.data(), *n) != 0) return false;
    if (*n < left.size()) return true;
  }
}

// True when the file can be read and is empty.
bool IsEmptyFile(const std::string& path) {
  platform::File file;
  if (!file.Open(path, platform::OpenMode::kRead, platform::ShareMode::kDenyNone)) return false;
  const platform::Expected<uint64_t> length = file.Length();
  return length && *length == 0;
}

}  // namespace

std::vector<FolderChange> CompareFolders(const std::string& original, const std::string& changed,
                                         const std::set<std::string>& standIns) {
  const std::set<std::string> before = FilesBelow(original);
  const std::set<std::string> after = FilesBelow(changed);
  std::vector<FolderChange> changes;
  for (const std::string& path : after) {
    if (!before.count(path))
      changes.push_back({path, "create"});
    else if (standIns.count(path) ? !IsEmptyFile(changed + "\\" + path)
                                  : !SameBytes(original + "\\" + path, changed + "\\" + path))
      changes.push_back({path, "replace"});
  }
  for (const std::string& path : before)
    if (!after.count(path)) changes.push_back({path, "delete"});
  std::sort(changes.begin(), changes.end(),
            [](const FolderChange& x, const FolderChange& y) { return x.relativePath < y.relativePath; });
  return changes;
}

void PrintChanges(const std::vector<FolderChange>& changes) {
  for (const FolderChange& change : changes) PrintLine(std::string(change.action) + "\t" + DisplayRelativePath(change.relativePath));
}

nlohmann::json ChangesJson(const std::vector<FolderChange>& changes) {
  nlohmann::json list = nlohmann::json::array();
  for (const FolderChange& change : changes)
    list.push_back({{"path", JsonText(DisplayRelativePath(change.relativePath))}, {"action", change.action}});
  return list;
}

}  // namespace qpm
