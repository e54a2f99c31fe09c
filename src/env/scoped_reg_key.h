#pragma once
// An open registry key that is closed when the scope ends.
#include "platform/registry.h"

namespace env {

class ScopedRegKey {
 public:
  ScopedRegKey() = default;
  ~ScopedRegKey() {
    // A key that will not close is a handle lost till the process ends; a
    // destructor has no one to tell, and nothing written depends on it.
    if (open_) (void)platform::Registry().CloseKey(key_);
  }
  ScopedRegKey(const ScopedRegKey&) = delete;
  ScopedRegKey& operator=(const ScopedRegKey&) = delete;

  // RegOpenKeyEx / RegCreateKeyEx; true on success.
  bool Open(platform::RegKey root, const std::string& subkey, platform::RegAccess access) {
    open_ = platform::Registry().OpenKey(root, subkey, access, key_) == 0;
    return open_;
  }
  bool Create(platform::RegKey root, const std::string& subkey) {
    open_ = platform::Registry().CreateKey(root, subkey, key_) == 0;
    return open_;
  }
  platform::RegKey Get() const { return key_; }

 private:
  platform::RegKey key_ = 0;
  bool open_ = false;
};

}  // namespace env
