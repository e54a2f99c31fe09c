// qpm repair --paper-folder DIR [--aux-folders A,B] [--dry-run] [--json]:
// rebuilds QMPLHEAD.QPL from the maker files of the folder
// (update/index_repair.h does it; this prints it). A dry run rebuilds it in a
// private copy of the folder and reports what changed there.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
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
#include "platform/win_constants.h"
#include "scratch_paper_folder.h"
#include "text/sjis.h"
#include "update/index_repair.h"
#include "update/paper_updater.h"
#include "update/run_record.h"

namespace qpm {
namespace {

using update::IndexRepair;
using update::RepairedFile;

struct RepairOptions {
  std::string paperFolder;
  std::vector<std::string> auxFolders;
  bool dryRun = false;
  bool json = false;
};

// An enumerator and its text, for the tables below.
template <typename Enum>
struct EnumText {
  Enum value;
  const char* text;
};

// The text the table gives value ("" for one it lacks).
template <typename Enum, size_t count>
const char* TextOf(const EnumText<Enum> (&table)[count], Enum value) {
  for (const EnumText<Enum>& entry : table)
    if (entry.value == value) return entry.text;
  return "";
}

// The JSON keys.
constexpr EnumText<RepairedFile::State> kStateKeys[] = {
    {RepairedFile::State::kIndexed, "indexed"},
    {RepairedFile::State::kKept, "kept"},
    {RepairedFile::State::kLeftOut, "left_out"},
    {RepairedFile::State::kDropped, "dropped"},
};
constexpr EnumText<IndexRepair::Outcome> kOutcomeKeys[] = {
    {IndexRepair::Outcome::kWritten, "written"},
    {IndexRepair::Outcome::kAlreadyMatched, "already_matched"},
    {IndexRepair::Outcome::kNoMakerFiles, "no_maker_files"},
    {IndexRepair::Outcome::kIndexBusy, "index_busy"},
    {IndexRepair::Outcome::kWriteFailed, "write_failed"},
};
constexpr EnumText<IndexRepair::OldIndex> kOldIndexKeys[] = {
    {IndexRepair::OldIndex::kReadWhole, "read"},
    {IndexRepair::OldIndex::kReadInPart, "damaged"},
    {IndexRepair::OldIndex::kMissing, "missing"},
};
constexpr EnumText<IndexRepair::AuxSource> kAuxSourceKeys[] = {
    {IndexRepair::AuxSource::kGiven, "given"},
    {IndexRepair::AuxSource::kOldIndex, "old_index"},
    {IndexRepair::AuxSource::kDefault, "default"},
};

// The texts of the plain report.
constexpr EnumText<IndexRepair::AuxSource> kAuxSourceTexts[] = {
    {IndexRepair::AuxSource::kGiven, "as given"},
    {IndexRepair::AuxSource::kOldIndex, "from the old index"},
    {IndexRepair::AuxSource::kDefault, "the usual ones"},
};
constexpr EnumText<IndexRepair::OldIndex> kOldIndexLines[] = {
    {IndexRepair::OldIndex::kReadWhole, "old index: read"},
    {IndexRepair::OldIndex::kReadInPart, "old index: damaged, read as far as it goes"},
    {IndexRepair::OldIndex::kMissing, "old index: missing"},
};

std::string CodeText(const RepairedFile& file) { return "code " + std::to_string(static_cast<int>(file.code)); }

// One line for a file: its name, then what became of it.
std::string FileLine(const RepairedFile& file) {
  const std::string papers = std::to_string(file.papers) + (file.papers == 1 ? " paper" : " papers");
  switch (file.state) {
    case RepairedFile::State::kIndexed: return file.name + "\tlisted under \"" + file.maker + "\", " + papers;
    case RepairedFile::State::kKept:
      return file.name + "\tcannot be read (" + CodeText(file) + "): left as it is, listed under \"" + file.maker +
             "\" as the old index listed it, " + papers;
    case RepairedFile::State::kLeftOut:
      return file.name + "\tcannot be read (" + CodeText(file) + "): left as it is, not listed";
    case RepairedFile::State::kDropped: return file.name + "\tlisted by the old index, not in the folder: dropped";
  }
  return file.name;
}

// What happened to the index, in one line.
std::string OutcomeLine(const IndexRepair& repair, size_t listed) {
  const std::string index = update::kPaperIndexName;
  switch (repair.outcome) {
    case IndexRepair::Outcome::kWritten:
      return index + " rebuilt: " + std::to_string(listed) + (listed == 1 ? " maker file" : " maker files") + " listed";
    case IndexRepair::Outcome::kAlreadyMatched: return index + " already lists the maker files as they are: nothing written";
    case IndexRepair::Outcome::kNoMakerFiles: return "no maker file (.qpl) could be listed: nothing written";
    case IndexRepair::Outcome::kIndexBusy: return "cannot open " + index + ": another program holds it, or it may not be written";
    case IndexRepair::Outcome::kWriteFailed: return index + " could not be written; the old one is kept as it was";
  }
  return "";
}

size_t CountFiles(const IndexRepair& repair, std::initializer_list<RepairedFile::State> states) {
  return static_cast<size_t>(std::count_if(repair.files.begin(), repair.files.end(), [&](const RepairedFile& file) {
    return std::find(states.begin(), states.end(), file.state) != states.end();
  }));
}

// Why a repair is not whole, for the exit code, stderr and the JSON error.
std::optional<CommandError> RepairError(const IndexRepair& repair, size_t listed) {
  switch (repair.outcome) {
    case IndexRepair::Outcome::kIndexBusy:
      return CommandError{"index_busy", OutcomeLine(repair, listed)};
    case IndexRepair::Outcome::kWriteFailed:
      return CommandError{"write_failed", OutcomeLine(repair, listed)};
    case IndexRepair::Outcome::kNoMakerFiles:
      return CommandError{"no_maker_files", OutcomeLine(repair, listed)};
    case IndexRepair::Outcome::kWritten:
    case IndexRepair::Outcome::kAlreadyMatched:
      break;
  }
  // Success for a script means the index lists every maker file as it is.
  const size_t unreadable = CountFiles(repair, {RepairedFile::State::kKept, RepairedFile::State::kLeftOut});
  if (unreadable == 0) return std::nullopt;
  return CommandError{"unreadable_maker_files", std::to_string(unreadable) +
                                                    (unreadable == 1 ? " maker file cannot" : " maker files cannot") +
                                                    " be read and " + (unreadable == 1 ? "is" : "are") + " left as " +
                                                    (unreadable == 1 ? "it is" : "they are")};
}

nlohmann::json NamesJson(const std::optional<std::vector<std::string>>& names) {
  if (!names) return nullptr;
  nlohmann::json list = nlohmann::json::array();
  for (const std::string& name : *names) list.push_back(JsonText(name));
  return list;
}

void PrintRepair(const RepairOptions& options, const IndexRepair& repair, const std::vector<FolderChange>& changes,
                 const std::optional<std::vector<std::string>>& interruptedRun,
                 const std::optional<CommandError>& error) {
  const size_t listed = CountFiles(repair, {RepairedFile::State::kIndexed, RepairedFile::State::kKept});
  if (options.json) {
    nlohmann::json files = nlohmann::json::array();
    for (const RepairedFile& file : repair.files) {
      const bool listedFile = file.state == RepairedFile::State::kIndexed || file.state == RepairedFile::State::kKept;
      const bool unreadable = file.state == RepairedFile::State::kKept || file.state == RepairedFile::State::kLeftOut;
      files.push_back({{"file", JsonText(file.name)},
                       {"state", TextOf(kStateKeys, file.state)},
                       {"maker", listedFile ? JsonText(file.maker) : nlohmann::json()},
                       {"papers", listedFile ? nlohmann::json(file.papers) : nlohmann::json()},
                       {"code", unreadable ? nlohmann::json(static_cast<int>(file.code)) : nlohmann::json()}});
    }
    nlohmann::json out = {{"ok", !error},
                          {"error", ErrorJson(error)},
                          {"outcome", TextOf(kOutcomeKeys, repair.outcome)},
                          {"message", JsonText(OutcomeLine(repair, listed))},
                          {"old_index", TextOf(kOldIndexKeys, repair.oldIndex)},
                          {"files", files},
                          {"aux_folders", {JsonText(repair.auxName1), JsonText(repair.auxName2)}},
                          {"aux_source", TextOf(kAuxSourceKeys, repair.auxSource)},
                          {"interrupted_run", NamesJson(interruptedRun)}};
    if (options.dryRun) {
      out["dry_run"] = true;
      out["changes"] = ChangesJson(changes);
    }
    PrintJson(out);
    return;
  }
  if (repair.outcome != IndexRepair::Outcome::kIndexBusy) {
    PrintLine(TextOf(kOldIndexLines, repair.oldIndex));
    if (repair.interruptedRun) PrintLine("an interrupted run was found: its maker files are listed as they are now");
    for (const RepairedFile& file : repair.files) PrintLine(FileLine(file));
    PrintLine("auxiliary folders: \"" + repair.auxName1 + "\", \"" + repair.auxName2 + "\" (" +
              TextOf(kAuxSourceTexts, repair.auxSource) + ")");
    PrintChanges(changes);
  }
  if (repair.Succeeded()) {
    PrintLine(OutcomeLine(repair, listed));
    if (error) PrintError(error->message);
  } else {
    PrintError(OutcomeLine(repair, listed));
  }
}

void RunRepair(const RepairOptions& options, int& exitCode) {
  exitCode = 1;
  std::optional<update::AuxFolderNames> auxNames;
  if (!options.auxFolders.empty()) {
    auxNames = update::AuxFolderNames{platform::ArgumentToCp932(options.auxFolders[0]),
                                      platform::ArgumentToCp932(options.auxFolders[1])};
    // The names go into the index, and runs copy files into them: plain
    // names only, never a path out of the paper folder.
    for (const std::string* name : {&auxNames->first, &auxNames->second}) {
      if (!text::IsPlainFileName(*name)) {
        PrintFailure({"usage", "--aux-folders: \"" + *name + "\" is not a plain folder name"}, options.json);
        exitCode = 2;
        return;
      }
    }
  }
  const std::string folder = WithoutTrailingSeparator(platform::ArgumentToCp932(options.paperFolder));
  if (const std::optional<CommandError> error = CheckFolder(folder)) {
    PrintFailure(*error, options.json);
    return;
  }
#ifdef _WIN32
  // As before an update: the label designer must not be running (it reads
  // the index), nor its paper library in use. A check that would ask stops.
  if (const env::CheckOutcome checks = env::RunInUseChecks(); !checks.GoOn()) {
    PrintFailure({"stopped_by_check", checks.message}, options.json, {{"stopped_by", checks.stoppedBy}});
    return;
  }
#endif
  // A dry run rebuilds the index of a private copy, so that what the repair
  // does first (an interrupted run's leftovers) happens to the copy too.
  ScratchPaperFolder scratch;
  if (options.dryRun) {
    if (const std::optional<CommandError> error = scratch.CopyFrom(folder)) {
      PrintFailure(*error, options.json);
      return;
    }
  }
  const std::string runFolder = options.dryRun ? scratch.Path() : folder;
  // Read before the repair takes it away.
  const std::optional<std::vector<std::string>> interruptedRun = update::ReadRunRecord(runFolder);
  const IndexRepair repair = update::RepairIndex(runFolder, auxNames);
  const std::vector<FolderChange> changes = options.dryRun ? scratch.Changes() : std::vector<FolderChange>();
  const size_t listed = CountFiles(repair, {RepairedFile::State::kIndexed, RepairedFile::State::kKept});
  const std::optional<CommandError> error = RepairError(repair, listed);
  PrintRepair(options, repair, changes, interruptedRun, error);
  exitCode = error ? 1 : 0;
}

}  // namespace

void DefineRepairCommand(CLI::App& command, int& exitCode) {
  auto options = std::make_shared<RepairOptions>();
  command.add_option("--paper-folder", options->paperFolder, "the paper folder")->required();
  command.add_option("--aux-folders", options->auxFolders,
                     "A,B: the attachment and preview folder names to list (default: the old index's, else emf,jpg)")
      ->delimiter(',')
      ->expected(2);
  command.add_flag("--dry-run", options->dryRun,
                   "rebuild the index of a private copy of the paper folder and report what it would change; "
                   "nothing in the paper folder is written");
  command.add_flag("--json", options->json, "print JSON");
  command.footer(
      "Rebuilds QMPLHEAD.QPL from the maker files (.qpl) of the folder, keeping what the old index still tells "
      "(the order of makers and files, its makers and categories, the auxiliary folder names). A maker file that "
      "cannot be read is left as it is, never deleted. Exit status: 0 the index lists every maker file as it is; "
      "1 it could not be written, or a maker file cannot be read; 2 usage error. A dry run exits as the real "
      "repair would.");
  command.callback([&exitCode, options] { RunRepair(*options, exitCode); });
}

}  // namespace qpm
