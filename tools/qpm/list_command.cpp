// qpm list PACKAGE [--json]: the package's papers in order.
#include "commands.h"
#include "console.h"
#include "package_access.h"
#include "platform/text_conversion.h"

namespace qpm {

void DefineListCommand(CLI::App& command, int& exitCode) {
  auto packagePath = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  command.add_option("PACKAGE", *packagePath, "the package (.qpm)")->required();
  command.add_flag("--json", *json, "print JSON");
  command.callback([&exitCode, packagePath, json] {
    OpenedPackage opened = OpenPackage(platform::ArgumentToCp932(*packagePath));
    if (!opened.package) {
      exitCode = 1;
      return;
    }
    nlohmann::json papers = nlohmann::json::array();
    for (const auto& item : opened.package->Items()) {
      if (*json) {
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
    if (*json) PrintJson({{"papers", papers}});
    (void)opened.package->Close();  // it made no work folder: nothing to clean up
    exitCode = 0;
  });
}

}  // namespace qpm
