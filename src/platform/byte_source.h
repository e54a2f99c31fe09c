#pragma once
// Where a reader's bytes come from: a file, or bytes already in memory. The
// readers (the bounded record reader, the archive input) read through this
// one interface, so a parser runs the same way over a file on disk and over
// a span, as the tests and the fuzz targets give it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/file.h"

namespace platform {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // How many bytes the source holds now.
  virtual Expected<uint64_t> Length() = 0;
  // Copies up to count bytes from position on and answers how many; fewer
  // only at the end.
  virtual Expected<size_t> ReadAt(uint64_t position, uint8_t* out, size_t count) = 0;
  // The file the bytes come from, for a failure's message; empty for bytes
  // in memory.
  virtual const std::string& Path() const = 0;
  // The bytes themselves when they already lie in memory, so that a reader
  // can take them in place instead of copying them into a buffer of its own.
  virtual std::optional<std::span<const uint8_t>> InMemory() const { return std::nullopt; }
};

// An open file; the file's position moves.
class FileByteSource : public ByteSource {
 public:
  explicit FileByteSource(File& file) : file_(file) {}

  Expected<uint64_t> Length() override { return file_.Length(); }
  Expected<size_t> ReadAt(uint64_t position, uint8_t* out, size_t count) override;
  const std::string& Path() const override { return file_.Path(); }

 private:
  File& file_;
};

// Bytes in memory, which must outlive the source.
class SpanByteSource : public ByteSource {
 public:
  explicit SpanByteSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  Expected<uint64_t> Length() override { return uint64_t{bytes_.size()}; }
  Expected<size_t> ReadAt(uint64_t position, uint8_t* out, size_t count) override;
  const std::string& Path() const override { return path_; }
  std::optional<std::span<const uint8_t>> InMemory() const override { return bytes_; }

 private:
  std::span<const uint8_t> bytes_;
  std::string path_;  // none
};

}  // namespace platform
