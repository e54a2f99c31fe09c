// qpm expand ARCHIVE OUTPUT: one LHA archive expanded into OUTPUT by the same
// reader as a package member, with the same result codes and messages, the
// archive's time stamp copied.
#include <cstdio>

#include "archive/archive_reader.h"
#include "archive/extraction_driver.h"
#include "commands.h"
#include "console.h"
#include "platform/filesystem.h"
#include "platform/text_conversion.h"
#include "text/sjis.h"

namespace qpm {
namespace {

// OUTPUT split into its folder (with a trailing backslash; "" for the current
// folder) and its name.
void SplitOutput(const std::string& path, std::string& folder, std::string& name) {
  size_t cut = text::FindLastBackslash(path);
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && (cut == std::string::npos || slash > cut)) cut = slash;
  folder = cut == std::string::npos ? std::string(".\\") : path.substr(0, cut + 1);
  name = cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

void DefineExpandCommand(CLI::App& command, int& exitCode) {
  auto archivePath = std::make_shared<std::string>();
  auto output = std::make_shared<std::string>();
  command.add_option("ARCHIVE", *archivePath, "the archive (.lzh)")->required();
  command.add_option("OUTPUT", *output, "the file to write")->required();
  command.callback([&exitCode, archivePath, output] {
    const std::string source = platform::ArgumentToCp932(*archivePath);
    const std::string given = platform::ArgumentToCp932(*output);
    std::string folder, name;
    SplitOutput(given, folder, name);
    const bool existed = platform::GetFileAttributes(folder + name).has_value();
    if (!archive::AllocArchiveBuffers()) {
      PrintError("メモリが不足しています。");
      exitCode = 1;
      return;
    }
    const archive::ArchiveError result = archive::ExtractArchive(folder, name, source);
    archive::FreeArchiveBuffers();
    if (result != archive::ArchiveError::kOk) {
      char code[16];
      std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(archive::ArchiveErrorNumber(result)));
      PrintError(code);
      PrintError(archive::ResultCodeMessage(result, source, given));
      // Like gzip: a failed expansion leaves no output of its own making.
      if (!existed) (void)platform::DeleteFile(folder + name);
      exitCode = 1;
      return;
    }
    exitCode = 0;
  });
}

}  // namespace qpm
