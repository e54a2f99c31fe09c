#include "package_access.h"

#include "console.h"
#include "platform/filesystem.h"

namespace qpm {

OpenedPackage OpenPackage(const std::string& path) {
  OpenedPackage opened;
  opened.package = std::make_unique<package::CPaperPackage>(path);
  if (opened.package->Open(package::CPaperPackage::kModeRead) != package::PackageResult::kDone) {
    PrintError("cannot open the package " + platform::DisplayPath(path));
    opened.package.reset();
    return opened;
  }
  if (opened.package->ReadContents(opened.entries) != package::PackageResult::kDone) {
    PrintError("not a readable paper package: " + platform::DisplayPath(path));
    (void)opened.package->Close();  // nothing was extracted: nothing to clean up
    opened.package.reset();
    opened.entries.clear();
  }
  return opened;
}

}  // namespace qpm
