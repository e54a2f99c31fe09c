#pragma once
// The archive reader's output: one file (or one block of memory) written
// through one large buffer.
// Every failure (create, short write, close) is answered with false. The
// bytes are made in place: Reserve hands out room in the buffer, preceded by
// the last kHistory bytes made (the decoder's dictionary), and Commit takes
// them, so output is written in large blocks straight from where it was made.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/zeroed_buffer.h"
#include "platform/file.h"

namespace archive {

class ArchiveOutput {
 public:
  static constexpr size_t kBufferSize = 0x163E00;
  static constexpr size_t kHistory = 8192;

  bool Allocate();
  void Release();

  // Creates the file, truncating an existing one.
  bool Create(const std::string& path);
  // Writes into a file the caller holds open, cut to nothing first and
  // written from its start; it must outlive the writing (until Close or
  // Abort, which leave it open).
  bool Create(platform::File& target);
  // Writes into target instead, emptied first; it must outlive the writing
  // (until Close or Abort).
  void Create(std::vector<uint8_t>& target);
  bool IsOpen() const { return file_.IsOpen() || held_ != nullptr || memory_ != nullptr; }
  // Room for count (at most kHistory) bytes, the kHistory bytes before it
  // holding the last ones made; writes the buffered bytes first when they
  // leave no room (a failed write shows in Commit and Flush).
  uint8_t* Reserve(size_t count);
  // Takes count bytes made at the room Reserve gave; false once a write
  // of this file has failed.
  bool Commit(size_t count);
  bool Flush();
  // Closes; false when the close reports a failure (the file is closed anyway).
  bool Close();
  // Closes without reporting anything, for failure paths.
  void Abort();

 private:
  bool WriteAll(const uint8_t* data, size_t count);

  // The file being written: the output's own, or one the caller holds.
  platform::File& Target() { return held_ != nullptr ? *held_ : file_; }

  platform::File file_;
  platform::File* held_ = nullptr;  // set while writing a file the caller holds
  std::vector<uint8_t>* memory_ = nullptr;  // set while writing to memory
  ZeroedBuffer buffer_;
  uint8_t* Buffered() { return buffer_.data() + kHistory; }

  size_t buffered_ = 0;  // bytes after the history, not yet written
  bool writeFailed_ = false;
};

}  // namespace archive
