// qpm extract PACKAGE DIR [--quiet]: every member of every item expanded into DIR, one
// line per file, through the same member extraction as the update.
#include "command_error.h"
#include "commands.h"
#include "console.h"
#include "member_failure.h"
#include "package_access.h"
#include "platform/filesystem.h"
#include "platform/system_error_text.h"
#include "platform/text_conversion.h"
#include "platform/win_constants.h"
#include "text/sjis.h"

namespace qpm {
namespace {

// Makes the folder and every missing folder above it; the error when one
// cannot be made (or a file stands in the way).
std::optional<CommandError> MakeFolders(const std::string& folder) {
  for (size_t i = 0; i <= folder.size(); ++i) {
    if (i < folder.size() && text::IsLeadByte(static_cast<unsigned char>(folder[i]))) {
      ++i;  // a trail byte may be "\" without being a separator
      continue;
    }
    if (i < folder.size() && folder[i] != '\\' && folder[i] != '/') continue;
    const std::string level = folder.substr(0, i);
    if (level.empty() || level.back() == ':') continue;  // the root, a drive
    const std::optional<uint32_t> attributes = platform::GetFileAttributes(level);
    if (attributes && (*attributes & platform::kAttrDirectory)) continue;
    if (attributes) return CommandError{"not_a_folder", platform::DisplayPath(level) + " is a file, not a folder"};
    if (const platform::Status made = platform::CreateDirectory(level); !made)
      return CommandError{
          "unwritable", "cannot make " + platform::DisplayPath(level) + ": " + platform::SystemErrorText(made.Code())};
  }
  return std::nullopt;
}

void RunExtract(const std::string& packagePath, std::string target, bool quiet, int& exitCode) {
  exitCode = 1;
  std::optional<CommandError> error;
  OpenedPackage opened = OpenPackage(packagePath, error);
  if (!error) error = MakeFolders(target);
  if (error) {
    if (opened.package) (void)opened.package->Close();
    PrintError(error->message);
    return;
  }
  if (!text::EndsWithBackslash(target, true)) target += '\\';
  platform::File* file = opened.package->PackageFile();
  bool allExtracted = file != nullptr;
  ProgressLine line("extract", quiet);
  const auto& items = opened.package->Items();
  for (size_t i = 0; file && i < items.size(); ++i) {
    const package::CPackageItem& item = *items[i];
    line.ShowPaper(i + 1, items.size(), item.productNumber);
    std::vector<const package::CPackageMember*> members = {&item.mainMember};
    for (const package::CPackageMember& member : item.attachedMembers) members.push_back(&member);
    if (item.extraFlag) members.push_back(&item.extraMember);
    for (const package::CPackageMember* member : members) {
      const package::MemberExtraction extracted = member->Extract(*file, target);
      if (!extracted.Extracted()) {
        PrintError("cannot extract member \"" + member->name + "\" of " + item.productNumber + ": " +
                   FailureOf(extracted).message);
        allExtracted = false;
      } else {
        PrintLine(platform::DisplayPath(extracted.path));
      }
    }
  }
  (void)opened.package->Close();  // it made no work folder: nothing to clean up
  exitCode = allExtracted ? 0 : 1;
}

}  // namespace

void DefineExtractCommand(CLI::App& command, int& exitCode) {
  auto packagePath = std::make_shared<std::string>();
  auto folder = std::make_shared<std::string>();
  auto quiet = std::make_shared<bool>(false);
  command.add_option("PACKAGE", *packagePath, "the package (.qpm)")->required();
  command.add_option("DIR", *folder, "the folder to expand into (created, with any missing folder above it)")
      ->required();
  command.add_flag("-q,--quiet", *quiet, "no progress line on a terminal");
  command.footer(
      "Exit status: 0 every member extracted; 1 the package cannot be read, DIR cannot be made, or a "
      "member was not extracted (stderr names it and says why); 2 usage error.");
  command.callback([&exitCode, packagePath, folder, quiet] {
    RunExtract(platform::ArgumentToCp932(*packagePath), platform::ArgumentToCp932(*folder), *quiet, exitCode);
  });
}

}  // namespace qpm
