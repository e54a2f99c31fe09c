#include "support/history_checks.h"

#include "update/history_store.h"
#include "update/history_undo.h"

namespace testsupport {

std::string UndoEveryRun(const std::string& paperFolder) {
  for (int undone = 0; undone < 100; ++undone) {
    const update::UndoOutcome outcome = update::UndoRuns(paperFolder, std::nullopt, false);
    if (outcome.result == update::UndoOutcome::Result::kNothingToUndo) return std::string();
    if (outcome.result != update::UndoOutcome::Result::kUndone)
      return "undo " + std::to_string(undone + 1) + " refused (" + std::to_string(static_cast<int>(outcome.result)) +
             "): " + outcome.file + " " + outcome.detail;
  }
  return "the history never ends";
}

}  // namespace testsupport
