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

bool ArchiveInput::Open(const std::string& path) {
  position_ = filled_ = 0;
  atEnd_ = readFailed_ = false;
  try {
    file_.Open(path, platform::OpenMode::kRead, platform::ShareMode::kDenyWrite);
  } catch (const platform::FileError&) {
    return false;
  }
  return true;
}

void ArchiveInput::Close() { file_.Abort(); }

bool ArchiveInput::Refill() {
  position_ = filled_ = 0;
  if (atEnd_ || buffer_.empty()) return false;
  try {
    filled_ = file_.Read(buffer_.data(), buffer_.size());
  } catch (const platform::FileError&) {
    readFailed_ = true;
    filled_ = 0;
  }
  if (filled_ == 0) atEnd_ = true;
  return filled_ > 0;
}

int ArchiveInput::ReadByte() {
  if (position_ == filled_ && !Refill()) return -1;
  return buffer_.data()[position_++];
}

size_t ArchiveInput::ReadBlock(uint8_t* out, size_t count) {
  size_t copied = 0;
  while (copied < count) {
    if (position_ == filled_ && !Refill()) break;
    const size_t take = std::min(count - copied, filled_ - position_);
    std::memcpy(out + copied, buffer_.data() + position_, take);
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
