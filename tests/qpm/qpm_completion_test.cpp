// The Bash completion file offers what qpm itself accepts: every subcommand,
// and for each the long options its --help lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "qpm_runner.h"
#include "support/test_folder.h"

namespace {

using Words = std::set<std::string>;

// Resolves to tools/qpm beside the test data by climbing two levels from it. With
// PAPERHELPER_TEST_DATA unset, the path is "tests/data/../../tools/qpm/qpm.bash-completion", taken
// relative to the working directory.
std::string CompletionFile() {
  const char* data = std::getenv("PAPERHELPER_TEST_DATA");
  return std::string(data ? data : "tests/data") + "/../../tools/qpm/qpm.bash-completion";
}

// What the completion offers after "qpm COMMAND --" (or "qpm " without one).
Words Offered(const std::string& command, const std::string& folder) {
  const std::string out = folder + "/offered.txt";
  // Without a command, the word being completed is the empty string after "qpm", so every first
  // word is offered. With one, it is "--", so only that subcommand's long options can match.
  const std::string words = command.empty() ? "qpm ''" : "qpm " + command + " --";
  // COMP_CWORD is the index of the last word, so _qpm completes the final word. Each reply is
  // printed on a line of its own.
  const std::string script = "source '" + CompletionFile() + "'; COMP_WORDS=(" + words +
                             "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _qpm; printf '%s\\n' \"${COMPREPLY[@]}\"";
  // Every ", $, backtick and backslash gets a backslash before it, so the script passes unchanged
  // through the outer double quotes. For example, "$((" reaches bash as "\$((" and is expanded
  // only inside the inner shell.
  const std::string line = "bash --norc --noprofile -c \"" + std::regex_replace(script, std::regex("[\"$`\\\\]"), "\\$&") +
                           "\" >'" + out + "' 2>&1";
  // stderr goes to the same file, so any error text would also be read as offered words. EXPECT
  // rather than ASSERT, because this function returns a value.
  EXPECT_EQ(std::system(line.c_str()), 0) << qpmtest::Slurp(out);
  Words offered;
  std::istringstream in(qpmtest::Slurp(out));
  for (std::string word; in >> word;) offered.insert(word);
  return offered;
}

// The long options (or, in the main help, the subcommands) a --help lists.
Words Listed(const std::string& help, bool subcommands) {
  Words listed;
  // For subcommands, a line indented by two spaces whose first word is lowercase letters. For
  // options, "--name" after a space or a comma, so "-o, --out" yields "--out".
  const std::regex pattern(subcommands ? "\n  ([a-z]+) " : "[ ,](--[a-z-]+)");
  const std::string part = subcommands ? help.substr(help.find("Subcommands:")) : help;
  for (std::sregex_iterator it(part.begin(), part.end(), pattern), end; it != end; ++it) listed.insert((*it)[1]);
  return listed;
}

TEST(QpmCompletion, OffersEverySubcommandAndEachOfItsOptions) {
  testsupport::TestFolder folder;
  const std::string native = qpmtest::Native(folder.Path());
  const qpmtest::QpmRun help = qpmtest::RunQpm({"--help"}, folder.Path());
  ASSERT_EQ(help.exitCode, 0);
  const Words commands = Listed(help.out, true);
  // Fewer than eight names would mean the pattern missed the help's subcommand list.
  ASSERT_GE(commands.size(), 8u) << help.out;
  Words expected = commands;
  // Besides the subcommands, the first word may also be one of the two global options.
  expected.insert({"--help", "--version"});
  EXPECT_EQ(Offered("", native), expected);
  for (const std::string& command : commands) {
    const qpmtest::QpmRun commandHelp = qpmtest::RunQpm({command, "--help"}, folder.Path());
    ASSERT_EQ(commandHelp.exitCode, 0) << command;
    // Equality both ways: the completion may neither miss a listed option nor offer one the help
    // does not list.
    EXPECT_EQ(Offered(command, native), Listed(commandHelp.out, false)) << command;
  }
}

}  // namespace
