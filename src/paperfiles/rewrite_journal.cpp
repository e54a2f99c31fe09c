#include "paperfiles/rewrite_journal.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"
#include "text/sjis.h"

namespace paperfiles {
namespace {

using platform::File;
using platform::FileError;
using platform::OpenMode;
using platform::ShareMode;

constexpr char kJournalFolderName[] = "QPHJRNL";
constexpr char kJournalPrefix[] = "qpj";
constexpr char kFirstLine[] = "paper helper rewrite 1\r\n";
constexpr char kClosingLine[] = "\r\njournal whole\r\n";
constexpr size_t kHeaderLimit = 4096;  // the first lines: far more than a path

// Copies count bytes from the current position of one file to the other's.
void CopyBytes(File& from, File& to, uint64_t count) {
  std::vector<char> buffer(64 * 1024);
  while (count > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(count, buffer.size()));
    const size_t got = from.Read(buffer.data(), want);
    if (got != want) throw FileError(platform::kErrorHandleEof, "");
    to.Write(buffer.data(), got);
    count -= got;
  }
}

std::string WithoutTrailingBackslash(std::string folder) {
  if (text::EndsWithBackslash(folder)) folder.pop_back();
  return folder;
}

// A whole journal read: the file it names, where its old bytes start and
// how many there are.
struct JournalHead {
  std::string target;
  uint64_t oldAt = 0;
  uint64_t oldLength = 0;
};

std::optional<JournalHead> ReadJournalHead(File& journal) {
  const uint64_t length = journal.Length();
  std::string head(static_cast<size_t>(std::min<uint64_t>(length, kHeaderLimit)), '\0');
  journal.Seek(0);
  head.resize(journal.Read(head.data(), head.size()));
  if (head.rfind(kFirstLine, 0) != 0) return std::nullopt;
  const size_t pathAt = sizeof kFirstLine - 1;
  const size_t pathEnd = head.find("\r\n", pathAt);
  if (pathEnd == std::string::npos) return std::nullopt;
  const size_t lengthEnd = head.find("\r\n", pathEnd + 2);
  if (lengthEnd == std::string::npos) return std::nullopt;
  JournalHead out;
  out.target = head.substr(pathAt, pathEnd - pathAt);
  const char* first = head.data() + pathEnd + 2;
  const char* last = head.data() + lengthEnd;
  if (std::from_chars(first, last, out.oldLength).ptr != last) return std::nullopt;
  out.oldAt = lengthEnd + 2;
  // Whole only when the closing line follows the old bytes exactly.
  const uint64_t closingAt = out.oldAt + out.oldLength;
  if (out.oldLength > length || closingAt + (sizeof kClosingLine - 1) != length) return std::nullopt;
  std::string closing(sizeof kClosingLine - 1, '\0');
  journal.Seek(closingAt);
  if (journal.Read(closing.data(), closing.size()) != closing.size() || closing != kClosingLine) return std::nullopt;
  return out;
}

// Writes the journal's old bytes over its file: throws FileError.
void PutOldBytesBack(File& journal, const JournalHead& head, File& target) {
  journal.Seek(head.oldAt);
  target.Seek(0);
  CopyBytes(journal, target, head.oldLength);
  target.SetLength(head.oldLength);
  target.Flush();
}

// Empties, closes and deletes a journal whose work is done. Emptied first,
// while still held: a journal found empty is never put back.
void Settle(File& journal, const std::string& path) {
  try {
    journal.SetLength(0);
    journal.Close();
  } catch (const FileError&) {
    journal.Abort();
  }
  (void)platform::DeleteFile(path);  // an empty journal left behind is never put back
}

}  // namespace

std::optional<std::string> JournalFolder(bool create) {
  const std::string temp = create ? platform::GetTempPath() : platform::GetTempPathIfPresent();
  if (temp.empty()) return std::nullopt;
  const std::string folder = temp + kJournalFolderName;
  if (platform::PreparePrivateFolder(folder, create) != platform::FolderProblem::kNone) return std::nullopt;
  return folder + "\\";
}

