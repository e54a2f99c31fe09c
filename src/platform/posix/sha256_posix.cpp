// SHA-256 on Linux: nettle's, which picks the processor's SHA instructions
// where there are any.
#include <nettle/sha2.h>

#include <new>

#include "platform/sha256.h"

namespace platform {
namespace {

static_assert(sizeof(sha256_ctx) <= 128, "nettle's context fits the state");

sha256_ctx* Context(unsigned char* state) { return std::launder(reinterpret_cast<sha256_ctx*>(state)); }

}  // namespace

Sha256::Sha256() { sha256_init(new (state_) sha256_ctx); }

Sha256::~Sha256() = default;

void Sha256::Update(const void* data, size_t size) {
  sha256_update(Context(state_), size, static_cast<const uint8_t*>(data));
}

Sha256Digest Sha256::Finish() {
  Sha256Digest digest;
  sha256_digest(Context(state_), digest.size(), digest.data());  // also starts afresh
  return digest;
}

}  // namespace platform
