// The file object's lifetime, the same in both backends: the handle moves
// with the object and is closed quietly when the object goes.
#include <utility>

#include "platform/file.h"

namespace platform {

File::~File() { Abort(); }

File::File(File&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
  other.handle_ = kNoHandle;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Abort();
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    other.handle_ = kNoHandle;
  }
  return *this;
}

}  // namespace platform
