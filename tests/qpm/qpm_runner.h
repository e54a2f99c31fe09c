#pragma once
// Starting the built qpm from a test: arguments in, exit code and output out.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qpmtest {

struct QpmRun {
  int exitCode = -1;
  std::string out;  // UTF-8
  std::string err;
};

// The system path in the native form qpm's arguments take.
std::string Native(const std::string& path);
std::string Utf8(const std::string& cp932);
std::string Slurp(const std::string& nativePath);

// Every file below a folder (in the system's form), read with the standard
// library: relative path ("emf/x.emf", UTF-8) -> bytes. Empty when the folder
// is missing.
using FolderFiles = std::map<std::string, std::string>;
// Every file below the folder but in its history (QPLHIST), which holds no
// paper file and which qpm history and qpm undo are tested with.
FolderFiles ReadFolderFiles(const std::string& folder);
// path -> "create", "replace" or "delete" between two readings.
std::map<std::string, std::string> ChangesBetween(const FolderFiles& before, const FolderFiles& after);

// Runs qpm with these arguments (already native/UTF-8), the temporary folder
// pointed at tempFolder, stdout and stderr each into a file (not a terminal).
// unprivileged: as a user other than root (see UnprivilegedUser).
QpmRun RunQpm(const std::vector<std::string>& args, const std::string& tempFolder, bool unprivileged = false);

// The user that RunQpm's unprivileged runs take: this process's own when it
// is not root; when it is, "nobody" (uid and gid 65534), reached through
// util-linux's setpriv. nullopt, with why in reason, where neither can be.
struct UnprivilegedUser {
  unsigned uid = 0;
  unsigned gid = 0;
};
std::optional<UnprivilegedUser> FindUnprivilegedUser(std::string& reason);

// Runs qpm with stderr on a pseudo-terminal and stdout into a file; err holds
// everything written to the terminal.
QpmRun RunQpmWithTerminal(const std::vector<std::string>& args, const std::string& tempFolder);

}  // namespace qpmtest
