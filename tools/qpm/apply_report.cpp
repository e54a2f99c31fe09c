#include "apply_report.h"

#include <algorithm>

#include "console.h"
#include "execute/paper_list.h"
#include "update/error_texts.h"

namespace qpm {
namespace {

bool Applied(const PaperOutcome& paper) { return paper.result && *paper.result != execute::PaperResult::kAddFailed; }

// A row's answer by name: what the paper folder now holds of it.
const char* ResultName(const std::optional<execute::PaperResult>& result) {
  if (!result) return "not_reached";
  switch (*result) {
    case execute::PaperResult::kAdded:
      return "added";
    case execute::PaperResult::kNotTaken:
      return "not_taken";
    case execute::PaperResult::kAddFailed:
      return "failed";
  }
  return "failed";
}

nlohmann::json LogJson(const std::optional<LoggedError>& log) {
  if (!log) return nullptr;
  const std::optional<update::ErrorTexts> texts = update::ErrorTextTable::Find(log->code);
  return {{"code", log->code},
          {"file", log->file ? JsonText(*log->file) : nlohmann::json()},
          {"error", texts ? JsonText(std::string(texts->error)) : nlohmann::json()},
          {"remedy", texts ? JsonText(std::string(texts->remedy)) : nlohmann::json()}};
}

std::string Plural(size_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void PrintJsonOutcome(const ApplyOutcome& outcome) {
  nlohmann::json papers = nlohmann::json::array();
  for (const PaperOutcome& paper : outcome.papers) {
    nlohmann::json extraction = nullptr;
    if (paper.extraction)
      extraction = {{"member", JsonText(paper.extraction->member)},
                    {"reason", paper.extraction->reason},
                    {"message", JsonText(paper.extraction->message)}};
    papers.push_back({{"product", JsonText(paper.product)},
                      {"target", JsonText(paper.target)},
                      {"result", ResultName(paper.result)},
                      {"extraction", extraction}});
  }
  nlohmann::json notCopied = nlohmann::json::array();
  for (const NotCopied& file : outcome.notCopied)
    notCopied.push_back(
        {{"file", JsonText(file.file)}, {"source", JsonText(file.source)}, {"reason", JsonText(file.reason)}});
  nlohmann::json out = {{"ok", !outcome.error},
                        {"error", ErrorJson(outcome.error)},
                        {"message", JsonText(execute::FinalMessageText(outcome.result))},
                        {"papers", papers},
                        {"not_copied", notCopied},
                        {"log", LogJson(outcome.log)}};
  if (outcome.changes) {
    out["dry_run"] = true;
    out["changes"] = ChangesJson(*outcome.changes);
  }
  PrintJson(out);
}

void PrintTextOutcome(const ApplyOutcome& outcome) {
  for (const PaperOutcome& paper : outcome.papers) {
    const std::optional<std::string> text = paper.result ? execute::RowResultText(*paper.result) : std::nullopt;
    PrintLine(paper.product + "\t" + text.value_or(""));
  }
  if (outcome.changes) PrintChanges(*outcome.changes);
  PrintLine(execute::FinalMessageText(outcome.result));
  if (outcome.log) PrintLine(outcome.log->lines);
  for (const PaperOutcome& paper : outcome.papers)
    if (paper.extraction)
      PrintError(paper.product + ": \"" + paper.extraction->member +
                 "\" was not extracted: " + paper.extraction->message);
  for (const NotCopied& file : outcome.notCopied)
    PrintError(file.file + " was not copied from " + file.source + ": " + file.reason);
  if (outcome.error) PrintError(outcome.error->message);
}

}  // namespace

std::optional<CommandError> ApplyError(const ApplyOutcome& outcome) {
  if (outcome.result != update::UpdateResult::kSucceeded) {
    return CommandError{"run_failed", "the run failed" + (outcome.log ? " (QMPLERR.LOG: error " +
                                                                            std::to_string(outcome.log->code) + ")"
                                                                      : std::string())};
  }
  const size_t failed = static_cast<size_t>(std::count_if(outcome.papers.begin(), outcome.papers.end(),
                                                          [](const PaperOutcome& paper) { return !Applied(paper); }));
  if (failed)
    return CommandError{"not_applied", std::to_string(failed) + " of " + std::to_string(outcome.papers.size()) +
                                           " papers were not applied"};
  if (!outcome.notCopied.empty())
    return CommandError{"not_copied", Plural(outcome.notCopied.size(), "attachment or preview file was",
                                             "attachment or preview files were") +
                                          " not copied"};
  return std::nullopt;
}

void PrintApplyOutcome(const ApplyOutcome& outcome, bool json) {
  if (json) {
    PrintJsonOutcome(outcome);
  } else {
    PrintTextOutcome(outcome);
  }
}

}  // namespace qpm
