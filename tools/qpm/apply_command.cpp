// qpm apply PACKAGE --paper-folder DIR [--exclude PRODUCT]... [--dry-run]
// [--json] [--quiet]: the update, exactly as the dialog's execute command
// runs it. A dry run runs the same update on a private copy of the paper
// folder, which refuses what the folder refuses, and reports what it changed
// there.
#include <algorithm>

#include "apply_observer.h"
#include "apply_report.h"
#include "command_error.h"
#include "commands.h"
#include "console.h"
#include "env/startup_checks.h"
#include "folder_tree.h"
#include "input_checks.h"
#include "member_failure.h"
#include "package_access.h"
#include "platform/filesystem.h"
#include "platform/system_error_text.h"
#include "platform/text_conversion.h"
#include "scratch_paper_folder.h"
#include "text/sjis.h"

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

// Where the run worked and where the user looks: a dry run's paths in its
// copy are told as the paper folder's own.
class RunPaths {
 public:
  RunPaths(std::string runFolder, std::string paperFolder)
      : runFolder_(std::move(runFolder)), paperFolder_(std::move(paperFolder)) {}

  std::string InPaperFolder(const std::string& path) const {
    if (path.compare(0, runFolder_.size(), runFolder_) != 0) return path;
    return paperFolder_ + path.substr(runFolder_.size());
  }
  // Below the paper folder, as the user writes it ("emf/x.emf").
  std::string Relative(const std::string& path) const {
    const std::string prefix = runFolder_ + "\\";
    if (path.compare(0, prefix.size(), prefix) != 0) return platform::DisplayPath(path);
    return DisplayRelativePath(path.substr(prefix.size()));
  }
  // Every mention of the run folder in a text.
  std::string Text(std::string text) const {
    if (runFolder_ == paperFolder_) return text;
    for (size_t at = text.find(runFolder_); at != std::string::npos;
         at = text.find(runFolder_, at + paperFolder_.size()))
      text.replace(at, runFolder_.size(), paperFolder_);
    return text;
  }

 private:
  std::string runFolder_;
  std::string paperFolder_;
};

// Why the item's definition did not reach the update; nothing when it did.
std::optional<ExtractionFailure> ItemFailure(const package::ExtractionResult& extraction, size_t item,
                                             const package::CPackageItem& packageItem) {
  if (item >= extraction.items.size())
    return ExtractionFailure{packageItem.mainMember.name, "work_folder",
                             "nothing was extracted: the work folder cannot be used"};
  const package::ItemExtraction& done = extraction.items[item];
  if (!done.main.Extracted()) return FailureOf(done.main);
  if (done.extra && !done.extra->Extracted()) return FailureOf(*done.extra);
  return std::nullopt;
}

ApplyOutcome Outcome(const OpenedPackage& opened, const ApplyObserver& observer, const RunPaths& paths,
                     update::UpdateResult result) {
  ApplyOutcome outcome;
  outcome.result = result;
  // The package's list has one entry per item, in item order.
  const auto& items = opened.package->Items();
  size_t row = 0;
  for (size_t i = 0; i < opened.entries.size(); ++i) {
    const package::CPaperListEntry& entry = *opened.entries[i];
    if (!entry.included) continue;
    PaperOutcome paper{entry.productNumber, entry.targetFileName, std::nullopt, std::nullopt};
    if (row < observer.Results().size()) paper.result = observer.Results()[row];
    ++row;
    if (i < items.size() && (!paper.result || *paper.result == execute::PaperResult::kAddFailed))
      paper.extraction = ItemFailure(observer.Extraction(), i, *items[i]);
    outcome.papers.push_back(std::move(paper));
  }
  if (const std::optional<update::ErrorReport>& report = observer.LastReport()) {
    std::string lines = paths.Text(std::string(report->logRecord.begin(), report->logRecord.end()));
    std::erase_if(lines, [](char c) { return c == '\0' || c == '\r'; });
    std::optional<std::string> file;
    if (report->filePath) file = platform::DisplayPath(paths.InPaperFolder(*report->filePath));
    outcome.log = LoggedError{update::CodeNumber(report->code), file, lines};
  }
  for (const paperfiles::UncopiedFile& file : observer.Uncopied())
    outcome.notCopied.push_back(
        {paths.Relative(file.destination), platform::DisplayPath(file.source), platform::SystemErrorText(file.error)});
  return outcome;
}

