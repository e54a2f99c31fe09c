#include "folder_tree.h"

#include "platform/filesystem.h"
#include "platform/win_constants.h"
#include "platform/write_access.h"
#include "text/sjis.h"
#include "update/history_store.h"

namespace qpm {
namespace {

// A paper folder is shallow; the limit keeps a folder link that points back
// up from making the walk endless.
constexpr int kMaxDepth = 16;

void ListInto(const std::string& folder, const std::string& prefix, int depth, std::vector<TreeEntry>& out) {
  if (depth > kMaxDepth) return;
  for (const platform::FindEntry& entry : platform::FindFiles(folder + "\\*.*")) {
    const std::string relative = prefix + entry.name;
    out.push_back({relative, entry.attributes});
    if (entry.attributes & platform::kAttrDirectory)
      ListInto(folder + "\\" + entry.name, relative + "\\", depth + 1, out);
  }
}

bool IsFolder(const TreeEntry& entry) { return (entry.attributes & platform::kAttrDirectory) != 0; }

}  // namespace

std::vector<TreeEntry> ListFolderTree(const std::string& folder) {
  std::vector<TreeEntry> entries;
  ListInto(folder, "", 0, entries);
  return entries;
}

void RemoveFolderTree(const std::string& folder) {
  std::vector<TreeEntry> entries = ListFolderTree(folder);
  // Every folder lets its entries go again before any is deleted.
  (void)platform::AllowWrites(folder);
  for (const TreeEntry& entry : entries)
    if (IsFolder(entry)) (void)platform::AllowWrites(folder + "\\" + entry.relativePath);
  // Contents before their folder.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const std::string path = folder + "\\" + it->relativePath;
    if (IsFolder(*it)) {
      (void)platform::RemoveDirectory(path);
    } else {
      if (it->attributes & platform::kAttrReadOnly) (void)platform::AllowWrites(path);
      (void)platform::DeleteFile(path);
    }
  }
  (void)platform::RemoveDirectory(folder);
}

std::string DisplayRelativePath(const std::string& relativePath) {
#ifdef _WIN32
  return relativePath;
#else
  std::string out = relativePath;
  for (size_t i = 0; i < out.size(); ++i) {
    if (text::IsLeadByte(static_cast<unsigned char>(out[i])) && i + 1 < out.size()) {
      ++i;  // a trail byte may be "\" without being a separator
    } else if (out[i] == '\\') {
      out[i] = '/';
    }
  }
  return out;
#endif
}

std::string WithoutTrailingSeparator(std::string folder) {
  while (folder.size() > 1 && text::EndsWithBackslash(folder)) folder.pop_back();
  return folder;
}

bool IsInHistoryFolder(const TreeEntry& entry) {
  const std::string_view folder = update::kHistoryFolderName;
  const std::string_view path = entry.relativePath;
  if (path.size() < folder.size() || !text::EqualsNoCase(path.substr(0, folder.size()), folder)) return false;
  if (path.size() == folder.size()) return (entry.attributes & platform::kAttrDirectory) != 0;
  return path[folder.size()] == '\\';
}

}  // namespace qpm
