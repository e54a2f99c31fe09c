#pragma once
// The archive reader's input: the archive file read through one large buffer.
// The end of the file is detected (reads come back short), and a failed read
// is remembered and treated as the end, so callers need one check.
// It is not the bounded record reader (platform/bounded_reader.h) on purpose:
// the decoder takes its bits straight from this buffer (Data, Position,
// Advance), one byte at a time in its inner loop, and a checked call per
// byte would slow every expansion. The header reader checks each read's
// length instead.
#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/zeroed_buffer.h"
#include "platform/file.h"

namespace archive {

class ArchiveInput {
 public:
  static constexpr size_t kBufferSize = 0x163E00;

  // The buffer lives from Allocate to Release; false when it cannot be had.
  bool Allocate();
  void Release();

  bool Open(const std::string& path);  // false when it cannot be opened
  void Close();
  bool ReadFailed() const { return readFailed_; }

  // The next byte, or -1 at the end of the file.
  int ReadByte();
  // Copies up to count bytes; fewer only at the end of the file.
  size_t ReadBlock(uint8_t* out, size_t count);
  // Steps over count bytes; false when the file ends first.
  bool Skip(uint64_t count);

  // Direct access for the bit input: the unread bytes of the buffer are
  // Data()[Position()..Filled()); Refill loads the next chunk once they are
  // all taken (false at the end of the file).
  const uint8_t* Data() const { return buffer_.data(); }
  size_t Position() const { return position_; }
  size_t Filled() const { return filled_; }
  void Advance(size_t count) { position_ += count; }
  bool Refill();

 private:
  platform::File file_;
  ZeroedBuffer buffer_;
  size_t position_ = 0;
  size_t filled_ = 0;
  bool atEnd_ = false;
  bool readFailed_ = false;
};

}  // namespace archive
