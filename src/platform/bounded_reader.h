#pragma once
// Bounded reading of stored records: a window onto a byte source (a file,
// read through one buffer, or bytes in memory, read in place). Every field
// and every length read is checked against what is left of the window before
// it is read or allocated, so a truncated or hostile file gets a failure
// (kErrorHandleEof: the window ends first; kErrorInvalidData: a count that
// cannot be), never a read past its end or a huge allocation. A file that
// cannot be read answers its own error. A nested record of known size gets a
// sub-reader of its own, bounded by the record and sharing the buffer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/byte_source.h"
#include "platform/expected.h"
#include "platform/file.h"

namespace platform {

class BoundedReader {
 public:
  static constexpr size_t kDefaultBufferSize = 64 * 1024;

  // The window runs from begin to the source's length now (a file that
  // shrinks later reads short, which is a failed read too); when the length
  // cannot be had, the window is empty and every read answers why. The
  // source must outlive the reader and its sub-readers.
  explicit BoundedReader(ByteSource& source, uint64_t begin = 0, size_t bufferSize = kDefaultBufferSize);
  // The same over a file or over bytes in memory (which must outlive the
  // reader); the reader keeps the source it makes for them.
  explicit BoundedReader(File& file, uint64_t begin = 0, size_t bufferSize = kDefaultBufferSize);
  explicit BoundedReader(std::span<const uint8_t> bytes, uint64_t begin = 0);

  // Whether the source's length could be had (else the window is empty).
  Status LengthStatus() const;

  uint64_t Position() const { return position_; }
  uint64_t End() const { return end_; }
  uint64_t Left() const { return end_ - position_; }
  // Moves anywhere inside the window; fails (and does not move) outside it.
  Status SeekTo(uint64_t position);

  // Each fails when the window holds fewer bytes than asked for.
  Status Bytes(void* out, size_t count);
  Status Skip(uint64_t count);
  Status U16(uint16_t& out);
  Status U32(uint32_t& out);
  Status I32(int32_t& out);
  // A signed count of records of at least minimumSize bytes each: refused
  // when negative or larger than what is left could hold, before anything
  // is allocated for it.
  Status Count(int32_t& out, uint64_t minimumSize);
  // length bytes of text; the text ends at its first zero byte.
  Status FixedText(uint64_t length, std::string& out);
  // A 32-bit length, then that many bytes of text as FixedText reads them.
  Status Text(std::string& out);

  // The next size bytes as a reader of their own; this reader steps over
  // them. Fails when fewer are left.
  Expected<BoundedReader> Sub(uint64_t size);

 private:
  // The source and the bytes at hand, shared by a reader and its sub-readers.
  struct Shared {
    std::unique_ptr<ByteSource> ownSource;  // set when the reader made the source
    ByteSource* source = nullptr;
    std::vector<uint8_t> buffer;  // stays empty for a source in memory
    std::span<const uint8_t> loaded;  // the bytes at hand, from loadedStart on
    uint64_t loadedStart = 0;
    std::optional<FileError> lengthFailure;  // the source's length could not be had
  };

  // Reads borrowedSource, or, when it is null, the source it is given to keep.
  BoundedReader(std::unique_ptr<ByteSource> ownSource, ByteSource* borrowedSource, uint64_t begin,
                size_t bufferSize);
  BoundedReader(std::shared_ptr<Shared> shared, uint64_t begin, uint64_t end)
      : shared_(std::move(shared)), position_(begin), end_(end) {}

  // Brings the bytes at the position to hand; fails when the source has
  // none there (a file that shrank) or cannot be read.
  Status Load();
  // The failure of a read that the window cannot hold.
  FileError PastTheEnd() const;

  std::shared_ptr<Shared> shared_;
  uint64_t position_;
  uint64_t end_;
};

}  // namespace platform
