#pragma once
// Points the platform's temporary folder at a test's own folder for as long as
// the guard lives; the platform's own folder comes back when it goes, also when
// a test stops half-way.
#include <string>

#include "platform/filesystem.h"

namespace testsupport {

class ScopedTempPath {
 public:
  explicit ScopedTempPath(const std::string& folder) { Point(folder); }
  ~ScopedTempPath() { platform::SetTempPathForTesting(""); }
  ScopedTempPath(const ScopedTempPath&) = delete;
  ScopedTempPath& operator=(const ScopedTempPath&) = delete;

  // Points the temporary folder elsewhere, still until the guard goes.
  void Point(const std::string& folder) { platform::SetTempPathForTesting(folder); }
};

}  // namespace testsupport
