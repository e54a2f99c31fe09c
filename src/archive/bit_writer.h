#pragma once
// Most-significant-first bit output into a byte vector, as the -lh4-/-lh5-
// stream is written.
#include <cstdint>
#include <vector>

namespace archive {

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(&out) {}
  // Counts the bits without keeping them (to compare encodings).
  BitWriter() = default;
  // Appends the low count bits of value, most significant first (count <= 32).
  void Put(unsigned count, uint32_t value) {
    if (count > 16) {
      Put(count - 16, value >> 16);
      count = 16;
    }
    total_ += count;
    if (out_ == nullptr) return;
    bits_ = (bits_ << count) | (value & ((1u << count) - 1));
    count_ += count;
    while (count_ >= 8) {
      count_ -= 8;
      out_->push_back(static_cast<uint8_t>(bits_ >> count_));
    }
  }
  // Pads the last byte with zero bits.
  void Flush() {
    if (count_ > 0) Put(8 - count_, 0);
  }
  uint64_t BitsWritten() const { return total_; }

 private:
  std::vector<uint8_t>* out_ = nullptr;
  uint64_t total_ = 0;
  uint64_t bits_ = 0;
  unsigned count_ = 0;
};

}  // namespace archive