platform::SystemError RewriteInPlace(const std::string& content, const std::string& target) {
  const std::optional<std::string> present = JournalFolder(false);
  const std::optional<std::string> folder = present ? present : JournalFolder(true);
  if (!folder) return platform::kErrorPathNotFound;
  std::string journalPath;
  if (const uint32_t error = platform::GetTempFileName(*folder, kJournalPrefix, 0, journalPath)) return error;

  File in;
  File out;
  File journal;
  bool touched = false;
  JournalHead head;
  try {
    in.Open(content, OpenMode::kRead, ShareMode::kDenyWrite);
    out.Open(target, OpenMode::kReadWrite, ShareMode::kExclusive);
    journal.Open(journalPath, OpenMode::kWorkFile, ShareMode::kExclusive);
    head.target = target;
    head.oldLength = out.Length();
    const std::string lines = std::string(kFirstLine) + target + "\r\n" + std::to_string(head.oldLength) + "\r\n";
    head.oldAt = lines.size();
    journal.SetLength(0);
    journal.Write(lines.data(), lines.size());
    out.Seek(0);
    CopyBytes(out, journal, head.oldLength);
    journal.Write(kClosingLine, sizeof kClosingLine - 1);
    journal.Flush();
    // The journal's name is on the disk before the file is touched, and so is
    // its folder's where this rewrite made it: a power cut must not leave a
    // torn file with no journal to find.
    if (const uint32_t error = platform::FlushFolder(*folder)) throw FileError(error, *folder);
    if (!present) {
      const std::string temp = WithoutTrailingBackslash(*folder);
      if (const uint32_t error = platform::FlushFolder(text::SplitPath(temp).folder)) throw FileError(error, temp);
    }

    touched = true;
    const uint64_t newLength = in.Length();
    out.Seek(0);
    CopyBytes(in, out, newLength);
    out.SetLength(newLength);
    out.Flush();
    out.Close();
    in.Close();
  } catch (const FileError& error) {
    in.Abort();
    if (touched) {
      try {
        PutOldBytesBack(journal, head, out);
      } catch (const FileError&) {
        // The journal stays, whole, for the next run.
        out.Abort();
        journal.Abort();
        return error.Code();
      }
    }
    out.Abort();
    Settle(journal, journalPath);
    return error.Code();
  }
  Settle(journal, journalPath);
  return platform::kErrorSuccess;
}

void RestoreInterruptedRewrites(const std::string& paperFolder) {
  const std::optional<std::string> folder = JournalFolder(false);
  if (!folder) return;
  const std::string wanted = WithoutTrailingBackslash(paperFolder);
  for (const platform::FindEntry& entry : platform::FindFiles(*folder + kJournalPrefix + "*")) {
    if (entry.attributes & platform::kAttrDirectory) continue;
    const std::string path = *folder + entry.name;
    File journal;
    try {
      journal.Open(path, OpenMode::kWorkFile, ShareMode::kExclusive);  // a running rewrite holds its own
    } catch (const FileError&) {
      continue;
    }
    try {
      const std::optional<JournalHead> head = ReadJournalHead(journal);
      if (!head) {
        Settle(journal, path);  // cut short: its file was never touched
        continue;
      }
      if (!text::EqualsNoCase(text::SplitPath(head->target).folder, wanted)) {
        journal.Close();  // another paper folder's, for its own next run
        continue;
      }
      File target;
      target.Open(head->target, OpenMode::kReadWrite, ShareMode::kExclusive);
      PutOldBytesBack(journal, *head, target);
      target.Close();
      Settle(journal, path);
    } catch (const FileError&) {
      journal.Abort();  // kept for a later run
    }
  }
}

void RemoveJournalLeftovers() {
  const std::optional<std::string> folder = JournalFolder(false);
  if (!folder) return;
  for (const platform::FindEntry& entry : platform::FindFiles(*folder + kScratchPrefix + "*")) {
    if (entry.attributes & platform::kAttrDirectory) continue;
    (void)platform::DeleteFile(*folder + entry.name);  // one still held is refused, and stays
  }
  RemoveEmptyJournalFolder();
}

void RemoveEmptyJournalFolder() {
  const std::string temp = platform::GetTempPathIfPresent();
  if (!temp.empty()) (void)platform::RemoveDirectory(temp + kJournalFolderName);
}

}  // namespace paperfiles
