// SHA-256 on Windows: the system's CNG provider (bcrypt.dll), opened once per
// process. The hash object's memory is CNG's own (no buffer given).
#include "platform/win32/windows_api.h"

#include <bcrypt.h>

#include <cstring>
#include <cstdlib>

#include "platform/sha256.h"

namespace platform {
namespace {

BCRYPT_ALG_HANDLE Provider() {
  // Opened on first use and kept: the provider is the process's for its life.
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE handle = nullptr;
    if (::BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0) std::abort();
    return handle;
  }();
  return provider;
}

BCRYPT_HASH_HANDLE& Handle(unsigned char* state) { return *reinterpret_cast<BCRYPT_HASH_HANDLE*>(state); }

// A hash that cannot be made or fed means the system lacks SHA-256, which
// every Windows since Vista has: nothing sensible goes on without it.
void Start(unsigned char* state) {
  if (::BCryptCreateHash(Provider(), &Handle(state), nullptr, 0, nullptr, 0, 0) < 0) std::abort();
}

}  // namespace

Sha256::Sha256() {
  std::memset(state_, 0, sizeof state_);
  Start(state_);
}

Sha256::~Sha256() { ::BCryptDestroyHash(Handle(state_)); }

void Sha256::Update(const void* data, size_t size) {
  auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
  while (size > 0) {
    const ULONG part = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
    if (::BCryptHashData(Handle(state_), bytes, part, 0) < 0) std::abort();
    bytes += part;
    size -= part;
  }
}

Sha256Digest Sha256::Finish() {
  Sha256Digest digest;
  if (::BCryptFinishHash(Handle(state_), digest.data(), static_cast<ULONG>(digest.size()), 0) < 0) std::abort();
  ::BCryptDestroyHash(Handle(state_));
  Start(state_);
  return digest;
}

}  // namespace platform
