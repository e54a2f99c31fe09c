#include "update/run_record.h"

#include <cstdio>

#include "paperfiles/maker_file.h"
#include "paperfiles/replacement_file.h"
#include "paperfiles/rewrite_journal.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"
#include "text/sjis.h"

namespace update {
namespace {

constexpr char kRecordFirstLine[] = "paper helper run 1";

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

void DeletePlainFiles(const std::string& folder, const std::string& pattern, bool (*wanted)(const std::string&)) {
  for (const platform::FindEntry& entry : platform::FindFiles(text::JoinInFolder(folder, pattern))) {
    if (entry.attributes & platform::kAttrDirectory) continue;
    if (!wanted(entry.name)) continue;
    (void)platform::DeleteFile(text::JoinInFolder(folder, entry.name));  // a file still held is refused, and stays
  }
}

// Where the record goes when the paper folder refuses new files: the user's
// journal folder, under a name made from the paper folder's path (compared
// without regard to case, as paths are).
std::optional<std::string> PrivateRunRecordPath(const std::string& paperFolder, bool create = false) {
  const std::optional<std::string> folder = paperfiles::JournalFolder(create);
  if (!folder) return std::nullopt;
  return *folder + "QPLRUN-" + PaperFolderTag(paperFolder) + ".DAT";
}

// The record on disk: the paper folder's own, else the private one.
std::optional<std::string> ExistingRecordPath(const std::string& paperFolder) {
  const std::string path = RunRecordPath(paperFolder);
  if (platform::GetFileAttributes(path)) return path;
  const std::optional<std::string> own = PrivateRunRecordPath(paperFolder);
  if (own && platform::GetFileAttributes(*own)) return own;
  return std::nullopt;
}

// Writes the record whole and flushed, and puts it in place.
platform::Status WriteRecordTo(const std::string& path, const std::string& bytes) {
  paperfiles::ReplacementFile record(path);
  platform::Status status = record.Create();
  if (status) status = record.File().Write(bytes.data(), bytes.size());
  if (status) status = record.Finish();
  if (status) status = record.Replace();
  return status;
}

}  // namespace

std::string RunRecordPath(const std::string& paperFolder) { return text::JoinInFolder(paperFolder, kRunRecordName); }

std::string PaperFolderTag(const std::string& paperFolder) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char c : paperFolder) {
    hash ^= static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    hash *= 1099511628211ull;
  }
  char tag[17];
  std::snprintf(tag, sizeof tag, "%016llX", static_cast<unsigned long long>(hash));
  return tag;
}

std::optional<std::vector<std::string>> ReadRunRecord(const std::string& paperFolder) {
  const std::optional<std::string> found = ExistingRecordPath(paperFolder);
  if (!found) return std::nullopt;
  const std::string& path = *found;
  std::vector<std::string> names;
  std::string bytes;
  // One that is there but cannot be read still tells of an interrupted run.
  platform::File file;
  if (!file.Open(path, platform::OpenMode::kRead, platform::ShareMode::kDenyWrite)) return names;
  const platform::Expected<uint64_t> length = file.Length();
  if (!length) return names;
  bytes.resize(static_cast<size_t>(std::min<uint64_t>(*length, kRunRecordLimit)));
  const platform::Expected<size_t> read = file.Read(bytes.data(), bytes.size());
  if (!read) return names;
  bytes.resize(*read);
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
  const platform::Status written = WriteRecordTo(RunRecordPath(paperFolder), bytes);
  // A paper folder that refuses new files keeps the record in the user's
  // journal folder instead (one that has a record of its own keeps using it).
  if (written.Code() != platform::kErrorAccessDenied || platform::GetFileAttributes(RunRecordPath(paperFolder)))
    return static_cast<bool>(written);
  const std::optional<std::string> own = PrivateRunRecordPath(paperFolder, true);
  return own && WriteRecordTo(*own, bytes);
}

// A record that will not go makes the next run merge its files into the
// index once more, which changes nothing.
void DeleteRunRecord(const std::string& paperFolder) {
  const std::string path = RunRecordPath(paperFolder);
  if (platform::GetFileAttributes(path)) (void)platform::DeleteFile(path);
  if (const std::optional<std::string> own = PrivateRunRecordPath(paperFolder);
      own && platform::GetFileAttributes(*own)) {
    (void)platform::DeleteFile(*own);
    paperfiles::RemoveEmptyJournalFolder();
  }
}

bool SetRunRecordAside(const std::string& paperFolder) {
  const std::optional<std::string> found = ExistingRecordPath(paperFolder);
  if (!found) return false;
  const std::string aside =
      *found == RunRecordPath(paperFolder) ? text::JoinInFolder(paperFolder, kSetAsideRunRecordName) : *found + ".BAD";
  return static_cast<bool>(platform::ReplaceFile(*found, aside));
}

void RemoveRunLeftovers(const std::string& paperFolder) {
  paperfiles::RemoveJournalLeftovers();
  const auto isReplacement = [](const std::string& name) {
    return name.size() > sizeof paperfiles::kReplacementSuffix - 1;
  };
  const std::string replacements = std::string("*") + paperfiles::kReplacementSuffix;
  DeletePlainFiles(paperFolder, replacements, isReplacement);
  // Attachment and preview files are replaced in the folders of the paper
  // folder (never through a link).
  for (const platform::FindEntry& entry : platform::FindFiles(text::JoinInFolder(paperFolder, "*"))) {
    if (!(entry.attributes & platform::kAttrDirectory) || (entry.attributes & platform::kAttrReparsePoint)) continue;
    DeletePlainFiles(text::JoinInFolder(paperFolder, entry.name), replacements, isReplacement);
  }
  const std::string temp = platform::GetTempPath();
  if (temp.empty()) return;
  DeletePlainFiles(temp, std::string(paperfiles::kTempCopyPrefix) + "*", [](const std::string& name) {
    const std::string_view prefix = paperfiles::kTempCopyPrefix;
    return name.size() > prefix.size() && text::EqualsNoCase(std::string_view(name).substr(0, prefix.size()), prefix) &&
           IsDigits(std::string_view(name).substr(prefix.size()));
  });
}

}  // namespace update
