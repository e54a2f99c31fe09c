#pragma once
// One error an update run reported, as it reaches whoever watches the run:
// the same code, file and texts that the run's log record holds.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "update/error_codes.h"

namespace update {

struct ErrorReport {
  ErrorCode code;
  std::optional<std::string> filePath;
  std::vector<uint8_t> logRecord;  // the bytes the log holds for it
};

// Receives each report of a run as it is made, after the log has it.
class ErrorReportSink {
 public:
  virtual ~ErrorReportSink() = default;
  virtual void ErrorReported(const ErrorReport& report) = 0;
};

}  // namespace update
