#include "archive/archive_input.h"

#include <algorithm>
#include <cstring>

namespace archive {

bool ArchiveInput::Allocate() {
  return buffer_.Allocate(kBufferSize);
}

void ArchiveInput::Release() {
  Close();
  buffer_.Release();
}

void ArchiveInput::Open(platform::ByteSource& source) {
  Close();
  Start(source);
}

void ArchiveInput::Start(platform::ByteSource& source) {
  source_ = &source;
  sourcePosition_ = 0;
  data_ = buffer_.data();
  position_ = filled_ = 0;
  atEnd_ = readFailed_ = false;
}

void ArchiveInput::Close() {
  source_ = nullptr;
  data_ = buffer_.data();
  position_ = filled_ = 0;
}

bool ArchiveInput::Refill() {
  position_ = filled_ = 0;
  if (atEnd_ || buffer_.empty() || source_ == nullptr) return false;
  if (const std::optional<std::span<const uint8_t>> memory = source_->InMemory()) {
    // Bytes in memory are handed over in place, all at once.
    data_ = memory->data();
    filled_ = memory->size();
    atEnd_ = true;
    return filled_ > 0;
  }
  const platform::Expected<size_t> read = source_->ReadAt(sourcePosition_, buffer_.data(), buffer_.size());
  readFailed_ = !read;
  filled_ = read.ValueOr(0);
  sourcePosition_ += filled_;
  if (filled_ == 0) atEnd_ = true;
  return filled_ > 0;
}

int ArchiveInput::ReadByte() {
  if (position_ == filled_ && !Refill()) return -1;
  return data_[position_++];
}

size_t ArchiveInput::ReadBlock(uint8_t* out, size_t count) {
  size_t copied = 0;
  while (copied < count) {
    if (position_ == filled_ && !Refill()) break;
    const size_t take = std::min(count - copied, filled_ - position_);
    std::memcpy(out + copied, data_ + position_, take);
    position_ += take;
    copied += take;
  }
  return copied;
}

bool ArchiveInput::Skip(uint64_t count) {
  while (count > 0) {
    if (position_ == filled_ && !Refill()) return false;
    const size_t take = static_cast<size_t>(std::min<uint64_t>(count, filled_ - position_));
    position_ += take;
    count -= take;
  }
  return true;
}

}  // namespace archive
