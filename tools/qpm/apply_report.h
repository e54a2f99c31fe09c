#pragma once
// What qpm apply tells when the run has ended, as text or as JSON: each
// listed paper's answer (and why its member was not extracted, when it was
// not), the files the run could not copy, the error it logged, a dry run's
// changes, and why the run was not whole.
#include <optional>
#include <string>
#include <vector>

#include "command_error.h"
#include "execute/execute_sequence.h"
#include "folder_changes.h"
#include "member_failure.h"

namespace qpm {

struct PaperOutcome {
  std::string product;
  std::string target;
  std::optional<execute::PaperResult> result;  // none: the run stopped before it
  std::optional<ExtractionFailure> extraction;
};

// The record the run left in QMPLERR.LOG, files named as in the paper folder.
struct LoggedError {
  int code = 0;
  std::optional<std::string> file;
  std::string lines;  // the record as the log holds it, its zero bytes and carriage returns left out
};

// An attachment or preview file that was not copied.
struct NotCopied {
  std::string file;    // below the paper folder, as the user writes it
  std::string source;  // as the user writes it
  std::string reason;  // the system's words
};

struct ApplyOutcome {
  std::vector<PaperOutcome> papers;
  update::UpdateResult result = update::UpdateResult::kFailed;
  std::optional<LoggedError> log;
  std::vector<NotCopied> notCopied;
  std::optional<std::vector<FolderChange>> changes;  // a dry run's
  std::optional<CommandError> error;                 // why the run was not whole
};

// Why the run was not whole, the first of: it failed (run_failed), a paper
// was not applied (not_applied), a file was not copied (not_copied).
std::optional<CommandError> ApplyError(const ApplyOutcome& outcome);

void PrintApplyOutcome(const ApplyOutcome& outcome, bool json);

}  // namespace qpm
