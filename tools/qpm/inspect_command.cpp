// qpm inspect FILE [--json]: a readable dump of a package, a maker file, the
// index or a paper definition, recognised by its tag and content.
#include <cstdio>

#include "command_error.h"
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
  command.footer(
      "Exit status: 0 shown; 1 the file cannot be read, is none of these, or is a package cut short "
      "(what its records hold is still shown); 2 usage error.");
  command.callback([&exitCode, path, json] {
    std::optional<CommandError> error;
    std::optional<nlohmann::json> summary = SummariseFile(platform::ArgumentToCp932(*path), error);
    exitCode = error ? 1 : 0;
    if (!summary) {
      PrintFailure(*error, *json);
      return;
    }
    if (*json) {
      (*summary)["ok"] = !error;
      (*summary)["error"] = ErrorJson(error);
      PrintJson(*summary);
      return;
    }
    PrintTree(*summary, "");
    if (error) PrintError(error->message);
  });
}

}  // namespace qpm
