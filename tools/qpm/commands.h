#pragma once
// The subcommands of qpm. Each Define function gives one subcommand its
// options and a callback that runs the command and stores its exit code:
// 0 success, 1 failure (usage errors, 2, are CLI11's).
#include <CLI/CLI.hpp>

namespace qpm {

void DefineListCommand(CLI::App& command, int& exitCode);
void DefineApplyCommand(CLI::App& command, int& exitCode);
void DefineExtractCommand(CLI::App& command, int& exitCode);
void DefineExpandCommand(CLI::App& command, int& exitCode);
void DefineCompressCommand(CLI::App& command, int& exitCode);
void DefinePackCommand(CLI::App& command, int& exitCode);
void DefineInspectCommand(CLI::App& command, int& exitCode);
void DefineCheckCommand(CLI::App& command, int& exitCode);
void DefineRepairCommand(CLI::App& command, int& exitCode);
void DefineHistoryCommand(CLI::App& command, int& exitCode);
void DefineUndoCommand(CLI::App& command, int& exitCode);

}  // namespace qpm
