// qpm extract PACKAGE DIR [--quiet]: every member of every item expanded into DIR, one
// line per file, through the same member extraction as the update.
#include "commands.h"
#include "console.h"
#include "package_access.h"
#include "platform/filesystem.h"
#include "platform/text_conversion.h"
#include "text/sjis.h"

namespace qpm {

void DefineExtractCommand(CLI::App& command, int& exitCode) {
  auto packagePath = std::make_shared<std::string>();
  auto folder = std::make_shared<std::string>();
  auto quiet = std::make_shared<bool>(false);
  command.add_option("PACKAGE", *packagePath, "the package (.qpm)")->required();
  command.add_option("DIR", *folder, "the folder to expand into (created when missing)")->required();
  command.add_flag("-q,--quiet", *quiet, "no progress line on a terminal");
  command.callback([&exitCode, packagePath, folder, quiet] {
    exitCode = 1;
    OpenedPackage opened = OpenPackage(platform::ArgumentToCp932(*packagePath));
    if (!opened.package) return;
    std::string target = platform::ArgumentToCp932(*folder);
    if (!text::EndsWithBackslash(target, true)) target += '\\';
    (void)platform::CreateDirectory(target);  // one that cannot be made fails each member
    platform::File* file = opened.package->PackageFile();
    bool allExtracted = file != nullptr;
    ProgressLine line("extract", *quiet);
    const auto& items = opened.package->Items();
    for (size_t i = 0; file && i < items.size(); ++i) {
      const package::CPackageItem& item = *items[i];
      line.ShowPaper(i + 1, items.size(), item.productNumber);
      std::vector<const package::CPackageMember*> members = {&item.mainMember};
      for (const package::CPackageMember& member : item.attachedMembers) members.push_back(&member);
      if (item.extraFlag) members.push_back(&item.extraMember);
      for (const package::CPackageMember* member : members) {
        const package::MemberExtraction extracted = member->Extract(*file, target);
        const std::string& path = extracted.path;
        if (!extracted.Extracted()) {
          PrintError("cannot extract member \"" + member->name + "\" of " + item.productNumber);
          allExtracted = false;
        } else {
          PrintLine(platform::DisplayPath(path));
        }
      }
    }
    (void)opened.package->Close();  // it made no work folder: nothing to clean up
    exitCode = allExtracted ? 0 : 1;
  });
}

}  // namespace qpm
