#pragma once
// The subcommands of qpm. Each Add function registers one subcommand whose
// callback runs the command and stores its exit code: 0 success, 1 failure
// (usage errors, 2, are CLI11's).
#include <CLI/CLI.hpp>

namespace qpm {

void AddListCommand(CLI::App& app, int& exitCode);
void AddApplyCommand(CLI::App& app, int& exitCode);
void AddExtractCommand(CLI::App& app, int& exitCode);
void AddExpandCommand(CLI::App& app, int& exitCode);
void AddCompressCommand(CLI::App& app, int& exitCode);
void AddPackCommand(CLI::App& app, int& exitCode);
void AddInspectCommand(CLI::App& app, int& exitCode);
void AddCheckCommand(CLI::App& app, int& exitCode);

}  // namespace qpm
