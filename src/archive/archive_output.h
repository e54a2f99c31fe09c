#pragma once
// The archive reader's output: one file written through one large buffer.
// Every failure (create, short write, close) is answered with false.
#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/zeroed_buffer.h"
#include "platform/file.h"

namespace archive {

class ArchiveOutput {
 public:
  static constexpr size_t kBufferSize = 0x163E00;

  bool Allocate();
  void Release();

  // Creates the file, truncating an existing one.
  bool Create(const std::string& path);
  bool IsOpen() const { return file_.IsOpen(); }
  // Appends bytes: buffered, or written directly when they do not fit.
  bool Append(const uint8_t* data, size_t count);
  bool Flush();
  // Closes; false when the close reports a failure (the file is closed anyway).
  bool Close();
  // Closes without reporting anything, for failure paths.
  void Abort();

 private:
  bool WriteAll(const uint8_t* data, size_t count);

  platform::File file_;
  ZeroedBuffer buffer_;
  size_t buffered_ = 0;
};

}  // namespace archive
