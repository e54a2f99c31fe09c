#include "platform/win32/windows_api.h"

#include "platform/zeroed_pages.h"

namespace platform {

void* AllocateZeroedPages(size_t size) {
  return ::VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void FreeZeroedPages(void* block, size_t) {
  if (block != nullptr) ::VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace platform
