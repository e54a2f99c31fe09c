#pragma once
// Where the backends consult the fault injector. Only a build with fault
// injection (the test builds) holds the injector; in any other build these
// do nothing and the injector is not linked in, so that no shipped program
// can be made to fail or end by it.
#include <cstdint>
#include <string>

#include "platform/fault_injection_option.h"  // made by the build
#include "platform/fault_injector.h"

namespace platform {

// The error an armed fault makes this operation fail with, or 0 to go on.
inline uint32_t InjectedFault(FileOp op, const std::string& path) {
  if constexpr (kFaultInjectionBuilt) {
    return FaultInjector::Check(op, path);
  } else {
    return 0;
  }
}

// Called before every operation that changes the disk.
inline void ChangePoint(const std::string& path) {
  if constexpr (kFaultInjectionBuilt) FaultInjector::ChangePoint(path);
}

// Called after a file's bytes, or a folder's names, reached stable storage.
inline void FileFlushed(intptr_t handle) {
  if constexpr (kFaultInjectionBuilt) FaultInjector::FileFlushed(handle);
}
inline void FolderFlushed(const std::string& nativeFolder) {
  if constexpr (kFaultInjectionBuilt) FaultInjector::FolderFlushed(nativeFolder);
}

}  // namespace platform
