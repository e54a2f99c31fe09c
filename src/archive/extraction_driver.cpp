#include "archive/extraction_driver.h"

#include <algorithm>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "archive/process_archive_reader.h"
#include "platform/file.h"
#include "platform/filesystem.h"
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

enum class ReadBack { kOk, kCannotOpen, kNoMemory, kCannotRead };

// The output work file from its start. A file whose end cannot be found is
// one that cannot be opened for reading.
ReadBack ReadOutputFile(platform::File& file, std::vector<uint8_t>& bytes) {
  const platform::Expected<uint64_t> size = file.SeekToEnd();
  if (!size) return ReadBack::kCannotOpen;
  if (!file.Seek(0)) return ReadBack::kCannotRead;
  try {
    bytes.resize(static_cast<size_t>(*size));
  } catch (const std::bad_alloc&) {
    return ReadBack::kNoMemory;
  } catch (const std::length_error&) {
    return ReadBack::kNoMemory;
  }
  if (bytes.empty()) return ReadBack::kOk;
  const platform::Expected<size_t> read = file.Read(bytes.data(), bytes.size());
  return read && *read == bytes.size() ? ReadBack::kOk : ReadBack::kCannotRead;
}

ArchiveExpansion Failure(std::string message) { return {std::nullopt, std::move(message)}; }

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
    case ArchiveError::kArchiveOutOfMemory:
      return FormatText(kOutOfMemoryMessage);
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

ArchiveExpansion ExpandArchiveData(const uint8_t* data, size_t size, const ExpansionProgress& progress) {
  WorkFiles work;
  if (!AllocArchiveBuffers()) return Failure(std::string());
  work.buffersHeld = true;

  // A folder path that does not fit the system's 260-byte buffer is treated
  // like one that cannot be had.
  const std::string tempFolder = platform::GetTempPath();
  if (tempFolder.empty() || tempFolder.size() >= platform::kMaxPath) {
    const std::string reason = platform::TempPathProblem();
    return Failure(std::string("作業用の一時ディレクトリが取得できません。") + (reason.empty() ? "" : "\n" + reason));
  }
  const std::string noWorkFile =
      FormatText("%s に作業用の一時ファイルが作成できません。", {platform::DisplayPath(tempFolder)});
  const platform::Expected<std::string> archivePath = work.archive.CreateTemp(tempFolder, "QMA");
  if (!archivePath) return Failure(noWorkFile);
  const platform::Expected<std::string> outputPath = work.output.CreateTemp(tempFolder, "QMB");
  if (!outputPath) return Failure(noWorkFile);

  // The reader is handed the output file itself; its name must still be one.
  if (text::FindLastBackslash(*outputPath) == std::string::npos)
    return Failure(FormatText("%s は名前が不正です。", {platform::DisplayPath(*outputPath)}));

  if (size > 0 && !work.archive.Write(data, size))
    return Failure(FormatText("%s に書き込めません。", {platform::DisplayPath(*archivePath)}));
  const ArchiveError result = ExtractArchive(work.archive, work.output, progress);
  if (result != ArchiveError::kOk) return Failure(ResultCodeMessage(result, *archivePath, *outputPath));

  std::vector<uint8_t> bytes;
  switch (ReadOutputFile(work.output, bytes)) {
    case ReadBack::kOk:
      return {std::move(bytes), std::string()};
    case ReadBack::kCannotOpen:
      return Failure(FormatText("ファイル %s を開けません。", {platform::DisplayPath(*outputPath)}));
    case ReadBack::kNoMemory:
      return Failure(FormatText(kOutOfMemoryMessage));
    case ReadBack::kCannotRead:
      return Failure(FormatText("ファイル %s を読み込めません。", {platform::DisplayPath(*outputPath)}));
  }
  return Failure(std::string());
}

}  // namespace archive
