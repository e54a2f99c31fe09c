// qpm: the command-line companion of the paper helper.
#include <CLI/CLI.hpp>

#include "commands.h"
#include "console.h"
#include "platform/message_box.h"

int main(int argc, char** argv) {
  platform::SetApplicationName("qpm");
  qpm::InstallConsoleMessageBoxes();

  CLI::App app{"qpm: install, inspect and build label-paper packages (.qpm)"};
  app.require_subcommand(1);
  app.set_version_flag("--version", QPM_VERSION);
  int exitCode = 0;
  qpm::AddListCommand(app, exitCode);
  qpm::AddApplyCommand(app, exitCode);
  qpm::AddExtractCommand(app, exitCode);
  qpm::AddExpandCommand(app, exitCode);
  qpm::AddCompressCommand(app, exitCode);
  qpm::AddPackCommand(app, exitCode);
  qpm::AddInspectCommand(app, exitCode);
  qpm::AddCheckCommand(app, exitCode);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? 0 : 2;
  }
  return exitCode;
}
