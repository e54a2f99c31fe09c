#include "platform/byte_writer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/little_endian.h"

namespace platform {

ByteWriter::ByteWriter(File& file, uint64_t position, size_t bufferSize)
    : file_(&file), capacity_(std::max<size_t>(bufferSize, 16)), bufferStart_(position) {
  bytes_.reserve(capacity_);
}

void ByteWriter::Raw(const void* data, size_t count) {
  const auto* source = static_cast<const uint8_t*>(data);
  if (!file_) {
    bytes_.insert(bytes_.end(), source, source + count);
    return;
  }
  while (count > 0) {
    if (bytes_.size() == capacity_) (void)Flush();  // a failure is kept for the last Flush
    const size_t take = std::min(count, capacity_ - bytes_.size());
    bytes_.insert(bytes_.end(), source, source + take);
    source += take;
    count -= take;
  }
}

void ByteWriter::U16(uint16_t value) {
  uint8_t field[2];
  WriteU16LE(field, value);
  Raw(field, sizeof field);
}

void ByteWriter::U32(uint32_t value) {
  uint8_t field[4];
  WriteU32LE(field, value);
  Raw(field, sizeof field);
}

void ByteWriter::I32(int32_t value) { U32(static_cast<uint32_t>(value)); }

void ByteWriter::Text(std::string_view value) {
  U32(static_cast<uint32_t>(value.size() + 1));
  ZeroTerminated(value);
}

void ByteWriter::ZeroTerminated(std::string_view value) {
  Raw(value.data(), value.size());
  const uint8_t zero = 0;
  Raw(&zero, 1);
}

uint64_t ByteWriter::BeginRecord() {
  U32(0);
  return Position();
}

void ByteWriter::EndRecord(uint64_t contentStart) {
  PutU32At(contentStart - 4, static_cast<uint32_t>(Position() - contentStart));
}

void ByteWriter::PutU32At(uint64_t position, uint32_t value) {
  assert(position + 4 <= Position());
  uint8_t field[4];
  WriteU32LE(field, value);
  if (position >= bufferStart_) {
    std::memcpy(bytes_.data() + (position - bufferStart_), field, sizeof field);
    return;
  }
  // Already sent on (only a writer with a file sends bytes on): the field is
  // overwritten in the file.
  if (!Flush()) return;
  failure_ = file_->Seek(position);
  if (failure_) failure_ = file_->Write(field, sizeof field);
}

Status ByteWriter::Flush() {
  if (!file_) return {};
  // Nothing more goes to a file once a write to it failed.
  if (failure_ && !bytes_.empty()) {
    failure_ = file_->Seek(bufferStart_);
    if (failure_) failure_ = file_->Write(bytes_.data(), bytes_.size());
  }
  bufferStart_ += bytes_.size();
  bytes_.clear();
  return failure_;
}

}  // namespace platform
