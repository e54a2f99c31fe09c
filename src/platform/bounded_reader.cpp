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
  if (const Expected<uint64_t> length = shared.source->Length()) {
    end_ = std::max(begin, *length);
  } else {
    shared.lengthFailure = length.Error();
  }
  if (const std::optional<std::span<const uint8_t>> memory = shared.source->InMemory()) {
    shared.loaded = *memory;
  } else {
    shared.buffer.resize(std::max<size_t>(bufferSize, 16));
  }
}

Status BoundedReader::LengthStatus() const {
  if (shared_->lengthFailure) return *shared_->lengthFailure;
  return {};
}

FileError BoundedReader::PastTheEnd() const {
  if (shared_->lengthFailure) return *shared_->lengthFailure;
  return FileError(kErrorHandleEof, shared_->source->Path());
}

Status BoundedReader::SeekTo(uint64_t position) {
  if (position > end_) return PastTheEnd();
  position_ = position;
  return {};
}

Status BoundedReader::Load() {
  Shared& shared = *shared_;
  // Bytes in memory are all at hand already; a buffer is refilled.
  if (shared.buffer.empty()) return PastTheEnd();
  // Never past the window's end: a sub-reader's parent may end earlier
  // than the file, and bytes beyond it are not this reader's to load.
  const auto want = static_cast<size_t>(std::min<uint64_t>(shared.buffer.size(), end_ - position_));
  shared.loadedStart = position_;
  shared.loaded = {};  // nothing at hand should the read fail
  const Expected<size_t> got = shared.source->ReadAt(position_, shared.buffer.data(), want);
  if (!got) return got;
  shared.loaded = std::span<const uint8_t>(shared.buffer.data(), *got);
  if (*got == 0) return PastTheEnd();  // the file shrank under us
  return {};
}

Status BoundedReader::Bytes(void* out, size_t count) {
  if (count > Left()) return PastTheEnd();
  const Shared& shared = *shared_;
  auto* target = static_cast<uint8_t*>(out);
  while (count > 0) {
    if (position_ < shared.loadedStart || position_ - shared.loadedStart >= shared.loaded.size()) {
      if (Status loaded = Load(); !loaded) return loaded;
    }
    const auto atHand = static_cast<size_t>(position_ - shared.loadedStart);
    const size_t take = std::min(count, shared.loaded.size() - atHand);
    std::memcpy(target, shared.loaded.data() + atHand, take);
    target += take;
    count -= take;
    position_ += take;
  }
  return {};
}

Status BoundedReader::Skip(uint64_t count) {
  if (count > Left()) return PastTheEnd();
  position_ += count;
  return {};
}

Status BoundedReader::U16(uint16_t& out) {
  uint8_t bytes[2];
  if (Status read = Bytes(bytes, sizeof bytes); !read) return read;
  out = ReadU16LE(bytes);
  return {};
}

Status BoundedReader::U32(uint32_t& out) {
  uint8_t bytes[4];
  if (Status read = Bytes(bytes, sizeof bytes); !read) return read;
  out = ReadU32LE(bytes);
  return {};
}

Status BoundedReader::I32(int32_t& out) {
  uint8_t bytes[4];
  if (Status read = Bytes(bytes, sizeof bytes); !read) return read;
  out = ReadI32LE(bytes);
  return {};
}

Status BoundedReader::Count(int32_t& out, uint64_t minimumSize) {
  if (Status read = I32(out); !read) return read;
  if (out < 0 || static_cast<uint64_t>(out) > Left() / std::max<uint64_t>(minimumSize, 1))
    return FileError(kErrorInvalidData, shared_->source->Path());
  return {};
}

Status BoundedReader::FixedText(uint64_t length, std::string& out) {
  if (length > Left()) return PastTheEnd();
  std::string bytes(static_cast<size_t>(length), '\0');
  if (Status read = Bytes(bytes.data(), bytes.size()); !read) return read;
  bytes.resize(std::min(bytes.find('\0'), bytes.size()));
  out = std::move(bytes);
  return {};
}

Status BoundedReader::Text(std::string& out) {
  uint32_t length = 0;
  if (Status read = U32(length); !read) return read;
  return FixedText(length, out);
}

Expected<BoundedReader> BoundedReader::Sub(uint64_t size) {
  if (size > Left()) return PastTheEnd();
  BoundedReader sub(shared_, position_, position_ + size);
  position_ += size;
  return sub;
}

}  // namespace platform
