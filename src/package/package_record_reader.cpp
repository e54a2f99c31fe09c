#include "package/package_record_reader.h"

#include <cstring>
#include <vector>

#include "text/byte_io.h"

namespace package {

PackageRecordReader::PackageRecordReader(platform::File& file)
    : file_(file), position_(file.Position()), end_(file.Length()) {
  if (position_ > end_) end_ = position_;
}

bool PackageRecordReader::ReadExact(void* buffer, size_t count) {
  if (count > Remaining()) return false;
  if (count == 0) return true;
  const size_t got = file_.Read(buffer, count);
  position_ += got;
  // The file may have shrunk since its length was taken.
  return got == count;
}

bool PackageRecordReader::ReadU16(uint16_t& value) {
  uint8_t bytes[2];
  if (!ReadExact(bytes, sizeof bytes)) return false;
  value = text::ReadU16LE(bytes);
  return true;
}

bool PackageRecordReader::ReadU32(uint32_t& value) {
  uint8_t bytes[4];
  if (!ReadExact(bytes, sizeof bytes)) return false;
  value = text::ReadU32LE(bytes);
  return true;
}

bool PackageRecordReader::ReadText(uint32_t length, std::string& value) {
  if (length > Remaining()) return false;
  if (length == 0) {
    value.clear();
    return true;
  }
  std::vector<char> bytes(length);
  if (!ReadExact(bytes.data(), bytes.size())) return false;
  value.assign(bytes.data(), strnlen(bytes.data(), bytes.size()));
  return true;
}

}  // namespace package
