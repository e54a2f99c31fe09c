#pragma once
// Bounded reading of stored records: a window onto a byte source (a file,
// read through one buffer, or bytes in memory, read in place). Every field
// and every length read is checked against what is left of the window before
// it is read or allocated, so a truncated or hostile file gets a false
// answer, never a read past its end or a huge allocation. A nested record of
// known size gets a sub-reader of its own, bounded by the record and sharing
// the buffer. File errors throw platform::FileError.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/byte_source.h"
#include "platform/file.h"

namespace platform {

class BoundedReader {
 public:
  static constexpr size_t kDefaultBufferSize = 64 * 1024;

  // The window runs from begin to the source's length now (a file that
  // shrinks later reads short, which is a failed read too). The source must
  // outlive the reader and its sub-readers.
  explicit BoundedReader(ByteSource& source, uint64_t begin = 0, size_t bufferSize = kDefaultBufferSize);
  // The same over a file or over bytes in memory (which must outlive the
  // reader); the reader keeps the source it makes for them.
  explicit BoundedReader(File& file, uint64_t begin = 0, size_t bufferSize = kDefaultBufferSize);
  explicit BoundedReader(std::span<const uint8_t> bytes, uint64_t begin = 0);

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
  // The source and the bytes at hand, shared by a reader and its sub-readers.
  struct Shared {
    std::unique_ptr<ByteSource> ownSource;  // set when the reader made the source
    ByteSource* source = nullptr;
    std::vector<uint8_t> buffer;  // stays empty for a source in memory
    std::span<const uint8_t> loaded;  // the bytes at hand, from loadedStart on
    uint64_t loadedStart = 0;
  };

  // Reads borrowedSource, or, when it is null, the source it is given to keep.
  BoundedReader(std::unique_ptr<ByteSource> ownSource, ByteSource* borrowedSource, uint64_t begin,
                size_t bufferSize);
  BoundedReader(std::shared_ptr<Shared> shared, uint64_t begin, uint64_t end)
      : shared_(std::move(shared)), position_(begin), end_(end) {}

  // Brings the bytes at the position to hand; false when the source has
  // none there (a file that shrank).
  bool Load();

  std::shared_ptr<Shared> shared_;
  uint64_t position_;
  uint64_t end_;
};

}  // namespace platform
