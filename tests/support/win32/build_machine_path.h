#pragma once
// Paths of the build machine (the built programs and libraries the suite
// starts or copies) as a program under Wine sees them: on Wine's Z: drive.
#include <string>

namespace testsupport {

// "/a/b" gives "Z:\a\b"; a path that is not absolute on Linux stays as it is.
inline std::string WindowsPath(std::string path) {
  if (path.empty() || path[0] != '/') return path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return "Z:" + path;
}

}  // namespace testsupport
