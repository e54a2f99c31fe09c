#include "platform/bounded_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/little_endian.h"

namespace platform {

BoundedReader::BoundedReader(ByteSource& source, uint64_t begin, size_t bufferSize)
    : BoundedReader(nullptr, &source, begin, bufferSize) {}

BoundedReader::BoundedReader(File& file, uint64_t begin, size_t bufferSize)
    : BoundedReader(std::make_unique<FileByteSource>(file), nullptr, begin, bufferSize) {}

BoundedReader::BoundedReader(std::span<const uint8_t> bytes, uint64_t begin)
    : BoundedReader(std::make_unique<SpanByteSource>(bytes), nullptr, begin, 0) {}

BoundedReader::BoundedReader(std::unique_ptr<ByteSource> ownSource, ByteSource* borrowedSource, uint64_t begin,
                             size_t bufferSize)
    : shared_(std::make_shared<Shared>()), position_(begin), end_(begin) {
  Shared& shared = *shared_;
  shared.source = borrowedSource != nullptr ? borrowedSource : ownSource.get();
  shared.ownSource = std::move(ownSource);
  end_ = std::max(begin, shared.source->Length());
  if (const std::optional<std::span<const uint8_t>> memory = shared.source->InMemory()) {
    shared.loaded = *memory;
  } else {
    shared.buffer.resize(std::max<size_t>(bufferSize, 16));
  }
}

bool BoundedReader::SeekTo(uint64_t position) {
  if (position > end_) return false;
  position_ = position;
  return true;
}

bool BoundedReader::Load() {
  Shared& shared = *shared_;
  // Bytes in memory are all at hand already; a buffer is refilled.
  if (shared.buffer.empty()) return false;
  // Never past the window's end: a sub-reader's parent may end earlier
  // than the file, and bytes beyond it are not this reader's to load.
  const auto want = static_cast<size_t>(std::min<uint64_t>(shared.buffer.size(), end_ - position_));
  shared.loadedStart = position_;
  shared.loaded = {};  // nothing at hand should the read throw
  const size_t got = shared.source->ReadAt(position_, shared.buffer.data(), want);
  shared.loaded = std::span<const uint8_t>(shared.buffer.data(), got);
  return got > 0;  // none: the file shrank under us
}

bool BoundedReader::Bytes(void* out, size_t count) {
  if (count > Left()) return false;
  const Shared& shared = *shared_;
  auto* target = static_cast<uint8_t*>(out);
  while (count > 0) {
    if (position_ < shared.loadedStart || position_ - shared.loadedStart >= shared.loaded.size()) {
      if (!Load()) return false;
    }
    const auto atHand = static_cast<size_t>(position_ - shared.loadedStart);
    const size_t take = std::min(count, shared.loaded.size() - atHand);
    std::memcpy(target, shared.loaded.data() + atHand, take);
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
  BoundedReader sub(shared_, position_, position_ + size);
  position_ += size;
  return sub;
}

}  // namespace platform
