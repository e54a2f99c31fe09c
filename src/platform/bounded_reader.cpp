#include "platform/bounded_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/little_endian.h"

namespace platform {

BoundedReader::BoundedReader(File& file, uint64_t begin, size_t bufferSize)
    : source_(std::make_shared<Source>(Source{file, std::vector<uint8_t>(std::max<size_t>(bufferSize, 16))})),
      position_(begin),
      end_(std::max(begin, file.Length())) {}

bool BoundedReader::SeekTo(uint64_t position) {
  if (position > end_) return false;
  position_ = position;
  return true;
}

bool BoundedReader::Bytes(void* out, size_t count) {
  if (count > Left()) return false;
  Source& source = *source_;
  auto* target = static_cast<uint8_t*>(out);
  while (count > 0) {
    if (position_ < source.bufferStart || position_ >= source.bufferStart + source.bufferLength) {
      // Never past the window's end: a sub-reader's parent may end earlier
      // than the file, and bytes beyond it are not this reader's to load.
      const auto want = static_cast<size_t>(std::min<uint64_t>(source.buffer.size(), end_ - position_));
      source.file.Seek(position_);
      source.bufferStart = position_;
      source.bufferLength = source.file.Read(source.buffer.data(), want);
      if (source.bufferLength == 0) return false;  // the file shrank under us
    }
    const auto inBuffer = static_cast<size_t>(position_ - source.bufferStart);
    const size_t take = std::min(count, source.bufferLength - inBuffer);
    std::memcpy(target, source.buffer.data() + inBuffer, take);
    target += take;
    count -= take;
    position_ += take;
  }
  return true;
}

bool BoundedReader::Skip(uint64_t count) {
  if (count > Left()) return false;
  position_ += count;
  return true;
}

bool BoundedReader::U16(uint16_t& out) {
  uint8_t bytes[2];
  if (!Bytes(bytes, sizeof bytes)) return false;
  out = ReadU16LE(bytes);
  return true;
}

bool BoundedReader::U32(uint32_t& out) {
  uint8_t bytes[4];
  if (!Bytes(bytes, sizeof bytes)) return false;
  out = ReadU32LE(bytes);
  return true;
}

bool BoundedReader::I32(int32_t& out) {
  uint8_t bytes[4];
  if (!Bytes(bytes, sizeof bytes)) return false;
  out = ReadI32LE(bytes);
  return true;
}

bool BoundedReader::Count(int32_t& out, uint64_t minimumSize) {
  if (!I32(out)) return false;
  return out >= 0 && static_cast<uint64_t>(out) <= Left() / std::max<uint64_t>(minimumSize, 1);
}

bool BoundedReader::FixedText(uint64_t length, std::string& out) {
  if (length > Left()) return false;
  std::string bytes(static_cast<size_t>(length), '\0');
  if (!Bytes(bytes.data(), bytes.size())) return false;
  bytes.resize(std::min(bytes.find('\0'), bytes.size()));
  out = std::move(bytes);
  return true;
}

bool BoundedReader::Text(std::string& out) {
  uint32_t length = 0;
  return U32(length) && FixedText(length, out);
}

std::optional<BoundedReader> BoundedReader::Sub(uint64_t size) {
  if (size > Left()) return std::nullopt;
  BoundedReader sub(source_, position_, position_ + size);
  position_ += size;
  return sub;
}

}  // namespace platform
