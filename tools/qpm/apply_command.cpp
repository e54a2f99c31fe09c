// qpm apply PACKAGE --paper-folder DIR [--exclude PRODUCT]... [--dry-run]
// [--json] [--quiet]: the update, exactly as the dialog's execute command
// runs it. A dry run runs the same update on a private copy of the paper
// folder and reports what it changed there.
#include <algorithm>

#include "commands.h"
#include "console.h"
#include "env/startup_checks.h"
#include "execute/execute_sequence.h"
#include "execute/paper_list.h"
#include "execute/progress.h"
#include "paperfiles/maker_file.h"
#include "folder_changes.h"
#include "folder_tree.h"
#include "package_access.h"
#include "platform/filesystem.h"
#include "platform/text_conversion.h"
#include "scratch_paper_folder.h"
#include "update/error_report.h"

namespace qpm {
namespace {

struct ApplyOptions {
  std::string packagePath;
  std::string paperFolder;
  std::vector<std::string> excluded;
  bool json = false;
  bool dryRun = false;
  bool quiet = false;
};

using RowResults = std::vector<std::optional<execute::PaperResult>>;

// Collects each row's answer and the last error the run logged, and keeps
// the progress line up to date.
class ApplyObserver : public execute::ExecuteObserver {
 public:
  ApplyObserver(std::vector<std::string> products, ProgressLine& line)
      : products_(std::move(products)), results_(products_.size()), line_(line) {}
  void ProgressChanged(int position) override {
    if (position == execute::kProgressStart) line_.ShowText("extracting " + std::to_string(products_.size()) + " papers");
  }
  void PaperStarting(int row) override {
    if (row >= 0 && static_cast<size_t>(row) < products_.size())
      line_.ShowPaper(static_cast<size_t>(row) + 1, products_.size(), products_[static_cast<size_t>(row)]);
  }
  void RowResult(int row, execute::PaperResult result) override {
    if (row >= 0 && static_cast<size_t>(row) < results_.size()) results_[static_cast<size_t>(row)] = result;
  }
  void ErrorReported(const update::ErrorReport& report) override { lastReport_ = report; }
  // Nothing for a row that got no result (the run stopped before it).
  const RowResults& Results() const { return results_; }
  // The run's last report: the one its log holds at the end.
  const std::optional<update::ErrorReport>& LastReport() const { return lastReport_; }

