// qpm check --paper-folder DIR [--json]: whether the index matches the maker
// files on disk. Every maker file is summarised as the update engine does it
// after a save and compared with its file entry in the index. A run that was
// killed and not yet recovered (its run record is still there) is reported
// too: the next apply brings the index back in line. Every file is only read,
// so a paper folder that may not be written can be checked.
#include <algorithm>
#include <set>

#include "commands.h"
#include "console.h"
#include "file_summary.h"
#include "paperfiles/maker_file_reader.h"
#include "paperfiles/paper_index.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/text_conversion.h"
#include "platform/win_constants.h"
#include "text/sjis.h"
#include "update/paper_updater.h"
#include "update/run_record.h"

namespace qpm {
namespace {

using update::kPaperIndexName;

// Names of the index and its files, compared as the system compares file
// names.
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return text::CompareNoCase(a, b) < 0; }
};

// Reads a file of the paper folder without writing it or shutting writers
// out for longer than the read.
platform::File OpenForReading(const std::string& path) {
  platform::File file;
  file.Open(path, platform::OpenMode::kRead, platform::ShareMode::kDenyWrite);
  return file;
}

// The differences between the index's file entry and the file's summary.
std::vector<std::string> Compare(const paperfiles::CMakerFileEntry& indexed, const paperfiles::CMakerFileEntry& actual) {
  std::vector<std::string> differences;
  const std::string file = indexed.name;
  if (indexed.paperEntries.size() != actual.paperEntries.size())
    differences.push_back(file + ": the index lists " + std::to_string(indexed.paperEntries.size()) +
                          " papers, the file holds " + std::to_string(actual.paperEntries.size()));
  const size_t common = std::min(indexed.paperEntries.size(), actual.paperEntries.size());
  for (size_t i = 0; i < common; ++i) {
    const paperfiles::CPaperEntry& a = *indexed.paperEntries[i];
    const paperfiles::CPaperEntry& b = *actual.paperEntries[i];
    if (a.name != b.name || a.bodySize != b.bodySize || a.recordNumber != b.recordNumber || a.version != b.version ||
        a.revision != b.revision || a.tally != b.tally)
      differences.push_back(file + ": record " + std::to_string(i) + " is \"" + b.name + "\" " + VersionText(b.version) +
                            " rev " + std::to_string(b.revision) + " (" + std::to_string(b.bodySize) +
                            " bytes) in the file, \"" + a.name + "\" " + VersionText(a.version) + " rev " +
                            std::to_string(a.revision) + " (" + std::to_string(a.bodySize) + " bytes) in the index");
  }
  return differences;
}

}  // namespace

void DefineCheckCommand(CLI::App& command, int& exitCode) {
  auto folderArgument = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  command.add_option("--paper-folder", *folderArgument, "the paper folder")->required();
  command.add_flag("--json", *json, "print JSON");
  command.callback([&exitCode, folderArgument, json] {
    exitCode = 1;
    const std::string folder = platform::ArgumentToCp932(*folderArgument);
    auto join = [&folder](const std::string& name) {
      return text::JoinFolderAndName(folder, name, {.slashEndsFolder = true, .emptyFolderGivesName = true});
    };
    if (!platform::GetFileAttributes(join(kPaperIndexName))) {
      PrintError("no " + std::string(kPaperIndexName) + " in " + platform::DisplayPath(folder));
      return;
    }
    paperfiles::IndexContents index;
    bool indexRead = false;
    try {
      platform::File indexFile = OpenForReading(join(kPaperIndexName));
      indexRead = paperfiles::ReadIndex(indexFile, index);
    } catch (const platform::FileError&) {
    }
    if (!indexRead) {
      PrintError("cannot read " + platform::DisplayPath(join(kPaperIndexName)));
      return;
    }
    std::vector<std::string> differences;
    std::set<std::string, NoCaseLess> indexedFiles;
    nlohmann::json files = nlohmann::json::array();
    for (const auto& maker : index.makerEntries) {
      for (const auto& fileEntry : maker->fileEntries) {
        indexedFiles.insert(fileEntry->name);
        const std::string path = join(fileEntry->name);
        std::vector<std::string> found;
        if (!platform::GetFileAttributes(path)) {
          found.push_back(fileEntry->name + ": in the index, missing on disk");
        } else {
          paperfiles::CMakerFileEntry actual;
          paperfiles::MakerFileCode code = paperfiles::MakerFileCode::kSummaryReadFailed;
          try {
            platform::File makerFile = OpenForReading(path);
            code = paperfiles::ReadMakerSummary(makerFile, actual);
          } catch (const platform::FileError&) {
          }
          if (code != paperfiles::MakerFileCode::kOk)
            found.push_back(fileEntry->name + ": cannot be summarised (code " +
                            std::to_string(static_cast<int>(code)) + ")");
          else
            found = Compare(*fileEntry, actual);
        }
        files.push_back({{"file", JsonText(fileEntry->name)}, {"maker", JsonText(maker->name)}, {"ok", found.empty()}});
        differences.insert(differences.end(), found.begin(), found.end());
      }
    }
    nlohmann::json interrupted = nullptr;
    if (const auto replaced = update::ReadRunRecord(folder)) {
      std::string names;
      interrupted = nlohmann::json::array();
      for (const std::string& name : *replaced) {
        names += (names.empty() ? "" : ", ") + name;
        interrupted.push_back(JsonText(name));
      }
      differences.push_back(std::string("an interrupted run has not been recovered yet (maker files replaced: ") +
                            (names.empty() ? "none" : names) + "); the next apply recovers it");
    }
    for (const platform::FindEntry& entry : platform::FindFiles(join("*.qpl"))) {
      if ((entry.attributes & platform::kAttrDirectory) || text::EqualsNoCase(entry.name, kPaperIndexName)) continue;
      if (!indexedFiles.count(entry.name)) {
        differences.push_back(entry.name + ": on disk, not in the index");
        files.push_back({{"file", JsonText(entry.name)}, {"maker", nullptr}, {"ok", false}});
      }
    }
    if (*json) {
      nlohmann::json list = nlohmann::json::array();
      for (const std::string& d : differences) list.push_back(JsonText(d));
      PrintJson({{"ok", differences.empty()}, {"files", files}, {"differences", list}, {"interrupted_run", interrupted}});
    } else {
      for (const std::string& d : differences) PrintLine(d);
      PrintLine(differences.empty() ? "the index matches the maker files" : "the index does not match the maker files");
    }
    exitCode = differences.empty() ? 0 : 1;
  });
}

}  // namespace qpm
