#include "archive/archive_output.h"

#include <cstring>

namespace archive {

bool ArchiveOutput::Allocate() {
  return buffer_.Allocate(kHistory + kBufferSize);
}

void ArchiveOutput::Release() {
  Abort();
  buffer_.Release();
}

bool ArchiveOutput::Begin(ArchiveSink& sink) {
  buffered_ = 0;
  writeFailed_ = false;
  sink_ = &sink;
  return sink.BeginEntry();
}

bool ArchiveOutput::WriteAll(const uint8_t* data, size_t count) {
  if (count == 0) return true;
  return sink_ != nullptr && sink_->Write(data, count);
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
  ArchiveSink* sink = sink_;
  sink_ = nullptr;
  return sink == nullptr || sink->EndEntry();
}

void ArchiveOutput::Abort() {
  buffered_ = 0;
  if (sink_ != nullptr) sink_->Abort();
  sink_ = nullptr;
}

}  // namespace archive
