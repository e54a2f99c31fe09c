#pragma once
// Opening a package for qpm's commands: why it cannot be used when it cannot,
// and whether it is cut short (its records read whole, but the bytes of some
// member run past the end of the file, as in a download that stopped).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "command_error.h"
#include "package/paper_package.h"

namespace qpm {

// The first member whose bytes run past the end of the package.
struct PackageCut {
  std::string member;
  std::string product;
  uint64_t length = 0;  // the package's bytes
  uint64_t needed = 0;  // where that member's bytes end
};

struct OpenedPackage {
  std::unique_ptr<package::CPaperPackage> package;
  package::PaperList entries;
  std::optional<PackageCut> cut;
};

// A package whose records could be read (package is then set), or why not
// (codes: those of CheckInputFile, and damaged for a file whose records
// cannot be read: not a package, cut inside its records, or of a newer
// version, whose message the reader has shown).
OpenedPackage OpenPackage(const std::string& path, std::optional<CommandError>& error);

// The cut, as an error (code cut).
CommandError CutError(const std::string& path, const PackageCut& cut);

}  // namespace qpm
