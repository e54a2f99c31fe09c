#pragma once
// Small file-system helpers of the pre-flight checks: double-byte-aware path
// joining, plain-file and lock tests.
#include <optional>
#include <string>

namespace env {

// folder + name with a backslash between them unless the folder's last
// character (double-byte aware) is "\" or "/"; an empty folder gives "\" +
// name. nullopt when the result would not fit in a MAX_PATH buffer.
std::optional<std::string> JoinPath(const std::string& folder, const std::string& name);

// 1 when the path names an existing entry that is not a folder, else 0.
int IsPlainFile(const std::string& path);

// 2 when folder\name exists and cannot be opened for reading and writing with
// no sharing, else 0. The test open is closed at once.
int IsFileLocked(const std::string& folder, const std::string& name);

}  // namespace env
