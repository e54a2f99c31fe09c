#include "archive/extraction_driver.h"

#include <algorithm>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>

#include "archive/archive_reader.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/message_box.h"
#include "platform/win_constants.h"
#include "text/sjis.h"

namespace archive {
namespace {

// The system's message buffer: a longer message is cut to what it holds.
constexpr size_t kMessageBufferSize = 1024;

// The format with each "%s" replaced by the next of texts, in order.
std::string FormatText(std::string_view format, std::initializer_list<std::string_view> texts = {}) {
  std::string out;
  const std::string_view* next = texts.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format.compare(i, 2, "%s") == 0 && next != texts.end()) {
      out += *next++;
      ++i;
    } else {
      out += format[i];
    }
  }
  out.resize(std::min(out.size(), kMessageBufferSize - 1));
  return out;
}

// A code as eight upper-case hexadecimal digits.
std::string EightHexDigits(uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(8, '0');
  for (size_t i = out.size(); i-- > 0; value >>= 4) out[i] = kDigits[value & 0xF];
  return out;
}

// Shows a message with the stop icon, task-modal, captioned with the
// application name.
void ShowMessageText(const std::string& text) {
  platform::ShowAppMessageBox(text, platform::kMbOk | platform::kMbIconStop | platform::kMbTaskModal);
}

void ShowMessage(std::string_view format, std::initializer_list<std::string_view> texts = {}) {
  ShowMessageText(FormatText(format, texts));
}

void ShowResultMessage(ArchiveError result, const std::string& archivePath, const std::string& outputPath) {
  ShowMessageText(ResultCodeMessage(result, archivePath, outputPath));
}

// Everything one call obtains, released on every path when it ends. Each
// work file is made, written, read and deleted through the one handle that
// made it.
class WorkFiles {
 public:
  WorkFiles() = default;
  // Best effort: a work file that will not go is only a leftover.
  ~WorkFiles() {
    if (buffersHeld) FreeArchiveBuffers();
    (void)archive.CloseAndDelete();
    (void)output.CloseAndDelete();
  }
  WorkFiles(const WorkFiles&) = delete;
  WorkFiles& operator=(const WorkFiles&) = delete;

  bool buffersHeld = false;
  platform::File archive;
  platform::File output;
};

bool WriteArchiveFile(platform::File& file, const uint8_t* data, size_t size) {
  try {
    if (size > 0) file.Write(data, size);
  } catch (const platform::FileError&) {
    return false;
  }
  return true;
}

enum class ReadBack { kOk, kCannotOpen, kNoMemory, kCannotRead };

// The output work file from its start. A file whose end cannot be found is
// one that cannot be opened for reading.
ReadBack ReadOutputFile(platform::File& file, std::vector<uint8_t>& bytes) {
  uint64_t size = 0;
  try {
    size = file.SeekToEnd();
  } catch (const platform::FileError&) {
    return ReadBack::kCannotOpen;
  }
  try {
    file.Seek(0);
    try {
      bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
      return ReadBack::kNoMemory;
    } catch (const std::length_error&) {
      return ReadBack::kNoMemory;
    }
    if (!bytes.empty() && file.Read(bytes.data(), bytes.size()) < bytes.size()) return ReadBack::kCannotRead;
  } catch (const platform::FileError&) {
    return ReadBack::kCannotRead;
  }
  return ReadBack::kOk;
}

// A work file in the temporary folder, or the message that says why not.
std::optional<std::string> CreateWorkFile(platform::File& file, const std::string& tempFolder, const char* prefix) {
  try {
    return file.CreateTemp(tempFolder, prefix);
  } catch (const platform::FileError&) {
    ShowMessage("%s に作業用の一時ファイルが作成できません。", {platform::DisplayPath(tempFolder)});
    return std::nullopt;
  }
}

}  // namespace

