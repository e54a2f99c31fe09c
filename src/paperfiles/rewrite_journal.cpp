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

using platform::Expected;
using platform::File;
using platform::FileError;
using platform::OpenMode;
using platform::ShareMode;
using platform::Status;

constexpr char kJournalFolderName[] = "QPHJRNL";
constexpr char kJournalPrefix[] = "qpj";
constexpr char kFirstLine[] = "paper helper rewrite 1\r\n";
constexpr char kClosingLine[] = "\r\njournal whole\r\n";
constexpr size_t kHeaderLimit = 4096;  // the first lines: far more than a path

// Copies count bytes from the current position of one file to the other's.
Status CopyBytes(File& from, File& to, uint64_t count) {
  std::vector<char> buffer(64 * 1024);
  while (count > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(count, buffer.size()));
    const Expected<size_t> got = from.Read(buffer.data(), want);
    if (!got) return got;
    if (*got != want) return FileError(platform::kErrorHandleEof, from.Path());
    if (Status written = to.Write(buffer.data(), *got); !written) return written;
    count -= *got;
  }
  return {};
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

// The head of a whole journal; nothing for one cut short. A failure when
// the journal cannot be read: it is kept then, for a later run.
Expected<std::optional<JournalHead>> ReadJournalHead(File& journal) {
  const std::optional<JournalHead> cutShort;
  const Expected<uint64_t> length = journal.Length();
  if (!length) return length.Error();
  if (Expected<uint64_t> at = journal.Seek(0); !at) return at.Error();
  std::string head(static_cast<size_t>(std::min<uint64_t>(*length, kHeaderLimit)), '\0');
  const Expected<size_t> got = journal.Read(head.data(), head.size());
  if (!got) return got.Error();
  head.resize(*got);
  if (head.rfind(kFirstLine, 0) != 0) return cutShort;
  const size_t pathAt = sizeof kFirstLine - 1;
  const size_t pathEnd = head.find("\r\n", pathAt);
  if (pathEnd == std::string::npos) return cutShort;
  const size_t lengthEnd = head.find("\r\n", pathEnd + 2);
  if (lengthEnd == std::string::npos) return cutShort;
  JournalHead out;
  out.target = head.substr(pathAt, pathEnd - pathAt);
  const char* first = head.data() + pathEnd + 2;
  const char* last = head.data() + lengthEnd;
  if (std::from_chars(first, last, out.oldLength).ptr != last) return cutShort;
  out.oldAt = lengthEnd + 2;
  // Whole only when the closing line follows the old bytes exactly.
  const uint64_t closingAt = out.oldAt + out.oldLength;
  if (out.oldLength > *length || closingAt + (sizeof kClosingLine - 1) != *length) return cutShort;
  std::string closing(sizeof kClosingLine - 1, '\0');
  if (Expected<uint64_t> at = journal.Seek(closingAt); !at) return at.Error();
  const Expected<size_t> closingRead = journal.Read(closing.data(), closing.size());
  if (!closingRead) return closingRead.Error();
  if (*closingRead != closing.size() || closing != kClosingLine) return cutShort;
  return std::optional<JournalHead>(std::move(out));
}

// Writes the journal's old bytes over its file.
Status PutOldBytesBack(File& journal, const JournalHead& head, File& target) {
  Status status = journal.Seek(head.oldAt);
  if (status) status = target.Seek(0);
  if (status) status = CopyBytes(journal, target, head.oldLength);
  if (status) status = target.SetLength(head.oldLength);
  if (status) status = target.Flush();
  return status;
}

// Empties, closes and deletes a journal whose work is done. Emptied first,
// while still held, and flushed so: a journal found empty is never put back,
// and a deletion that a power cut takes back must not bring the old bytes
// back over a file whose rewrite went through.
void Settle(File& journal, const std::string& path) {
  if (!journal.SetLength(0) || !journal.Flush() || !journal.Close()) journal.Abort();
  (void)platform::DeleteFile(path);  // an empty journal left behind is never put back
}

