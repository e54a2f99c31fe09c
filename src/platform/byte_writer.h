#pragma once
// Writing stored records: little-endian fields, texts and size-prefixed
// records, either into an image in memory or on to a file through one
// buffer, so that files of many small records cost a few large writes.
// A record's size field is filled in when the record ends. The first failed
// write to the file is kept, and nothing more is written after it: Flush
// answers it, so a writer is checked once, at its end.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/expected.h"
#include "platform/file.h"

namespace platform {

class ByteWriter {
 public:
  static constexpr size_t kDefaultBufferSize = 256 * 1024;

  // An image in memory (Bytes()).
  ByteWriter() = default;
  // Sent on to the file from position; Flush writes what is still buffered.
  ByteWriter(File& file, uint64_t position, size_t bufferSize = kDefaultBufferSize);

  void Raw(const void* data, size_t count);
  void U16(uint16_t value);
  void U32(uint32_t value);
  void I32(int32_t value);
  // The length L (the zero included), the text, its zero.
  void Text(std::string_view value);
  // The text and its zero.
  void ZeroTerminated(std::string_view value);

  // A 32-bit size field, filled by EndRecord with the size of what follows
  // it; answers where the record's content starts.
  uint64_t BeginRecord();
  void EndRecord(uint64_t contentStart);
  // Overwrites a 32-bit field already written.
  void PutU32At(uint64_t position, uint32_t value);

  // The position after everything written so far, buffered or not.
  uint64_t Position() const { return bufferStart_ + bytes_.size(); }
  // The image (everything written to a writer without a file).
  std::vector<uint8_t>& Bytes() { return bytes_; }
  // Writes what is buffered to the file (nothing for an image) and answers
  // the first failure of this writer, if any.
  Status Flush();
  // Whether a write to the file has failed already (a long writer can stop
  // early; Flush answers why).
  bool Failed() const { return !failure_; }

 private:
  File* file_ = nullptr;
  Status failure_;  // the first failed write, or success
  size_t capacity_ = 0;
  uint64_t bufferStart_ = 0;
  std::vector<uint8_t> bytes_;
};

}  // namespace platform
