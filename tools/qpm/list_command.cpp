// qpm list PACKAGE [--json]: the package's papers in order.
#include "command_error.h"
#include "commands.h"
#include "console.h"
#include "package_access.h"
#include "platform/text_conversion.h"

namespace qpm {
namespace {

void RunList(const std::string& packagePath, bool json, int& exitCode) {
  exitCode = 1;
  std::optional<CommandError> error;
  OpenedPackage opened = OpenPackage(packagePath, error);
  if (error) {
    PrintFailure(*error, json);
    return;
  }
  nlohmann::json papers = nlohmann::json::array();
  for (const auto& item : opened.package->Items()) {
    if (json) {
      nlohmann::json attached = nlohmann::json::array();
      for (const package::CPackageMember& member : item->attachedMembers) attached.push_back(JsonText(member.name));
      papers.push_back({{"product", JsonText(item->productNumber)},
                        {"target", JsonText(item->targetFileName)},
                        {"member", JsonText(item->mainMember.name)},
                        {"attached", attached},
                        {"extra", item->extraFlag ? JsonText(item->extraMember.name) : nlohmann::json()}});
    } else {
      std::string line = item->productNumber + "\t" + item->mainMember.name;
      if (!item->targetFileName.empty()) line += "\t-> " + item->targetFileName;
      PrintLine(line);
    }
  }
  (void)opened.package->Close();  // it made no work folder: nothing to clean up
  // A cut package still lists what its records hold; the cut is the error.
  if (opened.cut) error = CutError(packagePath, *opened.cut);
  if (json) {
    PrintJson({{"ok", !error}, {"error", ErrorJson(error)}, {"papers", papers}});
  } else if (error) {
    PrintError(error->message);
  }
  exitCode = error ? 1 : 0;
}

}  // namespace

void DefineListCommand(CLI::App& command, int& exitCode) {
  auto packagePath = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  command.add_option("PACKAGE", *packagePath, "the package (.qpm)")->required();
  command.add_flag("--json", *json, "print JSON");
  command.footer(
      "Exit status: 0 listed; 1 the package cannot be read, or is cut short (what its records hold is "
      "still listed); 2 usage error.");
  command.callback(
      [&exitCode, packagePath, json] { RunList(platform::ArgumentToCp932(*packagePath), *json, exitCode); });
}

}  // namespace qpm
