#include "update/run_progress.h"

#include "text/sjis.h"

namespace update {

void RunProgress::Reset() {
  ForgetRecord();
  auxNameRefused_ = false;
}

void RunProgress::ForgetRecord() {
  recordedFiles_.clear();
  wroteRecord_ = false;
  keepRecord_ = false;
}

bool RunProgress::RecordNames(const std::string& fileName) const {
  for (const std::string& listed : recordedFiles_)
    if (text::EqualsNoCase(listed, fileName)) return true;
  return false;
}

void RunProgress::RecordWritten(std::vector<std::string> names) {
  recordedFiles_ = std::move(names);
  wroteRecord_ = true;
}

bool RunProgress::FirstAuxNameRefusal() {
  if (auxNameRefused_) return false;
  auxNameRefused_ = true;
  return true;
}

}  // namespace update
