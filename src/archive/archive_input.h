#pragma once
// The archive reader's input: the archive read from a byte source (an open
// file, or bytes in memory) through one large buffer, or, for bytes already
// in memory, straight from them.
// The end of the source is detected (reads come back short), and a failed
// read is remembered and treated as the end, so callers need one check.
// It is not the bounded record reader (platform/bounded_reader.h) on purpose:
// the decoder takes its bits straight from this buffer (Data, Position,
// Advance), one byte at a time in its inner loop, and a checked call per
// byte would slow every expansion. The header reader checks each read's
// length instead.
#include <cstddef>
#include <cstdint>

#include "archive/zeroed_buffer.h"
#include "platform/byte_source.h"

namespace archive {

class ArchiveInput {
 public:
  static constexpr size_t kBufferSize = 0x163E00;

  // The buffer lives from Allocate to Release; false when it cannot be had.
  bool Allocate();
  void Release();

  // Reads the source from its first byte; it must outlive the reading
  // (until Close or the next Open).
  void Open(platform::ByteSource& source);
  void Close();
  bool ReadFailed() const { return readFailed_; }

  // The next byte, or -1 at the end of the source.
  int ReadByte();
  // Copies up to count bytes; fewer only at the end of the source.
  size_t ReadBlock(uint8_t* out, size_t count);
  // Steps over count bytes; false when the source ends first.
  bool Skip(uint64_t count);

  // Direct access for the bit input: the unread bytes at hand are
  // Data()[Position()..Filled()); Refill brings the next chunk once they are
  // all taken (false at the end of the source).
  const uint8_t* Data() const { return data_; }
  size_t Position() const { return position_; }
  size_t Filled() const { return filled_; }
  void Advance(size_t count) { position_ += count; }
  bool Refill();

 private:
  void Start(platform::ByteSource& source);

  platform::ByteSource* source_ = nullptr;
  uint64_t sourcePosition_ = 0;  // where the next chunk starts in the source
  ZeroedBuffer buffer_;
  const uint8_t* data_ = nullptr;  // the buffer, or the source's own bytes
  size_t position_ = 0;
  size_t filled_ = 0;
  bool atEnd_ = false;
  bool readFailed_ = false;
};

}  // namespace archive
