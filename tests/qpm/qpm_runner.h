#pragma once
// Starting the built qpm from a test: arguments in, exit code and output out.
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

// Runs qpm with these arguments (already native/UTF-8), the temporary folder
// pointed at tempFolder, stdout and stderr each into a file (not a terminal).
QpmRun RunQpm(const std::vector<std::string>& args, const std::string& tempFolder);

// Runs qpm with stderr on a pseudo-terminal and stdout into a file; err holds
// everything written to the terminal.
QpmRun RunQpmWithTerminal(const std::vector<std::string>& args, const std::string& tempFolder);

}  // namespace qpmtest
