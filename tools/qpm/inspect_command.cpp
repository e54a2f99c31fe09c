// qpm inspect FILE [--json]: a readable dump of a package, a maker file, the
// index or a paper definition, recognised by its tag and content.
#include <cstdio>

#include "commands.h"
#include "console.h"
#include "file_summary.h"
#include "platform/text_conversion.h"

namespace qpm {
namespace {

// The JSON tree as indented "key: value" lines.
void PrintTree(const nlohmann::json& node, const std::string& indent) {
  for (auto it = node.begin(); it != node.end(); ++it) {
    const std::string key = node.is_object() ? it.key() : "-";
    const nlohmann::json& value = it.value();
    if (value.is_structured()) {
      if (value.empty()) {
        PrintLine(platform::Utf8ToCp932(indent + key + ": " + (value.is_array() ? "[]" : "{}")));
      } else {
        PrintLine(platform::Utf8ToCp932(indent + key + ":"));
        PrintTree(value, indent + "  ");
      }
    } else {
      const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
      PrintLine(platform::Utf8ToCp932(indent + key + ": " + text));
    }
  }
}

}  // namespace

void DefineInspectCommand(CLI::App& command, int& exitCode) {
  auto path = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  command.add_option("FILE", *path, "a .qpm, .qpl (maker file or QMPLHEAD.QPL) or .qps file")->required();
  command.add_flag("--json", *json, "print JSON");
  command.callback([&exitCode, path, json] {
    std::string error;
    const std::optional<nlohmann::json> summary = SummariseFile(platform::ArgumentToCp932(*path), error);
    if (!summary) {
      PrintError(error);
      exitCode = 1;
      return;
    }
    if (*json)
      PrintJson(*summary);
    else
      PrintTree(*summary, "");
    exitCode = 0;
  });
}

}  // namespace qpm
