#pragma once
// Bounded reading of stored records: a window onto a file, read through one
// buffer. Every field and every length read is checked against what is left
// of the window before it is read or allocated, so a truncated or hostile
// file gets a false answer, never a read past its end or a huge allocation.
// A nested record of known size gets a sub-reader of its own, bounded by the
// record and sharing the buffer. File errors throw platform::FileError.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"

namespace platform {

class BoundedReader {
 public:
  static constexpr size_t kDefaultBufferSize = 64 * 1024;

  // The window runs from begin to the file's length now (a file that shrinks
  // later reads short, which is a failed read too).
  explicit BoundedReader(File& file, uint64_t begin = 0, size_t bufferSize = kDefaultBufferSize);

  uint64_t Position() const { return position_; }
  uint64_t End() const { return end_; }
  uint64_t Left() const { return end_ - position_; }
  // Moves anywhere inside the window; false (and not moved) outside it.
  bool SeekTo(uint64_t position);

  // Each answers false when the window holds fewer bytes than asked for.
  bool Bytes(void* out, size_t count);
  bool Skip(uint64_t count);
  bool U16(uint16_t& out);
  bool U32(uint32_t& out);
  bool I32(int32_t& out);
  // A signed count of records of at least minimumSize bytes each: refused
  // when negative or larger than what is left could hold, before anything
  // is allocated for it.
  bool Count(int32_t& out, uint64_t minimumSize);
  // length bytes of text; the text ends at its first zero byte.
  bool FixedText(uint64_t length, std::string& out);
  // A 32-bit length, then that many bytes of text as FixedText reads them.
  bool Text(std::string& out);

  // The next size bytes as a reader of their own; this reader steps over
  // them. Nothing when fewer are left.
  std::optional<BoundedReader> Sub(uint64_t size);

 private:
  // The file and its buffer, shared by a reader and its sub-readers.
  struct Source {
    File& file;
    std::vector<uint8_t> buffer;
    uint64_t bufferStart = 0;
    size_t bufferLength = 0;
  };

  BoundedReader(std::shared_ptr<Source> source, uint64_t begin, uint64_t end)
      : source_(std::move(source)), position_(begin), end_(end) {}

  std::shared_ptr<Source> source_;
  uint64_t position_;
  uint64_t end_;
};

}  // namespace platform
