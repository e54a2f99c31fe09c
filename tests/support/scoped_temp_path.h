#pragma once
// Points the platform's temporary folder at a test's own folder for as long as
// the guard lives; the platform's own folder comes back when it goes, also when
// a test stops half-way.
#include <string>

#include "platform/process_slots.h"
#include "text/sjis.h"

namespace testsupport {

class ScopedTempPath {
 public:
  explicit ScopedTempPath(const std::string& folder) { Point(folder); }
  ~ScopedTempPath() { platform::CurrentProcessSlots().tempFolder.clear(); }
  ScopedTempPath(const ScopedTempPath&) = delete;
  ScopedTempPath& operator=(const ScopedTempPath&) = delete;

  // Points the temporary folder elsewhere, still until the guard goes (the
  // slot holds the folder with a backslash at its end).
  void Point(const std::string& folder) {
    std::string& chosen = platform::CurrentProcessSlots().tempFolder;
    chosen = folder;
    if (!chosen.empty() && !text::EndsWithBackslash(chosen)) chosen += '\\';
  }
};

}  // namespace testsupport
