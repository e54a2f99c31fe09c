#pragma once
// A fixed-size zero-filled buffer of fresh pages from the system, so that a
// small archive only ever touches the first pages of its 1.4 MB buffers, and
// a buffer taken again for the next member costs no clearing.
#include <cstddef>
#include <cstdint>

#include "platform/zeroed_pages.h"

namespace archive {

class ZeroedBuffer {
 public:
  ZeroedBuffer() = default;
  ~ZeroedBuffer() { Release(); }
  ZeroedBuffer(const ZeroedBuffer&) = delete;
  ZeroedBuffer& operator=(const ZeroedBuffer&) = delete;

  // False when the memory cannot be had (the buffer is then empty).
  bool Allocate(size_t size) {
    Release();
    memory_ = static_cast<uint8_t*>(platform::AllocateZeroedPages(size));
    size_ = memory_ ? size : 0;
    return memory_ != nullptr;
  }
  void Release() {
    platform::FreeZeroedPages(memory_, size_);
    memory_ = nullptr;
    size_ = 0;
  }
  uint8_t* data() { return memory_; }
  const uint8_t* data() const { return memory_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  uint8_t* memory_ = nullptr;
  size_t size_ = 0;
};

}  // namespace archive
