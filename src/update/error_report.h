#pragma once
// One error an update run reported, as it reaches whoever watches the run:
// the same code, file and texts that the run's log record holds.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "paperfiles/attachment_copier.h"
#include "update/error_codes.h"

namespace update {

struct ErrorReport {
  ErrorCode code;
  std::optional<std::string> filePath;
  std::vector<uint8_t> logRecord;  // the bytes the log holds for it
};

// Receives each report of a run as it is made, after the log has it, and
// each attachment or preview file the run could not copy (which fails
// nothing and is logged nowhere: only a sink that wants it hears of it).
class ErrorReportSink : public paperfiles::UncopiedFileSink {
 public:
  ~ErrorReportSink() override = default;
  virtual void ErrorReported(const ErrorReport& report) = 0;
  void FileNotCopied(const paperfiles::UncopiedFile& file) override { (void)file; }
};

}  // namespace update
