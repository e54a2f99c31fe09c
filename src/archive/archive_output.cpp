#include "archive/archive_output.h"

#include <cstring>

namespace archive {

bool ArchiveOutput::Allocate() {
  return buffer_.Allocate(kBufferSize);
}

void ArchiveOutput::Release() {
  Abort();
  buffer_.Release();
}

bool ArchiveOutput::Create(const std::string& path) {
  buffered_ = 0;
  try {
    file_.Open(path, platform::OpenMode::kCreate, platform::ShareMode::kExclusive);
  } catch (const platform::FileError&) {
    return false;
  }
  return true;
}

bool ArchiveOutput::WriteAll(const uint8_t* data, size_t count) {
  if (count == 0) return true;
  try {
    file_.Write(data, count);
  } catch (const platform::FileError&) {
    return false;
  }
  return true;
}

bool ArchiveOutput::Append(const uint8_t* data, size_t count) {
  if (buffered_ + count > buffer_.size()) {
    const bool written = WriteAll(buffer_.data(), buffered_) && WriteAll(data, count);
    buffered_ = 0;
    return written;
  }
  std::memcpy(buffer_.data() + buffered_, data, count);
  buffered_ += count;
  return true;
}

bool ArchiveOutput::Flush() {
  const bool written = WriteAll(buffer_.data(), buffered_);
  buffered_ = 0;
  return written;
}

bool ArchiveOutput::Close() {
  if (!file_.IsOpen()) return true;
  try {
    file_.Close();
  } catch (const platform::FileError&) {
    return false;
  }
  return true;
}

void ArchiveOutput::Abort() {
  buffered_ = 0;
  file_.Abort();
}

}  // namespace archive
