#pragma once
// A fixed-size zero-filled heap buffer. Large blocks come from calloc, which
// hands out fresh zero pages without writing them, so a small archive only
// ever touches the first pages of its 1.4 MB buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace archive {

class ZeroedBuffer {
 public:
  // False when the memory cannot be had (the buffer is then empty).
  bool Allocate(size_t size) {
    memory_.reset(static_cast<uint8_t*>(std::calloc(size, 1)));
    size_ = memory_ ? size : 0;
    return memory_ != nullptr;
  }
  void Release() {
    memory_.reset();
    size_ = 0;
  }
  uint8_t* data() { return memory_.get(); }
  const uint8_t* data() const { return memory_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, Free> memory_;
  size_t size_ = 0;
};

}  // namespace archive