void RunApply(const ApplyOptions& options, int& exitCode) {
  exitCode = 1;
  std::string folder = platform::ArgumentToCp932(options.paperFolder);
#ifndef _WIN32
  if (folder.empty()) {
    PrintFailure({"usage", "--paper-folder is required on this system"}, options.json);
    exitCode = 2;
    return;
  }
#endif
  if (const env::CheckOutcome checks = RunChecks(folder); !checks.GoOn()) {
    PrintFailure({"stopped_by_check", checks.message}, options.json, {{"stopped_by", checks.stoppedBy}});
    return;
  }
  const std::string original = WithoutTrailingSeparator(folder);
  if (const std::optional<CommandError> error = CheckFolder(original)) {
    PrintFailure(*error, options.json);
    return;
  }
  std::optional<CommandError> packageError;
  OpenedPackage opened = OpenPackage(platform::ArgumentToCp932(options.packagePath), packageError);
  if (packageError) {
    PrintFailure(*packageError, options.json);
    return;
  }
  // A product the package does not hold is a typo: the paper meant to stay
  // out would otherwise go in.
  for (const std::string& product : options.excluded) {
    const std::string excluded = platform::ArgumentToCp932(product);
    const bool held = std::any_of(opened.entries.begin(), opened.entries.end(),
                                  [&excluded](const auto& entry) { return entry->productNumber == excluded; });
    if (!held) {
      (void)opened.package->Close();
      PrintFailure({"usage", "--exclude " + excluded + ": the package holds no paper of that product number"},
                   options.json);
      exitCode = 2;
      return;
    }
  }
  std::vector<std::string> products;
  for (const auto& entry : opened.entries) {
    for (const std::string& product : options.excluded)
      if (entry->productNumber == platform::ArgumentToCp932(product)) entry->included = 0;
    if (entry->included) products.push_back(entry->productNumber);
  }

  // A dry run gives the engine a private copy of the whole paper folder, so
  // that whatever the run does first (its recovery of an interrupted run
  // included) happens to the copy, and compares the copy afterwards.
  ScratchPaperFolder scratch;
  if (options.dryRun) {
    if (const std::optional<CommandError> error = scratch.CopyFrom(original)) {
      (void)opened.package->Close();
      PrintFailure(*error, options.json);
      return;
    }
  }
  const std::string runFolder = options.dryRun ? scratch.Path() : folder;
  ApplyOutcome outcome;
  {
    ProgressLine line(options.dryRun ? "dry run" : "apply", options.quiet);
    ApplyObserver observer(products, line);
    const update::UpdateResult result =
        execute::RunExecuteSequence(*opened.package, opened.entries, runFolder, observer);
    outcome = Outcome(opened, observer, RunPaths(runFolder, folder), result);
  }
  // A work file that will not go stays behind; nothing else is at stake.
  (void)opened.package->Close();
  if (options.dryRun) outcome.changes = scratch.Changes();
  // Success for a script means every listed paper is in place with its
  // files: the run succeeded, no paper failed (a paper can fail without the
  // run failing, e.g. one whose maker nobody knows) and every file was copied.
  outcome.error = ApplyError(outcome);
  PrintApplyOutcome(outcome, options.json);
  exitCode = outcome.error ? 1 : 0;
}

}  // namespace

void DefineApplyCommand(CLI::App& command, int& exitCode) {
  auto options = std::make_shared<ApplyOptions>();
  command.add_option("PACKAGE", options->packagePath, "the package (.qpm)")->required();
  command.add_option("--paper-folder", options->paperFolder,
                     "the paper folder (default on Windows: the installed one, from the registry)");
  command.add_option("--exclude", options->excluded, "leave out the paper with this product number (repeatable)");
  command.add_flag("--dry-run", options->dryRun,
                   "run the update on a private copy of the paper folder that refuses what the folder refuses, and "
                   "report what it would change; nothing in the paper folder is written");
  command.add_flag("--json", options->json, "print JSON");
  command.add_flag("-q,--quiet", options->quiet, "no progress line on a terminal");
  command.footer(
      "Exit status: 0 every paper applied or already current, with its files; 1 the run failed, a paper was not "
      "applied, or an attachment or preview file was not copied (stderr says which and why); 2 usage error (also "
      "an --exclude that names no paper of the package). A dry run exits as the real run would.");
  command.callback([&exitCode, options] { RunApply(*options, exitCode); });
}

}  // namespace qpm
