// What "cmake --install" puts in a prefix works there: the installed qpm runs,
// its manual page reads with "man -l" without a warning and holds every
// subcommand's help, and the installed completion is the one the completion
// test checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "qpm_runner.h"
#include "support/test_folder.h"

namespace {

// The native path in single quotes for the shell.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a shell command with stdout and stderr into files of the folder.
struct Shell {
  int status;
  std::string out;
  std::string err;
};
Shell RunShell(const std::string& command, const std::string& folder) {
  const std::string out = folder + "/shell.out";
  const std::string err = folder + "/shell.err";
  const int status = std::system((command + " >" + Quoted(out) + " 2>" + Quoted(err) + " </dev/null").c_str());
  return Shell{status, qpmtest::Slurp(out), qpmtest::Slurp(err)};
}

std::vector<std::string> Subcommands(const std::string& help) {
  std::vector<std::string> names;
  std::istringstream in(help.substr(help.find("Subcommands:")));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && line.rfind("  ", 0) == 0) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    names.push_back(name);
  }
  return names;
}

std::string Trimmed(const std::string& line) {
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

class QpmInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    native_ = qpmtest::Native(folder_.Path());
    prefix_ = native_ + "/prefix";
    const Shell install =
        RunShell(Quoted(PAPERHELPER_CMAKE) + " --install " + Quoted(PAPERHELPER_BINARY_DIR) + " --prefix " + Quoted(prefix_),
            native_);
    ASSERT_EQ(install.status, 0) << install.out << install.err;
  }

  testsupport::TestFolder folder_;
  std::string native_;
  std::string prefix_;
};

TEST_F(QpmInstall, InstalledQpmRuns) {
  const Shell version = RunShell(Quoted(prefix_ + "/bin/qpm") + " --version", native_);
  ASSERT_EQ(version.status, 0) << version.err;
  const qpmtest::QpmRun built = qpmtest::RunQpm({"--version"}, folder_.Path());
  ASSERT_EQ(built.exitCode, 0);
  EXPECT_EQ(version.out, built.out);
}

TEST_F(QpmInstall, ManualPageReadsWithEverySubcommandsHelp) {
  // Plain ASCII at a fixed width; --warnings sends groff's complaints about
  // the page's markup to stderr.
  const Shell page = RunShell("LC_ALL=C MANWIDTH=100 man --warnings -P cat -l " +
                             Quoted(prefix_ + "/share/man/man1/qpm.1"),
                         native_);
  ASSERT_EQ(page.status, 0) << page.err;
  EXPECT_EQ(page.err, "");
  EXPECT_NE(page.out.find("qpm - install, inspect and build label-paper packages"), std::string::npos) << page.out;

  const qpmtest::QpmRun help = qpmtest::RunQpm({"--help"}, folder_.Path());
  ASSERT_EQ(help.exitCode, 0);
  const std::vector<std::string> commands = Subcommands(help.out);
  ASSERT_GE(commands.size(), 8u) << help.out;
  for (const std::string& command : commands) {
    const qpmtest::QpmRun commandHelp = qpmtest::RunQpm({command, "--help"}, folder_.Path());
    ASSERT_EQ(commandHelp.exitCode, 0) << command;
    std::istringstream lines(commandHelp.out);
    for (std::string line; std::getline(lines, line);) {
      if (Trimmed(line).empty()) continue;
      EXPECT_NE(page.out.find(Trimmed(line)), std::string::npos) << command << ": " << line;
    }
  }
}

TEST_F(QpmInstall, InstalledCompletionIsTheCheckedOne) {
  const char* data = std::getenv("PAPERHELPER_TEST_DATA");
  const std::string source = std::string(data ? data : "tests/data") + "/../../tools/qpm/qpm.bash-completion";
  const std::string installed = qpmtest::Slurp(prefix_ + "/share/bash-completion/completions/qpm");
  ASSERT_FALSE(installed.empty());
  EXPECT_EQ(installed, qpmtest::Slurp(source));
  // Bash finds it by the command's name and it defines the completion.
  const Shell loaded =
      RunShell("bash --norc --noprofile -c " + Quoted(". " + Quoted(prefix_ + "/share/bash-completion/completions/qpm") +
                                                 " && complete -p qpm"),
          native_);
  ASSERT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_NE(loaded.out.find("_qpm"), std::string::npos) << loaded.out;
}

}  // namespace
