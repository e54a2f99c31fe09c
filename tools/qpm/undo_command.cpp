// qpm undo --paper-folder DIR [--to N] [--dry-run] [--json]: takes back the
// newest run kept in the paper folder's history, or every run back to and
// including entry N (update/history_undo.h does it; this prints it).
#include <string>
#include <vector>

#include "command_error.h"
#include "commands.h"
#include "console.h"
#include "env/startup_checks.h"
#include "folder_changes.h"
#include "folder_tree.h"
#include "input_checks.h"
#include "platform/filesystem.h"
#include "platform/text_conversion.h"
#include "update/history_undo.h"

namespace qpm {
namespace {

using Result = update::UndoOutcome::Result;

struct UndoOptions {
  std::string paperFolder;
  std::optional<uint32_t> to;
  bool dryRun = false;
  bool json = false;
};

std::string Numbers(const std::vector<uint32_t>& entries) {
  std::string text;
  for (const uint32_t number : entries) text += (text.empty() ? "" : ", ") + std::to_string(number);
  return text;
}

// Why an undo did not go through, or nothing.
std::optional<CommandError> UndoError(const update::UndoOutcome& outcome, const UndoOptions& options) {
  const std::string file = platform::DisplayPath(outcome.file);
  switch (outcome.result) {
    case Result::kUndone:
      return std::nullopt;
    case Result::kNothingToUndo:
      return CommandError{"nothing_to_undo", "the history of this paper folder holds no run to take back"};
    case Result::kNoSuchEntry:
      return CommandError{"no_such_entry", "the history holds no run " + std::to_string(options.to.value_or(0)) +
                                               " (qpm history lists those it holds)"};
    case Result::kChangedSince:
      return CommandError{"changed_since",
                          file + " is not as the run left it (" + outcome.detail + "): nothing was taken back"};
    case Result::kDamagedHistory:
      return CommandError{"damaged_history",
                          "the history is damaged at " + file + " (" + outcome.detail + "): nothing was taken back"};
    case Result::kUnreadable:
      return CommandError{"history_unreadable",
                          "cannot read " + file + " (" + outcome.detail + "): nothing was taken back"};
    case Result::kInterruptedRun:
      return CommandError{"interrupted_run",
                          "a run was interrupted and is not finished yet: apply a package again, or run qpm repair, "
                          "then take it back"};
    case Result::kInterruptedUndo:
      return CommandError{"interrupted_undo",
                          "an undo was interrupted: qpm undo without --dry-run (or the next run) finishes it first"};
    case Result::kIndexBusy:
      return CommandError{"index_busy", "another program holds the index: nothing was taken back"};
    case Result::kWriteFailed:
      return CommandError{"write_failed",
                          outcome.halfDone
                              ? "cannot write " + file + " (" + outcome.detail +
                                    "): the undo stopped half way; the next run, repair or undo "
                                    "finishes it"
                              : "cannot write " + file + " (" + outcome.detail + "): nothing was taken back"};
  }
  return CommandError{"write_failed", outcome.detail};
}

std::vector<FolderChange> ChangesOf(const update::UndoOutcome& outcome) {
  std::vector<FolderChange> changes;
  for (const update::UndoStep& step : outcome.steps)
    changes.push_back({step.path, step.action == update::UndoStep::Action::kRestore ? "replace" : "delete"});
  return changes;
}

void RunUndo(const UndoOptions& options, int& exitCode) {
  exitCode = 1;
  const std::string folder = WithoutTrailingSeparator(platform::ArgumentToCp932(options.paperFolder));
  if (const std::optional<CommandError> error = CheckFolder(folder)) {
    PrintFailure(*error, options.json);
    return;
  }
#ifdef _WIN32
  // As before a run or a repair: the label designer must not be running (it
  // reads the index), nor its paper library in use. A check that would ask
  // stops. A dry run changes nothing, so it does not need them.
  if (!options.dryRun) {
    if (const env::CheckOutcome checks = env::RunInUseChecks(); !checks.GoOn()) {
      PrintFailure({"stopped_by_check", checks.message}, options.json, {{"stopped_by", checks.stoppedBy}});
      return;
    }
  }
#endif
  const update::UndoOutcome outcome = update::UndoRuns(folder, options.to, options.dryRun);
  const std::optional<CommandError> error = UndoError(outcome, options);
  const std::vector<FolderChange> changes = ChangesOf(outcome);
  const bool done = !error;
  if (options.json) {
    nlohmann::json out = {
        {"ok", done},
        {"error", ErrorJson(error)},
        {"entries", done ? nlohmann::json(outcome.entries) : nlohmann::json::array()},
        {"changes", done ? ChangesJson(changes) : nlohmann::json::array()},
        {"file", outcome.file.empty() ? nlohmann::json() : JsonText(platform::DisplayPath(outcome.file))}};
    if (options.dryRun) out["dry_run"] = true;
    PrintJson(out);
  } else if (done) {
    PrintChanges(changes);
    const std::string runs = (outcome.entries.size() == 1 ? "run " : "runs ") + Numbers(outcome.entries);
    PrintLine(options.dryRun ? "would take back " + runs : "took back " + runs);
  } else {
    PrintError(error->message);
  }
  exitCode = done ? 0 : 1;
}

}  // namespace

void DefineUndoCommand(CLI::App& command, int& exitCode) {
  auto options = std::make_shared<UndoOptions>();
  command.add_option("--paper-folder", options->paperFolder, "the paper folder")->required();
  command.add_option("--to", options->to, "N: take back every run from the newest down to and including run N")
      ->check(CLI::PositiveNumber);
  command.add_flag("--dry-run", options->dryRun, "say what would be taken back; nothing is written");
  command.add_flag("--json", options->json, "print JSON");
  command.footer(
      "Takes back the newest run kept in the paper folder's history (qpm history lists them): every file it "
      "replaced gets its old bytes back and every file it made goes, the index included (QMPLERR.LOG aside). "
      "Only when every file is still exactly as the run left it; otherwise nothing changes and the file is named. "
      "Exit status: 0 taken back (a dry run: would be); 1 refused or failed, nothing changed (or, after a cut or "
      "a failed write half way, the next run finishes it); 2 usage error.");
  command.callback([&exitCode, options] { RunUndo(*options, exitCode); });
}

}  // namespace qpm
