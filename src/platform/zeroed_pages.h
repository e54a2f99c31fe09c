#pragma once
// Large zero-filled blocks straight from the system (mmap, VirtualAlloc):
// fresh pages are zero without being written, and a block given back goes
// back to the system. The C heap would hand a block freed a moment ago out
// again and have to clear all of it first.
#include <cstddef>

namespace platform {

// nullptr when the memory cannot be had.
void* AllocateZeroedPages(size_t size);
void FreeZeroedPages(void* block, size_t size);

}  // namespace platform
