// qpm pack PACKAGE DEFINITION... [--product DEF=PRODUCT]... [--target DEF=FILE]... [--quiet]
// A package whose items carry each definition as the main member and the
// attachment and preview files its body names (taken from the definition's
// folder) as attached members, all compressed with -lh5-.
#include <algorithm>
#include <map>

#include "command_error.h"
#include "commands.h"
#include "input_checks.h"
#include "console.h"
#include "package/compressed_member.h"
#include "paperfiles/paper_body.h"
#include "paperfiles/paper_definition.h"
#include "platform/filesystem.h"
#include "platform/text_conversion.h"
#include "text/sjis.h"
#include "whole_file.h"

namespace qpm {
namespace {

struct SplitPath {
  std::string folder;  // with its trailing separator, or empty
  std::string name;
};

SplitPath Split(const std::string& path) {
  size_t cut = text::FindLastBackslash(path);
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && (cut == std::string::npos || slash > cut)) cut = slash;
  if (cut == std::string::npos) return {"", path};
  return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

// "DEF=VALUE" options (the parser has made sure of the "="), keyed by the
// definition as given or by its file name. False, with the reason on stderr,
// for one whose DEF names none of the definitions: a typo must not go
// unnoticed.
bool ParseAssignments(const char* option, const std::vector<std::string>& values,
                      const std::vector<std::string>& definitions, std::map<std::string, std::string>& out) {
  for (const std::string& value : values) {
    const size_t equals = value.find('=');
    const std::string key = platform::ArgumentToCp932(value.substr(0, equals));
    const bool names = std::any_of(definitions.begin(), definitions.end(), [&key](const std::string& argument) {
      const std::string path = platform::ArgumentToCp932(argument);
      return path == key || Split(path).name == key;
    });
    if (!names) {
      PrintError(std::string(option) + " " + platform::ArgumentToCp932(value) + ": \"" + key +
                 "\" is none of the definitions given");
      return false;
    }
    out[key] = platform::ArgumentToCp932(value.substr(equals + 1));
  }
  return true;
}

// A value that must hold DEF=VALUE.
std::string NeedsAssignment(std::string& value) {
  return value.find('=') == std::string::npos ? "expected DEFINITION=VALUE, got " + value : std::string();
}

std::string Lookup(const std::map<std::string, std::string>& values, const std::string& path, const std::string& fallback) {
  auto it = values.find(path);
  if (it == values.end()) it = values.find(Split(path).name);
  return it == values.end() ? fallback : it->second;
}

// The attached files a body names, in body order, each once.
std::vector<std::string> AttachedNames(const std::string& body) {
  std::vector<std::string> names;
  auto add = [&names](const std::string& name) {
    if (text::IsPlainFileName(name) && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  for (const paperfiles::AttachmentNames& attachment : paperfiles::BodyAttachments(body)) {
    add(attachment.first);
    add(attachment.second);
  }
  add(paperfiles::BodyText(body, paperfiles::kBodyPreviewNameOffset));
  return names;
}

}  // namespace

void DefinePackCommand(CLI::App& command, int& exitCode) {
  auto packagePath = std::make_shared<std::string>();
  auto definitions = std::make_shared<std::vector<std::string>>();
  auto products = std::make_shared<std::vector<std::string>>();
  auto targets = std::make_shared<std::vector<std::string>>();
  auto quiet = std::make_shared<bool>(false);
  command.add_option("PACKAGE", *packagePath, "the package to write (.qpm)")->required();
  command.add_option("DEFINITION", *definitions, "paper definition files (.qps), one item each")->required();
  command.add_option("--product", *products, "DEFINITION=PRODUCT: the item's product number (default: the paper name)")
      ->check(CLI::Validator(NeedsAssignment, "DEFINITION=PRODUCT"));
  command
      .add_option("--target", *targets,
                  "DEFINITION=FILE: the maker file to merge into, a plain file name (default: looked up)")
      ->check(CLI::Validator(NeedsAssignment, "DEFINITION=FILE"));
  command.footer(
      "Exit status: 0 written; 1 a definition or one of its files cannot be read, or the package cannot "
      "be written; 2 usage error (also a --product or --target that names no definition given, and a "
      "target that is not a plain file name, which apply would refuse).");
  command.add_flag("-q,--quiet", *quiet, "no progress line on a terminal");
  command.callback([&exitCode, packagePath, definitions, products, targets, quiet] {
    exitCode = 1;
    std::map<std::string, std::string> productOf, targetOf;
    if (!ParseAssignments("--product", *products, *definitions, productOf) ||
        !ParseAssignments("--target", *targets, *definitions, targetOf)) {
      exitCode = 2;
      return;
    }
    // apply refuses a target with a folder part, a drive or a device name:
    // such a package would install nothing.
    for (const auto& [definition, target] : targetOf) {
      if (!text::IsPlainFileName(target)) {
        PrintError("--target " + definition + "=" + target + ": not a plain file name (apply would refuse it)");
        exitCode = 2;
        return;
      }
    }
    std::vector<package::PackageItemSpec> items;
    ProgressLine line("pack", *quiet);
    for (const std::string& argument : *definitions) {
      const std::string path = platform::ArgumentToCp932(argument);
      line.ShowPaper(items.size() + 1, definitions->size(), Split(path).name);
      if (const std::optional<CommandError> error = CheckInputFile(path)) {
        PrintError(error->message);
        return;
      }
      paperfiles::CPaperDefinition definition(path);
      const bool loaded =
          definition.Open() == paperfiles::CPaperDefinition::OpenResult::kLoaded && definition.GetBody();
      const std::string body = loaded ? *definition.GetBody() : std::string();
      definition.Close();
      if (!loaded) {
        PrintError("not a usable paper definition: " + platform::DisplayPath(path));
        return;
      }
      std::vector<uint8_t> bytes;
      if (!ReadWholeFile(path, bytes)) return;
      const SplitPath split = Split(path);
      package::PackageItemSpec item;
      item.mainMember = package::CompressMember(split.name, bytes);
      for (const std::string& name : AttachedNames(body)) {
        std::vector<uint8_t> attached;
        if (!ReadWholeFile(split.folder + name, attached)) return;
        item.attachedMembers.push_back(package::CompressMember(name, attached));
      }
      item.productNumber = Lookup(productOf, path, paperfiles::BodyText(body, paperfiles::kBodyPaperNameOffset));
      item.targetFileName = Lookup(targetOf, path, "");
      items.push_back(std::move(item));
    }
    exitCode = WriteWholeFile(platform::ArgumentToCp932(*packagePath), package::BuildPackage(items)) ? 0 : 1;
  });
}

}  // namespace qpm
