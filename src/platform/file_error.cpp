#include "platform/file.h"

#include <string>

namespace platform {

FileError::FileError(uint32_t code, const std::string& path)
    : std::runtime_error("file error " + std::to_string(code) + " on " + path), code_(code), path_(path) {}

}  // namespace platform
