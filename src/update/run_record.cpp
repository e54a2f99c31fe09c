#include "update/run_record.h"

#include "paperfiles/maker_file.h"
#include "paperfiles/replacement_file.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"
#include "text/sjis.h"

namespace update {
namespace {

constexpr char kRecordFirstLine[] = "paper helper run 1";
constexpr size_t kRecordLimit = 64 * 1024;  // far more than every maker file's name

std::string Join(const std::string& folder, const std::string& name) {
  return text::JoinFolderAndName(folder, name, {.slashEndsFolder = false, .emptyFolderGivesName = true});
}

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

void DeletePlainFiles(const std::string& folder, const std::string& pattern, bool (*wanted)(const std::string&)) {
  for (const platform::FindEntry& entry : platform::FindFiles(Join(folder, pattern))) {
    if (entry.attributes & platform::kAttrDirectory) continue;
    if (!wanted(entry.name)) continue;
    platform::DeleteFile(Join(folder, entry.name));  // a file still held is refused, and stays
  }
}

}  // namespace

std::string RunRecordPath(const std::string& paperFolder) { return Join(paperFolder, kRunRecordName); }

std::optional<std::vector<std::string>> ReadRunRecord(const std::string& paperFolder) {
  const std::string path = RunRecordPath(paperFolder);
  if (!platform::GetFileAttributes(path)) return std::nullopt;
  std::vector<std::string> names;
  std::string bytes;
  try {
    platform::File file;
    file.Open(path, platform::OpenMode::kRead, platform::ShareMode::kDenyWrite);
    bytes.resize(static_cast<size_t>(std::min<uint64_t>(file.Length(), kRecordLimit)));
    bytes.resize(file.Read(bytes.data(), bytes.size()));
  } catch (const platform::FileError&) {
    return names;  // there, but unreadable: an interrupted run all the same
  }
  size_t at = 0;
  bool first = true;
  while (at < bytes.size()) {
    size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(at, end - at);
    at = end + 2;
    if (first) {
      first = false;
      if (line != kRecordFirstLine) break;
      continue;
    }
    if (text::IsPlainFileName(line)) names.push_back(line);
  }
  return names;
}

bool WriteRunRecord(const std::string& paperFolder, const std::vector<std::string>& makerFiles) {
  std::string bytes = std::string(kRecordFirstLine) + "\r\n";
  for (const std::string& name : makerFiles) bytes += name + "\r\n";
  paperfiles::ReplacementFile record(RunRecordPath(paperFolder));
  try {
    record.Create().Write(bytes.data(), bytes.size());
    record.Finish();
  } catch (const platform::FileError&) {
    return false;
  }
  return record.Replace() == 0;
}

void DeleteRunRecord(const std::string& paperFolder) {
  const std::string path = RunRecordPath(paperFolder);
  if (platform::GetFileAttributes(path)) platform::DeleteFile(path);
}

void RemoveRunLeftovers(const std::string& paperFolder) {
  DeletePlainFiles(paperFolder, std::string("*") + paperfiles::kReplacementSuffix, [](const std::string& name) {
    return name.size() > sizeof paperfiles::kReplacementSuffix - 1;
  });
  const std::string temp = platform::GetTempPath();
  if (temp.empty()) return;
  DeletePlainFiles(temp, std::string(paperfiles::kTempCopyPrefix) + "*", [](const std::string& name) {
    const std::string_view prefix = paperfiles::kTempCopyPrefix;
    return name.size() > prefix.size() && text::EqualsNoCase(std::string_view(name).substr(0, prefix.size()), prefix) &&
           IsDigits(std::string_view(name).substr(prefix.size()));
  });
}

}  // namespace update
