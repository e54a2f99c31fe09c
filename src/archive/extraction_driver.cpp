#include "archive/extraction_driver.h"

#include <cstdarg>
#include <cstdio>
#include <new>
#include <string>

#include "archive/archive_reader.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/message_box.h"
#include "platform/win_constants.h"
#include "text/sjis.h"

namespace archive {
namespace {

constexpr size_t kMessageBufferSize = 1024;

// Formats into the 1024-byte message buffer.
std::string FormatText(const char* format, ...) {
  char buffer[kMessageBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// Shows a message with the stop icon, task-modal, captioned with the
// application name.
void ShowMessageText(const std::string& text) {
  platform::ShowAppMessageBox(text, platform::kMbOk | platform::kMbIconStop | platform::kMbTaskModal);
}

template <typename... Args>
void ShowMessage(const char* format, Args... args) {
  ShowMessageText(FormatText(format, args...));
}

void ShowResultMessage(uint32_t result, const std::string& archivePath, const std::string& outputPath) {
  ShowMessageText(ResultCodeMessage(result, archivePath, outputPath));
}

// Everything one call obtains, released on every path when it ends.
class WorkFiles {
 public:
  WorkFiles() = default;
  ~WorkFiles() {
    output.Abort();
    if (buffersHeld) FreeArchiveBuffers();
    if (!archivePath.empty()) platform::DeleteFile(archivePath);
    if (!outputPath.empty()) platform::DeleteFile(outputPath);
  }
  WorkFiles(const WorkFiles&) = delete;
  WorkFiles& operator=(const WorkFiles&) = delete;

  bool buffersHeld = false;
  std::string archivePath;
  std::string outputPath;
  platform::File output;
};

bool WriteArchiveFile(const std::string& path, const uint8_t* data, size_t size) {
  try {
    platform::File file;
    file.Open(path, platform::OpenMode::kCreate, platform::ShareMode::kExclusive);
    if (size > 0) file.Write(data, size);
    file.Close();
  } catch (const platform::FileError&) {
    return false;
  }
  return true;
}

enum class ReadBack { kOk, kCannotOpen, kNoMemory, kCannotRead };

ReadBack ReadOutputFile(platform::File& file, const std::string& path, std::vector<uint8_t>& bytes) {
  try {
    file.Open(path, platform::OpenMode::kRead, platform::ShareMode::kDenyWrite);
  } catch (const platform::FileError&) {
    return ReadBack::kCannotOpen;
  }
  try {
    const uint64_t size = file.SeekToEnd();
    file.Seek(0);
    try {
      bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
      return ReadBack::kNoMemory;
    } catch (const std::length_error&) {
      return ReadBack::kNoMemory;
    }
    if (!bytes.empty() && file.Read(bytes.data(), bytes.size()) < bytes.size()) return ReadBack::kCannotRead;
    file.Close();
  } catch (const platform::FileError&) {
    return ReadBack::kCannotRead;
  }
  return ReadBack::kOk;
}

}  // namespace

std::string ResultCodeMessage(uint32_t result, const std::string& archivePath, const std::string& outputPath) {
  // Paths as the user's system writes them.
  const std::string archiveShown = platform::DisplayPath(archivePath);
  const std::string outputShown = platform::DisplayPath(outputPath);
  const char* archiveFile = archiveShown.c_str();
  const char* outputFile = outputShown.c_str();
  switch (result) {
    case 0x10000001: return FormatText("展開ファイル %s のオープンに失敗しました。", outputFile);
    case 0x10000002: return FormatText("展開ファイル %s にアクセスできません。", outputFile);
    case 0x1000000C: return FormatText("ディスクが一杯で %s に書き込めません。", outputFile);
    case 0x1000000E: return FormatText("展開ファイル %s のチェックサムが一致しません。", outputFile);
    case 0x1000000F:
    case 0x2000000F: return FormatText("メモリが不足しています。");
    case 0x20000001: return FormatText("圧縮ファイル %s のオープンに失敗しました。", archiveFile);
    case 0x20000002: return FormatText("圧縮ファイル %s にアクセスできません。", archiveFile);
    case 0x20000003: return FormatText("圧縮ファイル %s の圧縮ファイルのヘッダサムが壊れています。", archiveFile);
    case 0x20000006: return FormatText("圧縮ファイル %s のシークに失敗しました。", archiveFile);
    case 0x20000007: return FormatText("圧縮ファイル %s の読み込みに失敗しました。", archiveFile);
    case 0x2000000A: return FormatText("圧縮ファイル %s が壊れています。", archiveFile);
    case 0x2000000D: return FormatText("圧縮ファイル %s のチェックサムが一致しません。", archiveFile);
    default:
      return FormatText("ファイル %s を %s に変換中に予期しないエラー(%08X)が発生しました。", archiveFile, outputFile,
                           static_cast<unsigned>(result));
  }
}

std::optional<std::vector<uint8_t>> ExpandArchiveData(const uint8_t* data, size_t size) {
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
  std::string name;
  if (platform::GetTempFileName(tempFolder, "QMA", 0, name) != platform::kErrorSuccess) {
    ShowMessage("%s に作業用の一時ファイルが作成できません。", platform::DisplayPath(tempFolder).c_str());
    return std::nullopt;
  }
  work.archivePath = name;
  if (platform::GetTempFileName(tempFolder, "QMB", 0, name) != platform::kErrorSuccess) {
    ShowMessage("%s に作業用の一時ファイルが作成できません。", platform::DisplayPath(tempFolder).c_str());
    return std::nullopt;
  }
  work.outputPath = name;

  const size_t separator = text::FindLastBackslash(work.outputPath);
  if (separator == std::string::npos) {
    ShowMessage("%s は名前が不正です。", platform::DisplayPath(work.outputPath).c_str());
    return std::nullopt;
  }
  const std::string outputName = work.outputPath.substr(separator + 1);

  if (!WriteArchiveFile(work.archivePath, data, size)) {
    ShowMessage("%s に書き込めません。", platform::DisplayPath(work.archivePath).c_str());
    return std::nullopt;
  }
  const uint32_t result = ExtractArchive(tempFolder, outputName, work.archivePath);
  if (result != kExtractOk) {
    ShowResultMessage(result, work.archivePath, work.outputPath);
    return std::nullopt;
  }

  std::vector<uint8_t> bytes;
  switch (ReadOutputFile(work.output, work.outputPath, bytes)) {
    case ReadBack::kOk: return bytes;
    case ReadBack::kCannotOpen:
      ShowMessage("ファイル %s を開けません。", platform::DisplayPath(work.outputPath).c_str());
      break;
    case ReadBack::kNoMemory: ShowMessage("メモリが不足しています。"); break;
    case ReadBack::kCannotRead:
      ShowMessage("ファイル %s を読み込めません。", platform::DisplayPath(work.outputPath).c_str());
      break;
  }
  return std::nullopt;
}

}  // namespace archive
