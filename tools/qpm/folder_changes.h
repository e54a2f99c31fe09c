#pragma once
// What a run did to a folder: the files of a changed copy compared with the
// files of the original, byte for byte.
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qpm {

struct FolderChange {
  std::string relativePath;  // system form, below the folder
  const char* action;        // "create", "replace" or "delete"
};

// The files that are only in changed ("create"), only in original
// ("delete"), or in both with other bytes ("replace"), in path order. The
// files named in standIns were copied as empty stand-ins for originals that
// could not be read: such a file is unchanged while it stays empty.
std::vector<FolderChange> CompareFolders(const std::string& original, const std::string& changed,
                                         const std::set<std::string>& standIns = {});

// How a dry run shows them: one "action<TAB>path" line each, or a JSON list
// of {"path", "action"}.
void PrintChanges(const std::vector<FolderChange>& changes);
nlohmann::json ChangesJson(const std::vector<FolderChange>& changes);

}  // namespace qpm
