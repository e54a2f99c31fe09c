#pragma once
// SHA-256 (FIPS 180-4), from the system's own implementation: nettle on
// Linux, CNG (bcrypt) on Windows. An object hashes one stream of bytes;
// nothing here allocates through operator new, so a hash may run on a thread
// of its own (file_hasher.h).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

using Sha256Digest = std::array<uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(const void* data, size_t size);
  // The digest of everything given since construction or the last Finish;
  // the object then starts afresh.
  Sha256Digest Finish();

 private:
  // The backend's state, in place (nettle's context, or CNG's handle).
  alignas(16) unsigned char state_[128];
};

// The digest of bytes in memory.
Sha256Digest Sha256Of(const void* data, size_t size);
// 64 lowercase hexadecimal digits.
std::string ToHex(const Sha256Digest& digest);

}  // namespace platform
