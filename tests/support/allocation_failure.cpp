#include "support/allocation_failure.h"

#include <cstdlib>
#include <new>

// The replacement allocation functions take their memory from malloc, so
// AddressSanitizer (which intercepts malloc and free) still watches every
// block. Each form that allocates through them is replaced together with the
// forms that free what it gave, so that no block is freed by another family.

namespace testsupport {
namespace {

int allocationsToFailure = 0;  // counts down to the failing allocation; 0: not armed
bool allocationFailed = false;

void* Allocate(std::size_t size) {
  if (allocationsToFailure > 0 && --allocationsToFailure == 0) {
    allocationFailed = true;
    throw std::bad_alloc();
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

ScopedAllocationFailure::ScopedAllocationFailure(int n) : armedWith_(n) {
  allocationFailed = false;
  allocationsToFailure = n;
}

ScopedAllocationFailure::~ScopedAllocationFailure() { allocationsToFailure = 0; }

bool ScopedAllocationFailure::Failed() const { return allocationFailed; }

int ScopedAllocationFailure::Made() const { return allocationFailed ? armedWith_ : armedWith_ - allocationsToFailure; }

}  // namespace testsupport

void* operator new(std::size_t size) { return testsupport::Allocate(size); }
void* operator new[](std::size_t size) { return testsupport::Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return testsupport::AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return testsupport::AllocateOrNull(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
