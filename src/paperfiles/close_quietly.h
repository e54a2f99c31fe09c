#pragma once
// Closing a maker file's own handles (the file, its temporary copy) on the
// way out: a close that reports an error has closed the handle all the same,
// and nothing was left to write through it.
#include <memory>

#include "platform/file.h"

namespace paperfiles {

inline void CloseQuietly(std::unique_ptr<platform::File>& file) {
  if (!file) return;
  try {
    file->Close();
  } catch (const platform::FileError&) {
    // Closed all the same.
  }
  file.reset();
}

}  // namespace paperfiles