// Writes the journal of target's old bytes, flushed, with its name and its
// folder's on the disk: a power cut must not leave a torn file with no
// journal to find. The folder's own name is flushed every time: whoever
// made it (this rewrite, or the scratch copy of the new content) did not.
Status WriteJournal(File& journal, File& target, const std::string& folder, JournalHead& head) {
  const Expected<uint64_t> oldLength = target.Length();
  if (!oldLength) return oldLength;
  head.target = target.Path();
  head.oldLength = *oldLength;
  const std::string lines = std::string(kFirstLine) + head.target + "\r\n" + std::to_string(head.oldLength) + "\r\n";
  head.oldAt = lines.size();
  Status status = journal.SetLength(0);
  if (status) status = journal.Write(lines.data(), lines.size());
  if (status) status = target.Seek(0);
  if (status) status = CopyBytes(target, journal, head.oldLength);
  if (status) status = journal.Write(kClosingLine, sizeof kClosingLine - 1);
  if (status) status = journal.Flush();
  if (status) status = platform::FlushFolder(folder);
  if (status) {
    const std::string made = WithoutTrailingBackslash(folder);
    status = platform::FlushFolder(text::SplitPath(made).folder);
    if (!status) return FileError(status.Code(), made);
  }
  return status;
}

// Writes content's bytes over target, cut to their length and flushed.
Status WriteNewBytes(File& content, File& target) {
  const Expected<uint64_t> newLength = content.Length();
  if (!newLength) return newLength;
  Status status = target.Seek(0);
  if (status) status = CopyBytes(content, target, *newLength);
  if (status) status = target.SetLength(*newLength);
  if (status) status = target.Flush();
  if (status) status = target.Close();
  if (status) status = content.Close();
  return status;
}

}  // namespace

std::optional<std::string> JournalFolder(bool create) {
  const std::string temp = create ? platform::GetTempPath() : platform::GetTempPathIfPresent();
  if (temp.empty()) return std::nullopt;
  const std::string folder = temp + kJournalFolderName;
  if (platform::PreparePrivateFolder(folder, create) != platform::FolderProblem::kNone) return std::nullopt;
  return folder + "\\";
}

Status RewriteInPlace(const std::string& content, const std::string& target) {
  const std::optional<std::string> folder = JournalFolder(true);
  if (!folder) return FileError(platform::kErrorPathNotFound, target);
  const Expected<std::string> journalPath = platform::GetTempFileName(*folder, kJournalPrefix, 0);
  if (!journalPath) return journalPath;

  File in;
  File out;
  File journal;
  JournalHead head;
  Status status = in.Open(content, OpenMode::kRead, ShareMode::kDenyWrite);
  if (status) status = out.Open(target, OpenMode::kReadWrite, ShareMode::kExclusive);
  if (status) status = journal.Open(*journalPath, OpenMode::kWorkFile, ShareMode::kExclusive);
  if (status) status = WriteJournal(journal, out, *folder, head);
  if (!status) {
    // The file was never touched.
    in.Abort();
    out.Abort();
    Settle(journal, *journalPath);
    return status;
  }
  status = WriteNewBytes(in, out);
  if (!status) {
    in.Abort();
    if (!PutOldBytesBack(journal, head, out)) {
      // The journal stays, whole, for the next run.
      out.Abort();
      journal.Abort();
      return status;
    }
    out.Abort();
  }
  Settle(journal, *journalPath);
  return status;
}

void RestoreInterruptedRewrites(const std::string& paperFolder) {
  const std::optional<std::string> folder = JournalFolder(false);
  if (!folder) return;
  const std::string wanted = WithoutTrailingBackslash(paperFolder);
  for (const platform::FindEntry& entry : platform::FindFiles(*folder + kJournalPrefix + "*")) {
    if (entry.attributes & platform::kAttrDirectory) continue;
    const std::string path = *folder + entry.name;
    File journal;
    // A running rewrite holds its own.
    if (!journal.Open(path, OpenMode::kWorkFile, ShareMode::kExclusive)) continue;
    const Expected<std::optional<JournalHead>> read = ReadJournalHead(journal);
    if (!read) {
      journal.Abort();  // kept for a later run
      continue;
    }
    const std::optional<JournalHead>& head = *read;
    if (!head) {
      Settle(journal, path);  // cut short: its file was never touched
      continue;
    }
    if (!text::EqualsNoCase(text::SplitPath(head->target).folder, wanted)) {
      (void)journal.Close();  // another paper folder's, for its own next run
      continue;
    }
    File target;
    const bool putBack = target.Open(head->target, OpenMode::kReadWrite, ShareMode::kExclusive) &&
                         PutOldBytesBack(journal, *head, target) && target.Close();
    if (putBack) {
      Settle(journal, path);
    } else {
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
