#pragma once
// Turns an error code into its texts and writes them, with the code and the
// file concerned, to QMPLERR.LOG in the paper folder. Each report replaces the
// log; a log that cannot be written whole is deleted. Nothing is shown; a
// sink, when given, gets each report too.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "update/error_codes.h"
#include "update/error_report.h"

namespace update {

inline constexpr const char kErrorLogName[] = "QMPLERR.LOG";

class CErrorReporter {
 public:
  // folder: where the log goes (empty: the root of the current drive).
  explicit CErrorReporter(std::string folder, ErrorReportSink* sink = nullptr);

  // Writes the log record of the code and hands it to the sink; a code
  // without texts is ignored.
  void Report(ErrorCode code, const std::optional<std::string>& filePath);

  const std::string& Folder() const { return folder_; }

 private:
  // Replaces the log with the record.
  static void WriteLog(const std::string& logPath, const std::vector<uint8_t>& record);

  std::string folder_;
  ErrorReportSink* sink_;
};

// The log's path: folder, a backslash (always) and the log name.
std::string ErrorLogPath(const std::string& folder);

// The bytes of one log record, or nullopt for a code without texts.
std::optional<std::vector<uint8_t>> BuildErrorLogRecord(int code, const std::optional<std::string>& filePath);

}  // namespace update
