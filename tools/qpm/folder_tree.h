#pragma once
// Whole folder trees for qpm's dry run: listing and removing them,
// with paths in the system's form (code page 932, backslash separators).
#include <cstdint>
#include <string>
#include <vector>

namespace qpm {

struct TreeEntry {
  std::string relativePath;  // below the listed folder, "emf\a.emf"
  uint32_t attributes = 0;   // kAttr*; folders carry kAttrDirectory
};

// Every file and folder below folder, each folder before its contents.
// Empty when the folder is missing.
std::vector<TreeEntry> ListFolderTree(const std::string& folder);

// Deletes folder and everything below it, as far as it can: a folder or
// file of this user's that refuses writes is let write again first.
void RemoveFolderTree(const std::string& folder);

// Whether an entry below a paper folder is its history folder (QPLHIST) or
// lies in it: the history holds no paper file, and a dry run neither copies
// nor compares it.
bool IsInHistoryFolder(const TreeEntry& entry);

// The folder without the separators that end it (a lone one stays).
std::string WithoutTrailingSeparator(std::string folder);

// A relative system path as the user reads it: "/" between names on POSIX,
// "\" on Windows.
std::string DisplayRelativePath(const std::string& relativePath);

}  // namespace qpm
