#pragma once
// An archive sink that records what the reader asks of it ("BeginEntry",
// "Write 300", "EndEntry", "StampEntry", "Abort") and answers false to the
// one call it is told to fail, so that each of the reader's output codes can
// be driven without a file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_sink.h"

namespace testsupport {

class ScriptedArchiveSink : public archive::ArchiveSink {
 public:
  // failing: the name of the call that answers false ("" for none).
  explicit ScriptedArchiveSink(std::string failing = "") : failing_(std::move(failing)) {}

  bool BeginEntry() override { return Record("BeginEntry"); }
  bool Write(const uint8_t*, size_t count) override { return Record("Write", " " + std::to_string(count)); }
  bool EndEntry() override { return Record("EndEntry"); }
  bool StampEntry() override { return Record("StampEntry"); }
  void Abort() override { (void)Record("Abort"); }

  const std::vector<std::string>& Calls() const { return calls_; }

 private:
  bool Record(const std::string& call, const std::string& detail = "") {
    calls_.push_back(call + detail);
    return call != failing_;
  }

  std::string failing_;
  std::vector<std::string> calls_;
};

}  // namespace testsupport
