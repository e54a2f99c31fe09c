#pragma once
// The archive reader's output as a file, in two forms: a file named by its
// path, created anew (truncated) for each entry and closed after it, and a
// file the caller holds open, cut to nothing and written from its start for
// each entry and left open. Either is given the archive's time, as a local
// system time, once an entry has expanded whole. Neither flushes: the
// caller decides when the bytes must be durable.
#include <cstdint>
#include <string>
#include <utility>

#include "archive/archive_sink.h"
#include "platform/file.h"
#include "platform/file_time.h"

namespace archive {

class FileSink : public ArchiveSink {
 public:
  FileSink(std::string path, const platform::SystemTime& archiveTime)
      : path_(std::move(path)), archiveTime_(archiveTime) {}

  bool BeginEntry() override;
  bool Write(const uint8_t* data, size_t count) override;
  bool EndEntry() override;
  // Through the path, after the file was closed.
  bool StampEntry() override;
  void Abort() override { file_.Abort(); }

 private:
  std::string path_;
  platform::SystemTime archiveTime_;
  platform::File file_;
};

class HeldFileSink : public ArchiveSink {
 public:
  // target must outlive the sink; it stays open.
  HeldFileSink(platform::File& target, const platform::SystemTime& archiveTime)
      : target_(target), archiveTime_(archiveTime) {}

  bool BeginEntry() override;
  bool Write(const uint8_t* data, size_t count) override;
  bool EndEntry() override { return true; }
  // Through the handle.
  bool StampEntry() override;
  void Abort() override {}

 private:
  platform::File& target_;
  platform::SystemTime archiveTime_;
};

}  // namespace archive
