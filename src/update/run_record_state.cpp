#include "update/run_record_state.h"

#include "text/sjis.h"

namespace update {

void RunRecordState::ForgetRecord() {
  recordedFiles_.clear();
  wroteRecord_ = false;
  keepRecord_ = false;
}

bool RunRecordState::RecordNames(const std::string& fileName) const {
  for (const std::string& listed : recordedFiles_)
    if (text::EqualsNoCase(listed, fileName)) return true;
  return false;
}

void RunRecordState::RecordWritten(std::vector<std::string> names) {
  recordedFiles_ = std::move(names);
  wroteRecord_ = true;
}

}  // namespace update
