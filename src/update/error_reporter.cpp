#include "update/error_reporter.h"

#include <new>
#include <string_view>

#include "paperfiles/held_user_file.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "update/error_texts.h"

namespace update {
namespace {

// Every label and value of a record ends with a NUL; items are separated by
// CR LF, and none follows the last one.
void AppendItem(std::vector<uint8_t>& out, std::string_view label, std::string_view value) {
  out.insert(out.end(), label.begin(), label.end());
  out.push_back(0);
  out.insert(out.end(), value.begin(), value.end());
  out.push_back(0);
}

void AppendLineBreak(std::vector<uint8_t>& out) {
  out.push_back('\r');
  out.push_back('\n');
}

}  // namespace

CErrorReporter::CErrorReporter(std::string folder, ErrorReportSink* sink) : folder_(std::move(folder)), sink_(sink) {}

std::string ErrorLogPath(const std::string& folder) { return folder + "\\" + kErrorLogName; }

std::optional<std::vector<uint8_t>> BuildErrorLogRecord(int code, const std::optional<std::string>& filePath) {
  const std::optional<ErrorTexts> texts = ErrorTextTable::Find(code);
  if (!texts) return std::nullopt;
  std::vector<uint8_t> record;
  AppendItem(record, "エラーID：", std::to_string(code));
  if (filePath) {
    AppendLineBreak(record);
    AppendItem(record, "対象ファイル：", *filePath);
  }
  AppendLineBreak(record);
  AppendItem(record, "エラー：", texts->error);
  if (!texts->remedy.empty()) {
    AppendLineBreak(record);
    AppendItem(record, "対処方法：", texts->remedy);
  }
  return record;
}

void CErrorReporter::Report(ErrorCode code, const std::optional<std::string>& filePath) {
  std::string logPath;
  std::optional<std::vector<uint8_t>> record;
  try {
    record = BuildErrorLogRecord(CodeNumber(code), filePath);
    if (!record) return;
    logPath = ErrorLogPath(folder_);
  } catch (const std::bad_alloc&) {
    // Reports come from the steps' memory boundaries too, which must not
    // fail again: without memory nothing is written, and the run fails all
    // the same, since the reporter exists.
    return;
  }
  // The new record replaces the old log in one step, so the log on disk is
  // always one whole record.
  WriteLog(logPath, *record);
  if (sink_) sink_->ErrorReported(ErrorReport{code, filePath, std::move(*record)});
}

void CErrorReporter::WriteLog(const std::string& logPath, const std::vector<uint8_t>& record) {
  // The log is not held before: it is only ever replaced whole.
  paperfiles::HeldUserFile log(logPath);
  const platform::Expected<platform::File*> out = log.Replacement();
  if (out && (*out)->Write(record.data(), record.size()) && log.FinishReplacement() &&
      log.PutReplacementInPlace(platform::FolderFlush::kNow, paperfiles::HeldUserFile::AfterReplace::kLetGo))
    return;
  // A log that names an earlier error would mislead: give it up whole.
  log.Release();
  if (platform::GetFileAttributes(logPath)) (void)platform::DeleteFile(logPath);  // nothing more can be done
}

}  // namespace update
