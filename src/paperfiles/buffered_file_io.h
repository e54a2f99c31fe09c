#pragma once
// Buffered sequential reading and writing over platform::File, so that files
// of many small records cost a few large reads and writes. Both keep their own
// position and seek before every transfer, so one file may be read and written
// through several of them in turn. Failures throw platform::FileError.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/file.h"

namespace paperfiles {

class BufferedReader {
 public:
  BufferedReader(platform::File& file, uint64_t position, size_t bufferSize = 256 * 1024);

  // Moves the read position; the buffer is kept when it still covers it.
  void SeekTo(uint64_t position) { position_ = position; }
  uint64_t Position() const { return position_; }
  // Reads exactly count bytes; the end of the file throws kErrorHandleEof.
  void ReadExact(void* out, size_t count);

 private:
  platform::File& file_;
  std::vector<char> buffer_;
  uint64_t bufferStart_ = 0;
  size_t bufferLength_ = 0;
  uint64_t position_;
};

class BufferedWriter {
 public:
  BufferedWriter(platform::File& file, uint64_t position, size_t bufferSize = 256 * 1024);

  void Write(const void* data, size_t count);
  // Writes what is buffered; call before relying on the bytes being there.
  void Flush();
  // The position after everything written so far, buffered or not.
  uint64_t Position() const { return flushedTo_ + buffer_.size(); }

 private:
  platform::File& file_;
  std::vector<char> buffer_;
  size_t capacity_;
  uint64_t flushedTo_;
};

// Copies count bytes from one file position to another (the files may be the
// same only when the ranges do not overlap).
void CopyFileRange(platform::File& from, uint64_t fromPosition, platform::File& to, uint64_t toPosition,
                   uint64_t count);

}  // namespace paperfiles
