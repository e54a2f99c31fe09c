#pragma once
// An archive sink that keeps the last entry's bytes in memory, for tests that
// look at what the archive reader expands without a file in between.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/archive_sink.h"

namespace testsupport {

class MemoryArchiveSink : public archive::ArchiveSink {
 public:
  bool BeginEntry() override {
    bytes.clear();
    return true;
  }
  bool Write(const uint8_t* data, size_t count) override {
    bytes.insert(bytes.end(), data, data + count);
    return true;
  }
  bool EndEntry() override { return true; }
  bool StampEntry() override { return true; }
  void Abort() override {}

  std::vector<uint8_t> bytes;  // the last entry begun
};

}  // namespace testsupport