std::string ResultCodeMessage(ArchiveError result, const std::string& archivePath, const std::string& outputPath) {
  // Paths as the user's system writes them.
  const std::string archiveFile = platform::DisplayPath(archivePath);
  const std::string outputFile = platform::DisplayPath(outputPath);
  switch (result) {
    case ArchiveError::kOutputCannotCreate: return FormatText("展開ファイル %s のオープンに失敗しました。", {outputFile});
    case ArchiveError::kOutputCannotAccess: return FormatText("展開ファイル %s にアクセスできません。", {outputFile});
    case ArchiveError::kOutputDiskFull: return FormatText("ディスクが一杯で %s に書き込めません。", {outputFile});
    case ArchiveError::kOutputChecksumMismatch:
      return FormatText("展開ファイル %s のチェックサムが一致しません。", {outputFile});
    case ArchiveError::kOutputOutOfMemory:
    case ArchiveError::kArchiveOutOfMemory: return FormatText("メモリが不足しています。");
    case ArchiveError::kArchiveOpenFailed: return FormatText("圧縮ファイル %s のオープンに失敗しました。", {archiveFile});
    case ArchiveError::kArchiveCannotAccess: return FormatText("圧縮ファイル %s にアクセスできません。", {archiveFile});
    case ArchiveError::kArchiveHeaderBroken:
      return FormatText("圧縮ファイル %s の圧縮ファイルのヘッダサムが壊れています。", {archiveFile});
    case ArchiveError::kArchiveShortRead: return FormatText("圧縮ファイル %s のシークに失敗しました。", {archiveFile});
    case ArchiveError::kArchiveReadFailed: return FormatText("圧縮ファイル %s の読み込みに失敗しました。", {archiveFile});
    case ArchiveError::kArchiveBadTable: return FormatText("圧縮ファイル %s が壊れています。", {archiveFile});
    case ArchiveError::kArchiveChecksumMismatch:
      return FormatText("圧縮ファイル %s のチェックサムが一致しません。", {archiveFile});
    default:
      return FormatText("ファイル %s を %s に変換中に予期しないエラー(%s)が発生しました。",
                        {archiveFile, outputFile, EightHexDigits(ArchiveErrorNumber(result))});
  }
}

std::optional<std::vector<uint8_t>> ExpandArchiveData(const uint8_t* data, size_t size,
                                                      const ExpansionProgress& progress) {
  WorkFiles work;
  if (!AllocArchiveBuffers()) return std::nullopt;
  work.buffersHeld = true;

  // A folder path that does not fit the system's 260-byte buffer is treated
  // like one that cannot be had.
  const std::string tempFolder = platform::GetTempPath();
  if (tempFolder.empty() || tempFolder.size() >= platform::kMaxPath) {
    const std::string reason = platform::TempPathProblem();
    ShowMessageText(std::string("作業用の一時ディレクトリが取得できません。") + (reason.empty() ? "" : "\n" + reason));
    return std::nullopt;
  }
  const std::optional<std::string> archivePath = CreateWorkFile(work.archive, tempFolder, "QMA");
  if (!archivePath) return std::nullopt;
  const std::optional<std::string> outputPath = CreateWorkFile(work.output, tempFolder, "QMB");
  if (!outputPath) return std::nullopt;

  // The reader is handed the output file itself; its name must still be one.
  if (text::FindLastBackslash(*outputPath) == std::string::npos) {
    ShowMessage("%s は名前が不正です。", {platform::DisplayPath(*outputPath)});
    return std::nullopt;
  }

  if (!WriteArchiveFile(work.archive, data, size)) {
    ShowMessage("%s に書き込めません。", {platform::DisplayPath(*archivePath)});
    return std::nullopt;
  }
  const ArchiveError result = ExtractArchive(work.archive, work.output, progress);
  if (result != ArchiveError::kOk) {
    ShowResultMessage(result, *archivePath, *outputPath);
    return std::nullopt;
  }

  std::vector<uint8_t> bytes;
  switch (ReadOutputFile(work.output, bytes)) {
    case ReadBack::kOk: return bytes;
    case ReadBack::kCannotOpen:
      ShowMessage("ファイル %s を開けません。", {platform::DisplayPath(*outputPath)});
      break;
    case ReadBack::kNoMemory: ShowMessage("メモリが不足しています。"); break;
    case ReadBack::kCannotRead:
      ShowMessage("ファイル %s を読み込めません。", {platform::DisplayPath(*outputPath)});
      break;
  }
  return std::nullopt;
}

}  // namespace archive
