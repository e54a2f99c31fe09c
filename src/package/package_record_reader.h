#pragma once
// Bounded reading of the package's item records: every field and every
// length read from the file is checked against what is left of the file
// before it is read or allocated, so a truncated or hostile package is
// refused instead of being read with made-up lengths.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file.h"

namespace package {

class PackageRecordReader {
 public:
  // Reads from the file's current position up to its present length.
  // Throws platform::FileError like the file itself.
  explicit PackageRecordReader(platform::File& file);

  // Each answers false, having read nothing, when the file has fewer bytes
  // left than the field needs. File errors propagate as platform::FileError.
  bool ReadU16(uint16_t& value);
  bool ReadU32(uint32_t& value);
  // A stored text of length bytes (its NUL included); the text ends at its
  // first zero byte.
  bool ReadText(uint32_t length, std::string& value);

  uint64_t Remaining() const { return end_ - position_; }

 private:
  bool ReadExact(void* buffer, size_t count);

  platform::File& file_;
  uint64_t position_;
  uint64_t end_;
};

}  // namespace package