 private:
  std::vector<std::string> products_;
  RowResults results_;
  std::optional<update::ErrorReport> lastReport_;
  ProgressLine& line_;
};

// The checks the program runs before an update (they never wait: a box
// that would ask is answered Cancel). Without a paper folder, the start-up
// checks that also find it in the registry; with one, the in-use checks of
// the execute command.
env::CheckOutcome RunChecks(std::string& paperFolder) {
#ifdef _WIN32
  if (paperFolder.empty()) return env::RunStartupChecks(paperFolder);
  return env::RunInUseChecks();
#else
  (void)paperFolder;
  return {};
#endif
}

// The error the run logged last, as the lines of its log record: the zero
// bytes that end the record's items and the carriage returns are left out.
// A dry run's report names files of the copy; they are named as the real run
// would name them.
std::optional<std::string> LoggedByRun(const std::optional<update::ErrorReport>& report,
                                       const std::string& runFolder, const std::string& paperFolder) {
  if (!report) return std::nullopt;
  std::string text(report->logRecord.begin(), report->logRecord.end());
  if (runFolder != paperFolder) {
    for (size_t at = text.find(runFolder); at != std::string::npos; at = text.find(runFolder, at + paperFolder.size()))
      text.replace(at, runFolder.size(), paperFolder);
  }
  std::erase_if(text, [](char c) { return c == '\0' || c == '\r'; });
  return text;
}

// The run's outcome in the form apply prints: JSON, or one line per paper,
// then (dry run) one line per change, then the final message.
void PrintOutcome(const ApplyOptions& options, const package::PaperList& entries, const RowResults& results,
                  const std::vector<FolderChange>& changes, const std::optional<std::string>& log,
                  update::UpdateResult result) {
  const std::string message = execute::FinalMessageText(result);
  nlohmann::json papers = nlohmann::json::array();
  size_t row = 0;
  for (const auto& entry : entries) {
    if (!entry->included) continue;
    const std::optional<execute::PaperResult> r = row < results.size() ? results[row] : std::nullopt;
    ++row;
    if (options.json) {
      // The paper's number (2 added, 1 not taken, 0 not applied), null when
      // the run stopped before it.
      const int number = static_cast<int>(r.value_or(execute::PaperResult::kAddFailed));
      papers.push_back({{"product", JsonText(entry->productNumber)},
                        {"target", JsonText(entry->targetFileName)},
                        {"result", r.has_value() ? nlohmann::json(number) : nlohmann::json()}});
    } else {
      const std::optional<std::string> text = r ? execute::RowResultText(*r) : std::nullopt;
      PrintLine(entry->productNumber + "\t" + text.value_or(""));
    }
  }
  if (!options.json) {
    PrintChanges(changes);
    PrintLine(message);
    if (log) PrintLine(*log);
    return;
  }
  nlohmann::json out = {
      {"papers", papers}, {"ok", result == update::UpdateResult::kSucceeded}, {"message", JsonText(message)}};
  // The error the run logged in QMPLERR.LOG (the last one), null for none.
  out["log"] = log ? JsonText(*log) : nlohmann::json();
  if (options.dryRun) {
    out["dry_run"] = true;
    out["changes"] = ChangesJson(changes);
  }
  PrintJson(out);
}

void RunApply(const ApplyOptions& options, int& exitCode) {
  exitCode = 1;
  std::string folder = platform::ArgumentToCp932(options.paperFolder);
#ifndef _WIN32
  if (folder.empty()) {
    PrintError("--paper-folder is required on this system");
    exitCode = 2;
    return;
  }
#endif
  if (const env::CheckOutcome checks = RunChecks(folder); !checks.GoOn()) {
    if (options.json) {
      nlohmann::json out = {{"papers", nlohmann::json::array()},
                            {"ok", false},
                            {"message", JsonText(checks.message)},
                            {"stopped_by", checks.stoppedBy}};
      if (options.dryRun) out["dry_run"] = true;
      PrintJson(out);
    }
    return;
  }
  OpenedPackage opened = OpenPackage(platform::ArgumentToCp932(options.packagePath));
  if (!opened.package) return;
  std::vector<std::string> products;
  for (const auto& entry : opened.entries) {
    for (const std::string& product : options.excluded)
      if (entry->productNumber == platform::ArgumentToCp932(product)) entry->included = 0;
    if (entry->included) products.push_back(entry->productNumber);
  }

  // A dry run gives the engine a private copy of the whole paper folder, so
  // that whatever the run does first (its recovery of an interrupted run
  // included) happens to the copy, and compares the copy afterwards.
  const std::string original = WithoutTrailingSeparator(folder);
  ScratchPaperFolder scratch;
  if (options.dryRun && !scratch.CopyFrom(original)) return;
  const std::string runFolder = options.dryRun ? scratch.Path() : folder;
  update::UpdateResult result = update::UpdateResult::kFailed;
  RowResults results;
  std::optional<update::ErrorReport> lastReport;
  {
    ProgressLine line(options.dryRun ? "dry run" : "apply", options.quiet);
    ApplyObserver observer(products, line);
    result = execute::RunExecuteSequence(*opened.package, opened.entries, runFolder, observer);
    results = observer.Results();
    lastReport = observer.LastReport();
  }
  // A work file that will not go stays behind; nothing else is at stake.
  (void)opened.package->Close();
  const std::vector<FolderChange> changes =
      options.dryRun ? CompareFolders(original, runFolder) : std::vector<FolderChange>();
  const std::optional<std::string> log = LoggedByRun(lastReport, runFolder, folder);
  PrintOutcome(options, opened.entries, results, changes, log, result);
  // Success for a script means every listed paper is in place: the run
  // succeeded and no paper failed (a paper can fail without the run
  // failing, e.g. one whose maker nobody knows).
  const bool succeeded = result == update::UpdateResult::kSucceeded;
  const size_t failed = static_cast<size_t>(std::count_if(
      results.begin(), results.end(), [](const auto& r) { return !r || *r == execute::PaperResult::kAddFailed; }));
  if (succeeded && failed)
    PrintError(std::to_string(failed) + " of " + std::to_string(results.size()) + " papers were not applied");
  exitCode = succeeded && !failed ? 0 : 1;
}

}  // namespace

void DefineApplyCommand(CLI::App& command, int& exitCode) {
  auto options = std::make_shared<ApplyOptions>();
  command.add_option("PACKAGE", options->packagePath, "the package (.qpm)")->required();
  command.add_option("--paper-folder", options->paperFolder,
                     "the paper folder (default on Windows: the installed one, from the registry)");
  command.add_option("--exclude", options->excluded, "leave out the paper with this product number (repeatable)");
  command.add_flag("--dry-run", options->dryRun,
                   "run the update on a private copy of the paper folder and report what it would change; "
                   "nothing in the paper folder is written");
  command.add_flag("--json", options->json, "print JSON");
  command.add_flag("-q,--quiet", options->quiet, "no progress line on a terminal");
  command.footer(
      "Exit status: 0 every paper applied or already current; 1 the run failed or a paper was not applied "
      "(the message and stderr say why); 2 usage error. A dry run exits as the real run would.");
  command.callback([&exitCode, options] { RunApply(*options, exitCode); });
}

}  // namespace qpm
