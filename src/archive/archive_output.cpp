#include "archive/archive_output.h"

#include <cstring>
#include <new>

namespace archive {

bool ArchiveOutput::Allocate() {
  return buffer_.Allocate(kHistory + kBufferSize);
}

void ArchiveOutput::Release() {
  Abort();
  buffer_.Release();
}

bool ArchiveOutput::Create(const std::string& path) {
  buffered_ = 0;
  writeFailed_ = false;
  memory_ = nullptr;
  held_ = nullptr;
  try {
    file_.Open(path, platform::OpenMode::kCreate, platform::ShareMode::kExclusive);
  } catch (const platform::FileError&) {
    return false;
  }
  return true;
}

bool ArchiveOutput::Create(platform::File& target) {
  Abort();
  writeFailed_ = false;
  try {
    // A file that is empty already is not cut: cutting costs the file system
    // a change even when nothing goes.
    if (target.Length() != 0) target.SetLength(0);
    target.Seek(0);
  } catch (const platform::FileError&) {
    return false;
  }
  held_ = &target;
  return true;
}

void ArchiveOutput::Create(std::vector<uint8_t>& target) {
  Abort();
  writeFailed_ = false;
  target.clear();
  memory_ = &target;
}

bool ArchiveOutput::WriteAll(const uint8_t* data, size_t count) {
  if (count == 0) return true;
  if (memory_ != nullptr) {
    try {
      memory_->insert(memory_->end(), data, data + count);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  try {
    Target().Write(data, count);
  } catch (const platform::FileError&) {
    return false;
  }
  return true;
}

uint8_t* ArchiveOutput::Reserve(size_t count) {
  if (buffered_ + count > kBufferSize) {
    if (!WriteAll(Buffered(), buffered_)) writeFailed_ = true;
    // The history moves to the front, right before the emptied buffer.
    std::memmove(buffer_.data(), Buffered() + buffered_ - kHistory, kHistory);
    buffered_ = 0;
  }
  return Buffered() + buffered_;
}

bool ArchiveOutput::Commit(size_t count) {
  buffered_ += count;
  return !writeFailed_;
}

bool ArchiveOutput::Flush() {
  const bool written = WriteAll(Buffered(), buffered_) && !writeFailed_;
  buffered_ = 0;
  return written;
}

bool ArchiveOutput::Close() {
  memory_ = nullptr;
  held_ = nullptr;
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
  memory_ = nullptr;
  held_ = nullptr;
  file_.Abort();
}

}  // namespace archive
