#include "qpm_runner.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/posix/native_path.h"
#include "platform/text_conversion.h"

namespace qpmtest {
namespace {

constexpr const char* kQpm = PAPERHELPER_BINARY_DIR "/tools/qpm/qpm";
constexpr const char* kSetpriv = "/usr/bin/setpriv";

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

std::string Native(const std::string& path) { return platform::posix::ToNativePath(path); }

std::string Utf8(const std::string& cp932) { return platform::Cp932ToUtf8(cp932); }

FolderFiles ReadFolderFiles(const std::string& folder) {
  FolderFiles files;
  const std::filesystem::path root = Native(folder);
  if (!std::filesystem::is_directory(root)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = entry.path().lexically_relative(root).generic_string();
    if (relative.rfind("QPLHIST/", 0) == 0) continue;  // the history: no paper file
    files[relative] = Slurp(entry.path().string());
  }
  return files;
}

std::map<std::string, std::string> ChangesBetween(const FolderFiles& before, const FolderFiles& after) {
  std::map<std::string, std::string> changes;
  for (const auto& [path, bytes] : after) {
    const auto old = before.find(path);
    if (old == before.end())
      changes[path] = "create";
    else if (old->second != bytes)
      changes[path] = "replace";
  }
  for (const auto& [path, bytes] : before)
    if (!after.count(path)) changes[path] = "delete";
  return changes;
}

std::string Slurp(const std::string& nativePath) {
  std::ifstream in(nativePath, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::optional<UnprivilegedUser> FindUnprivilegedUser(std::string& reason) {
  if (geteuid() != 0) return UnprivilegedUser{static_cast<unsigned>(geteuid()), static_cast<unsigned>(getegid())};
  if (access(kSetpriv, X_OK) != 0) {
    reason = std::string("running as root, and ") + kSetpriv + " (util-linux) is missing: no way to drop privileges";
    return std::nullopt;
  }
  return UnprivilegedUser{65534, 65534};
}

QpmRun RunQpm(const std::vector<std::string>& args, const std::string& tempFolder, bool unprivileged) {
  const std::string out = Native(tempFolder) + "/qpm.out";
  const std::string err = Native(tempFolder) + "/qpm.err";
  std::string command = "TMPDIR=" + Quoted(Native(tempFolder)) + " ";
  if (unprivileged && geteuid() == 0) {
    std::string reason;
    const std::optional<UnprivilegedUser> user = FindUnprivilegedUser(reason);
    if (!user) return {};
    command += std::string(kSetpriv) + " --reuid=" + std::to_string(user->uid) +
               " --regid=" + std::to_string(user->gid) + " --clear-groups -- ";
  }
  command += Quoted(kQpm);
  for (const std::string& arg : args) command += " " + Quoted(arg);
  command += " >" + Quoted(out) + " 2>" + Quoted(err) + " </dev/null";
  const int status = std::system(command.c_str());
  QpmRun run;
  run.exitCode = ExitCodeOf(status);
  run.out = Slurp(out);
  run.err = Slurp(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return run;
}

QpmRun RunQpmWithTerminal(const std::vector<std::string>& args, const std::string& tempFolder) {
  const std::string temp = Native(tempFolder);
  const std::string out = temp + "/qpm.out";
  std::vector<std::string> argv = {kQpm};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);

  QpmRun run;
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) return run;
  if (child == 0) {
    // The pseudo-terminal is stdin, stdout and stderr; stdout goes to a file.
    const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file < 0 || dup2(file, STDOUT_FILENO) < 0) _exit(126);
    setenv("TMPDIR", temp.c_str(), 1);
    execv(kQpm, pointers.data());
    _exit(127);
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n > 0) {
      run.err.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child has closed its side
    }
  }
  close(terminal);
  int status = 0;
  waitpid(child, &status, 0);
  run.exitCode = ExitCodeOf(status);
  run.out = Slurp(out);
  std::remove(out.c_str());
  return run;
}

}  // namespace qpmtest
