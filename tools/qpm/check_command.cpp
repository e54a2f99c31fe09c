// qpm check --paper-folder DIR [--json]: whether the index matches the maker
// files on disk (update/folder_check.h does the check; this prints it). A run
// that was killed and not yet recovered is reported too: the next apply brings
// the index back in line.
#include <algorithm>
#include <string>
#include <vector>

#include "command_error.h"
#include "commands.h"
#include "console.h"
#include "file_summary.h"
#include "folder_tree.h"
#include "input_checks.h"
#include "platform/filesystem.h"
#include "platform/text_conversion.h"
#include "update/folder_check.h"
#include "update/paper_updater.h"

namespace qpm {
namespace {

using update::CheckedFile;

std::string PaperText(const paperfiles::CPaperEntry& paper) {
  return "\"" + paper.name + "\" " + VersionText(paper.version) + " rev " + std::to_string(paper.revision) + " (" +
         std::to_string(paper.bodySize) + " bytes)";
}

// What is wrong with one file, one line each.
std::vector<std::string> Differences(const CheckedFile& file) {
  std::vector<std::string> differences;
  switch (file.state) {
    case CheckedFile::State::kMissing: differences.push_back(file.name + ": in the index, missing on disk"); break;
    case CheckedFile::State::kUnreadable:
      differences.push_back(file.name + ": cannot be summarised (code " + std::to_string(static_cast<int>(file.summaryCode)) + ")");
      break;
    case CheckedFile::State::kNotIndexed: differences.push_back(file.name + ": on disk, not in the index"); break;
    case CheckedFile::State::kCompared:
      if (file.indexedPapers != file.actualPapers)
        differences.push_back(file.name + ": the index lists " + std::to_string(file.indexedPapers) +
                              " papers, the file holds " + std::to_string(file.actualPapers));
      for (const update::PaperMismatch& m : file.mismatches)
        differences.push_back(file.name + ": record " + std::to_string(m.record) + " is " + PaperText(m.actual) +
                              " in the file, " + PaperText(m.indexed) + " in the index");
      break;
  }
  return differences;
}

// Every difference: the index's files, the interrupted run, then the files
// the index does not list.
std::vector<std::string> AllDifferences(const update::FolderCheck& check) {
  std::vector<std::string> all;
  auto add = [&all](const CheckedFile& file) {
    const std::vector<std::string> found = Differences(file);
    all.insert(all.end(), found.begin(), found.end());
  };
  for (const CheckedFile& file : check.files)
    if (file.state != CheckedFile::State::kNotIndexed) add(file);
  if (check.interruptedRun) {
    std::string names;
    for (const std::string& name : *check.interruptedRun) names += (names.empty() ? "" : ", ") + name;
    all.push_back(std::string("an interrupted run has not been recovered yet (maker files replaced: ") +
                  (names.empty() ? "none" : names) + "); the next apply recovers it");
  }
  for (const CheckedFile& file : check.files)
    if (file.state == CheckedFile::State::kNotIndexed) add(file);
  return all;
}

// What the differences add up to, for the last line and the JSON error:
// repair mends everything but a maker file that cannot be read, which it
// never changes, so the hint must not send the user round in a circle.
CommandError DifferencesError(const update::FolderCheck& check, const std::vector<std::string>& differences) {
  const size_t unreadable =
      static_cast<size_t>(std::count_if(check.files.begin(), check.files.end(), [](const CheckedFile& file) {
        return file.state == CheckedFile::State::kUnreadable;
      }));
  const std::string leftAlone =
      "qpm repair never changes a maker file that cannot be read: restore it from a backup, or remove it";
  if (unreadable == 0)
    return {"differences", "the index does not match the maker files (qpm repair rebuilds it from them)"};
  if (unreadable == differences.size())
    return {"unreadable_maker_files", std::to_string(unreadable) +
                                          (unreadable == 1 ? " maker file cannot" : " maker files cannot") +
                                          " be read (" + leftAlone + ")"};
  return {"differences", "the index does not match the maker files (qpm repair rebuilds it from those it can read; " +
                             leftAlone + ")"};
}

void PrintCheckJson(const update::FolderCheck& check, const std::vector<std::string>& differences,
                    const std::optional<CommandError>& error) {
  nlohmann::json files = nlohmann::json::array();
  for (const CheckedFile& file : check.files)
    files.push_back({{"file", JsonText(file.name)},
                     {"maker", file.maker ? JsonText(*file.maker) : nlohmann::json()},
                     {"ok", file.Matches()}});
  nlohmann::json list = nlohmann::json::array();
  for (const std::string& d : differences) list.push_back(JsonText(d));
  nlohmann::json interrupted = nullptr;
  if (check.interruptedRun) {
    interrupted = nlohmann::json::array();
    for (const std::string& name : *check.interruptedRun) interrupted.push_back(JsonText(name));
  }
  PrintJson({{"ok", !error},
             {"error", ErrorJson(error)},
             {"files", files},
             {"differences", list},
             {"interrupted_run", interrupted}});
}

void RunCheck(const std::string& folder, bool json, int& exitCode) {
  exitCode = 1;
  if (const std::optional<CommandError> error = CheckFolder(folder)) {
    PrintFailure(*error, json);
    return;
  }
  const update::FolderCheck check = update::CheckPaperFolder(folder);
  switch (check.index) {
    case update::FolderCheck::Index::kMissing:
      PrintFailure({"index_missing", "no " + std::string(update::kPaperIndexName) + " in " +
                                         platform::DisplayPath(folder) + " (qpm repair makes it from the maker files)"},
                   json);
      return;
    case update::FolderCheck::Index::kUnreadable:
      PrintFailure(
          {"index_unreadable", "cannot read " + platform::DisplayPath(check.indexPath) +
                                   " (held by another program, or damaged: qpm repair rebuilds a damaged one)"},
          json);
      return;
    case update::FolderCheck::Index::kRead:
      break;
  }
  const std::vector<std::string> differences = AllDifferences(check);
  std::optional<CommandError> error;
  if (!differences.empty()) error = DifferencesError(check, differences);
  if (json) {
    PrintCheckJson(check, differences, error);
  } else {
    for (const std::string& d : differences) PrintLine(d);
    PrintLine(error ? error->message : "the index matches the maker files");
  }
  exitCode = error ? 1 : 0;
}

}  // namespace

void DefineCheckCommand(CLI::App& command, int& exitCode) {
  auto folderArgument = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  command.add_option("--paper-folder", *folderArgument, "the paper folder")->required();
  command.add_flag("--json", *json, "print JSON");
  command.footer(
      "Exit status: 0 the index matches the maker files; 1 it does not, or the folder or its index "
      "cannot be read; 2 usage error.");
  command.callback([&exitCode, folderArgument, json] {
    RunCheck(WithoutTrailingSeparator(platform::ArgumentToCp932(*folderArgument)), *json, exitCode);
  });
}

}  // namespace qpm
