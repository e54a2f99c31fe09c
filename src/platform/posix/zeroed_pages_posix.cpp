#include <sys/mman.h>

#include "platform/zeroed_pages.h"

namespace platform {

void* AllocateZeroedPages(size_t size) {
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void FreeZeroedPages(void* block, size_t size) {
  if (block != nullptr) munmap(block, size);
}

}  // namespace platform
