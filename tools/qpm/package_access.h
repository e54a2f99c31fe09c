#pragma once
// Opening a package for qpm's commands, with the reason on stderr when it
// cannot be read.
#include <memory>
#include <string>

#include "package/paper_package.h"

namespace qpm {

struct OpenedPackage {
  std::unique_ptr<package::CPaperPackage> package;
  package::PaperList entries;
};

// nullptr-package result when the package cannot be opened or read (the
// reason, or the version message, is already on stderr).
OpenedPackage OpenPackage(const std::string& path);

}  // namespace qpm
