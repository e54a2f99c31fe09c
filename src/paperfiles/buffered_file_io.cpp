#include "paperfiles/buffered_file_io.h"

#include <algorithm>
#include <cstring>

#include "platform/win_constants.h"

namespace paperfiles {

BufferedReader::BufferedReader(platform::File& file, uint64_t position, size_t bufferSize)
    : file_(file), buffer_(bufferSize), position_(position) {}

void BufferedReader::ReadExact(void* out, size_t count) {
  auto* target = static_cast<char*>(out);
  while (count > 0) {
    if (position_ < bufferStart_ || position_ >= bufferStart_ + bufferLength_) {
      file_.Seek(position_);
      bufferStart_ = position_;
      bufferLength_ = file_.Read(buffer_.data(), buffer_.size());
      if (bufferLength_ == 0) throw platform::FileError(platform::kErrorHandleEof, file_.Path());
    }
    const auto inBuffer = static_cast<size_t>(position_ - bufferStart_);
    const size_t take = std::min(count, bufferLength_ - inBuffer);
    std::memcpy(target, buffer_.data() + inBuffer, take);
    target += take;
    count -= take;
    position_ += take;
  }
}

BufferedWriter::BufferedWriter(platform::File& file, uint64_t position, size_t bufferSize)
    : file_(file), capacity_(bufferSize), flushedTo_(position) {
  buffer_.reserve(capacity_);
}

void BufferedWriter::Write(const void* data, size_t count) {
  const auto* source = static_cast<const char*>(data);
  while (count > 0) {
    if (buffer_.size() == capacity_) Flush();
    const size_t take = std::min(count, capacity_ - buffer_.size());
    buffer_.insert(buffer_.end(), source, source + take);
    source += take;
    count -= take;
  }
}

void BufferedWriter::Flush() {
  if (buffer_.empty()) return;
  file_.Seek(flushedTo_);
  file_.Write(buffer_.data(), buffer_.size());
  flushedTo_ += buffer_.size();
  buffer_.clear();
}

void CopyFileRange(platform::File& from, uint64_t fromPosition, platform::File& to, uint64_t toPosition,
                   uint64_t count) {
  if (count == 0) return;
  BufferedReader reader(from, fromPosition);
  BufferedWriter writer(to, toPosition);
  std::vector<char> chunk(64 * 1024);
  while (count > 0) {
    const auto take = static_cast<size_t>(std::min<uint64_t>(count, chunk.size()));
    reader.ReadExact(chunk.data(), take);
    writer.Write(chunk.data(), take);
    count -= take;
  }
  writer.Flush();
}

}  // namespace paperfiles
