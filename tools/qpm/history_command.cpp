// qpm history --paper-folder DIR [--json]: the entries of the paper folder's
// history (update/history_store.h), newest first: number, time, package,
// the papers added and replaced, and with --json every file with its size
// and SHA-256 before and after.
#include <cstdio>
#include <string>
#include <vector>

#include "command_error.h"
#include "commands.h"
#include "console.h"
#include "folder_tree.h"
#include "input_checks.h"
#include "platform/file_time.h"
#include "platform/filesystem.h"
#include "platform/sha256.h"
#include "platform/text_conversion.h"
#include "update/history_store.h"
#include "update/history_undo.h"

namespace qpm {
namespace {

using update::HistoryEntry;
using update::HistoryFile;
using update::HistoryPaper;
using update::HistoryRun;

// "2026-12-17T20:14:03Z"; empty for a time that was never taken.
std::string TimeText(platform::FileTime time) {
  platform::SystemTime utc;
  if (time == 0 || !platform::FileTimeToSystemTime(time, utc)) return std::string();
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", utc.year, utc.month, utc.day, utc.hour, utc.minute,
                utc.second);
  return text;
}

nlohmann::json OrNull(const std::string& text) { return text.empty() ? nlohmann::json() : JsonText(text); }

const char* KindKey(HistoryRun::Kind kind) {
  switch (kind) {
    case HistoryRun::Kind::kPackage:
      return "package";
    case HistoryRun::Kind::kRepair:
      return "repair";
    case HistoryRun::Kind::kUnknown:
      break;
  }
  return "unknown";
}

const char* ChangeKey(HistoryPaper::Change change) {
  switch (change) {
    case HistoryPaper::Change::kAdded:
      return "added";
    case HistoryPaper::Change::kReplaced:
      return "replaced";
    case HistoryPaper::Change::kLeft:
      return "left";
  }
  return "";
}

const char* StateKey(HistoryEntry::State state) {
  switch (state) {
    case HistoryEntry::State::kSealed:
      return "sealed";
    case HistoryEntry::State::kUnderWay:
      return "under_way";
    case HistoryEntry::State::kDamaged:
      return "damaged";
  }
  return "";
}

const char* FileAction(const HistoryFile& file) {
  if (!file.before) return "create";
  return file.after ? "replace" : "delete";
}

nlohmann::json DigestJson(const std::optional<platform::FileDigest>& digest, bool size) {
  if (!digest) return nullptr;
  return size ? nlohmann::json(digest->size) : nlohmann::json(platform::ToHex(digest->sha));
}

nlohmann::json EntryJson(const HistoryEntry& entry) {
  nlohmann::json runs = nlohmann::json::array();
  nlohmann::json papers = nlohmann::json::array();
  nlohmann::json files = nlohmann::json::array();
  std::string time;
  if (entry.manifest) {
    for (const HistoryRun& run : entry.manifest->runs) {
      runs.push_back(
          {{"kind", KindKey(run.kind)},
           {"package", OrNull(run.package)},
           {"sha256", run.packageDigest ? nlohmann::json(platform::ToHex(*run.packageDigest)) : nlohmann::json()},
           {"time", OrNull(TimeText(run.time))},
           {"interrupted", run.interrupted}});
      time = TimeText(run.time);
    }
    for (const HistoryPaper& paper : entry.manifest->papers)
      papers.push_back({{"paper", JsonText(paper.paper)},
                        {"maker_file", JsonText(paper.makerFile)},
                        {"change", ChangeKey(paper.change)}});
    for (const HistoryFile& file : entry.manifest->files)
      files.push_back({{"path", JsonText(DisplayRelativePath(update::RelativePath(file)))},
                       {"action", FileAction(file)},
                       {"size_before", DigestJson(file.before, true)},
                       {"sha256_before", DigestJson(file.before, false)},
                       {"size_after", DigestJson(file.after, true)},
                       {"sha256_after", DigestJson(file.after, false)}});
  }
  return {{"number", entry.number},    {"state", StateKey(entry.state)},
          {"time", OrNull(time)},      {"runs", runs},
          {"papers", papers},          {"files", files},
          {"kept_bytes", entry.bytes}, {"problem", OrNull(entry.problem)}};
}

// One line: number, time, packages, what the papers went through.
std::string EntryLine(const HistoryEntry& entry) {
  std::string line = std::to_string(entry.number);
  if (entry.state == HistoryEntry::State::kDamaged) return line + "\tdamaged: " + entry.problem;
  std::string time = "-";
  std::string packages;
  size_t added = 0;
  size_t replaced = 0;
  if (entry.manifest) {
    for (const HistoryRun& run : entry.manifest->runs) {
      if (!TimeText(run.time).empty()) time = TimeText(run.time);
      std::string name = run.kind == HistoryRun::Kind::kRepair ? std::string("(repair)")
                         : run.package.empty()                 ? std::string("(unknown)")
                                                               : run.package;
      if (run.interrupted) name += " (interrupted)";
      packages += (packages.empty() ? "" : ", ") + name;
    }
    for (const HistoryPaper& paper : entry.manifest->papers) {
      if (paper.change == HistoryPaper::Change::kAdded) ++added;
      if (paper.change == HistoryPaper::Change::kReplaced) ++replaced;
    }
  }
  line += "\t" + time + "\t" + (packages.empty() ? std::string("(unknown)") : packages);
  if (entry.state == HistoryEntry::State::kUnderWay) return line + "\tunder way: the next run or repair finishes it";
  return line + "\t" + std::to_string(added) + " added, " + std::to_string(replaced) + " replaced";
}

void RunHistoryCommand(const std::string& folder, bool json, int& exitCode) {
  exitCode = 1;
  if (const std::optional<CommandError> error = CheckFolder(folder)) {
    PrintFailure(*error, json);
    return;
  }
  const std::optional<std::string> history = update::FindHistoryFolder(folder);
  if (history) {
    if (platform::Status listed = platform::CanListFolder(*history); !listed) {
      PrintFailure({"history_unreadable", ReadError(*history, listed.Code()).message}, json);
      return;
    }
  }
  const std::vector<HistoryEntry> entries =
      history ? update::ReadHistoryEntries(*history) : std::vector<HistoryEntry>();
  const bool undoInterrupted = update::UndoWasInterrupted(folder);
  exitCode = 0;
  if (json) {
    nlohmann::json list = nlohmann::json::array();
    for (const HistoryEntry& entry : entries) list.push_back(EntryJson(entry));
    PrintJson({{"ok", true}, {"error", nullptr}, {"entries", list}, {"undo_interrupted", undoInterrupted}});
    return;
  }
  if (entries.empty()) PrintLine("no history: no run has been kept in this paper folder");
  for (const HistoryEntry& entry : entries) PrintLine(EntryLine(entry));
  if (undoInterrupted) PrintLine("an undo was interrupted: the next run, repair or undo finishes it");
}

}  // namespace

void DefineHistoryCommand(CLI::App& command, int& exitCode) {
  auto folderArgument = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  command.add_option("--paper-folder", *folderArgument, "the paper folder")->required();
  command.add_flag("--json", *json, "print JSON (each file's size and SHA-256 before and after too)");
  command.footer(
      "Lists the runs the paper folder's history keeps (in its folder QPLHIST), newest first: number, time, "
      "package, the papers added and replaced. The newest 10 runs are kept, within 64 MiB (the newest always); "
      "PAPERHELPER_HISTORY_RUNS and PAPERHELPER_HISTORY_MIB change that, and PAPERHELPER_HISTORY_RUNS=0 keeps "
      "none. Exit status: 0 listed; 1 the folder or its history cannot be read; 2 usage error.");
  command.callback([&exitCode, folderArgument, json] {
    RunHistoryCommand(WithoutTrailingSeparator(platform::ArgumentToCp932(*folderArgument)), *json, exitCode);
  });
}

}  // namespace qpm
