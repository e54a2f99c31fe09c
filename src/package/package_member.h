#pragma once
// One stored file of a package: its name, and where its compressed bytes lie
// in the package's data area; its extraction, with a progress callback.
#include <cstdint>
#include <string>

#include "archive/expansion_progress.h"
#include "package/package_result.h"
#include "platform/bounded_reader.h"
#include "platform/file.h"

namespace package {

class CPackageMember {
 public:
  std::string name;  // a plain file name; empty when none was stored
  uint32_t storedSize = 0;
  uint32_t dataOffset = 0;  // counted from the first byte of the data area

  // Reads one member entry at the reader's position. False when the package
  // ends inside the entry (nothing is allocated beyond what the file holds).
  bool Read(platform::BoundedReader& reader);

  // Expands the member into workFolder + name, through the program's one
  // archive expansion (archive/extraction_driver.h), which tells progress
  // after every block; a failed expansion's message is shown. The package
  // file must stand at the first byte of the data area; it is left where it
  // was found.
  MemberExtraction Extract(platform::File& package, const std::string& workFolder,
                           const archive::ExpansionProgress& progress = {}) const;

 private:
  // Extract once the member is known to lie in the data area, which starts
  // at dataStart.
  MemberExtraction ExtractAt(platform::File& package, uint64_t dataStart, const std::string& workFolder,
                             const archive::ExpansionProgress& progress) const;
};

}  // namespace package
