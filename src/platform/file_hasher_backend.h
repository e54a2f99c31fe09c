#pragma once
// What FileHasher needs of each backend: a path as the backend opens it
// (made on the caller's thread), and a whole-file read and hash that takes
// no lock, allocates nothing and consults no fault injector, for the
// hashing thread.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_hasher.h"
#include "platform/win_constants.h"

namespace platform {

std::string HashJobPath(const std::string& path);
SystemError HashNativeFile(const std::string& native, uint8_t* buffer, size_t size, FileDigest& out) noexcept;

}  // namespace platform
