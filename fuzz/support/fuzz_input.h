#pragma once
// Puts a fuzz input into the file that the code under test opens: only for
// a target that must go the whole way through the file system (the others
// read their input in memory).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file.h"

namespace fuzzsupport {

inline void WriteFuzzInput(const std::string& path, const uint8_t* data, size_t size) {
  platform::File file;
  file.Open(path, platform::OpenMode::kCreate);
  if (size > 0) file.Write(data, size);
  file.Close();
}

}  // namespace fuzzsupport
