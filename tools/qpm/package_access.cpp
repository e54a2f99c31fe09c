#include "package_access.h"

#include "console.h"
#include "input_checks.h"
#include "platform/filesystem.h"

namespace qpm {
namespace {

// The first member that ends past the end of the file; the package file
// stands at the first byte of its data area, where ReadContents left it.
std::optional<PackageCut> FindCut(package::CPaperPackage& package) {
  platform::File* file = package.PackageFile();
  if (!file) return std::nullopt;
  const platform::Expected<uint64_t> dataStart = file->Position();
  const platform::Expected<uint64_t> length = file->Length();
  // A package that cannot be read this far fails its members' reads too.
  if (!dataStart || !length) return std::nullopt;
  for (const auto& item : package.Items()) {
    std::vector<const package::CPackageMember*> members = {&item->mainMember};
    for (const package::CPackageMember& member : item->attachedMembers) members.push_back(&member);
    if (item->extraFlag) members.push_back(&item->extraMember);
    for (const package::CPackageMember* member : members) {
      const uint64_t end = *dataStart + member->dataOffset + member->storedSize;
      if (end > *length) return PackageCut{member->name, item->productNumber, *length, end};
    }
  }
  return std::nullopt;
}

}  // namespace

OpenedPackage OpenPackage(const std::string& path, std::optional<CommandError>& error) {
  OpenedPackage opened;
  if ((error = CheckInputFile(path))) return opened;
  opened.package = std::make_unique<package::CPaperPackage>(path);
  if (opened.package->Open(package::CPaperPackage::kModeRead) != package::PackageResult::kDone) {
    error = CommandError{"unreadable", "cannot open the package " + platform::DisplayPath(path)};
    opened.package.reset();
    return opened;
  }
  if (opened.package->ReadContents(opened.entries) != package::PackageResult::kDone) {
    error = CommandError{"damaged",
                         "not a readable paper package (not one, cut short inside its records, or of a "
                         "newer version): " +
                             platform::DisplayPath(path)};
    (void)opened.package->Close();  // nothing was extracted: nothing to clean up
    opened.package.reset();
    opened.entries.clear();
    return opened;
  }
  opened.cut = FindCut(*opened.package);
  return opened;
}

CommandError CutError(const std::string& path, const PackageCut& cut) {
  return {"cut", platform::DisplayPath(path) + " is cut short: it has " + std::to_string(cut.length) +
                     " bytes, but member \"" + cut.member + "\" of " + cut.product + " ends at byte " +
                     std::to_string(cut.needed) + " (download it again)"};
}

}  // namespace qpm
