// qpm: the command-line companion of the paper helper.
#include <CLI/CLI.hpp>
#include <cstring>

#include "command_error.h"
#include "commands.h"
#include "archive/extraction_driver.h"
#include "console.h"
#include "execute/memory_boundary.h"
#include "platform/library.h"
#include "platform/message_box.h"

namespace {

struct Subcommand {
  const char* name;
  const char* description;
  void (*define)(CLI::App& command, int& exitCode);
};

constexpr Subcommand kSubcommands[] = {
    {"list", "List the papers of a package in order", qpm::DefineListCommand},
    {"apply", "Install the papers of a package into a paper folder", qpm::DefineApplyCommand},
    {"extract", "Expand every member of a package into a folder", qpm::DefineExtractCommand},
    {"expand", "Expand one LHA archive into a file", qpm::DefineExpandCommand},
    {"compress", "Make a one-entry LHA archive with our encoder", qpm::DefineCompressCommand},
    {"pack", "Build a package from paper definition files (.qps)", qpm::DefinePackCommand},
    {"inspect", "Show what a package, maker file, index or definition holds", qpm::DefineInspectCommand},
    {"check", "Check that the index matches the maker files of a paper folder", qpm::DefineCheckCommand},
    {"repair", "Rebuild the index of a paper folder from its maker files", qpm::DefineRepairCommand},
    {"history", "List the runs a paper folder's history keeps", qpm::DefineHistoryCommand},
    {"undo", "Take back the newest run (or runs back to one) from the history", qpm::DefineUndoCommand},
};

bool AskedForJson(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--json") == 0) return true;
  return false;
}

// The last boundary has shown the memory message on stderr; a script that
// asked for JSON gets its one document too. When even that cannot be made,
// stderr has said it all.
void TellOutOfMemoryInJson() {
  try {
    qpm::PrintFailure({"out_of_memory", archive::kOutOfMemoryMessage}, true);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  // On Windows, apply loads the host's library, as the program does.
  platform::ExcludeCurrentFolderFromLibrarySearch();
  platform::SetApplicationName("qpm");
  qpm::InstallConsoleMessageBoxes();

  // Named here, not after argv[0], so that usage lines (and the manual page
  // made from them) say "qpm" wherever the program lies.
  CLI::App app{"qpm: install, inspect and build label-paper packages (.qpm)", "qpm"};
  app.require_subcommand(1);
  app.set_version_flag("--version", "qpm " QPM_VERSION);
  int exitCode = 0;
  // Only the chosen subcommand gets its options: scripts run qpm once per
  // file, and setting up every subcommand's options costs more than
  // expanding a small archive. When the first argument names a subcommand,
  // the others are not even made (nothing but the full list shows them).
  const Subcommand* named = nullptr;
  for (const Subcommand& entry : kSubcommands) {
    if (argc > 1 && std::strcmp(argv[1], entry.name) == 0) named = &entry;
  }
  for (const Subcommand& entry : kSubcommands) {
    if (named != nullptr && named != &entry) continue;
    CLI::App* command = app.add_subcommand(entry.name, entry.description);
    command->preparse_callback([command, &entry, &exitCode](size_t) { entry.define(*command, exitCode); });
  }
  // Set after the subcommands, which would otherwise inherit it.
  app.footer(
      "Run \"qpm COMMAND --help\" for a command's arguments and options.\n\n"
      "Exit status:\n"
      "  0  success: for apply, every paper applied or already current\n"
      "  1  failure, with the message on stderr (apply: the run failed, a paper was not applied, or an attachment\n"
      "     or preview file was not copied)\n"
      "  2  usage error\n"
      "apply --dry-run, repair --dry-run and undo --dry-run exit with the status the real run would have.\n"
      "With --json, a command prints one JSON document on stdout in every case, an error included:\n"
      "\"ok\" is true exactly when the status is 0, and \"error\" is then null, else {\"code\", \"message\"}.");
  int status = 0;
  const bool ran = execute::RunWithinMemoryBoundary([&] {
    try {
      app.parse(argc, argv);
      status = exitCode;
    } catch (const CLI::ParseError& error) {
      const int code = app.exit(error);
      if (code == 0) return;  // --help, --version
      // A script that asked for JSON gets its one document in this case too.
      if (AskedForJson(argc, argv)) qpm::PrintFailure({"usage", error.what()}, true);
      status = 2;
    }
  });
  if (ran) return status;
  if (AskedForJson(argc, argv)) TellOutOfMemoryInJson();
  return execute::kOutOfMemoryExitCode;
}
