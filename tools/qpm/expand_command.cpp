// qpm expand ARCHIVE OUTPUT: one LHA archive expanded into OUTPUT by the same
// reader as a package member, with the same result codes and messages, the
// archive's time stamp copied. The archive is expanded into a new file beside
// OUTPUT, which takes OUTPUT's place in one step once it is whole and flushed,
// as a paper file is replaced: a refused archive leaves an existing OUTPUT as
// it was and makes no new one.
#include <cstdio>

#include "archive/process_archive_reader.h"
#include "archive/extraction_driver.h"
#include "commands.h"
#include "console.h"
#include "platform/file.h"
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

// A new empty file in folder for the expansion; where none can be made, only
// a name, so that the reader's own making of it fails and says so as it would
// for OUTPUT.
std::string ScratchBeside(const std::string& folder) {
  if (const platform::Expected<std::string> made = platform::GetTempFileName(folder, "qpx", 0)) return *made;
  return platform::GetTempFileName(folder, "qpx", 1).ValueOr(std::string());
}

// The expanded file flushed and put in OUTPUT's place.
bool PutInPlace(const std::string& scratch, const std::string& output) {
  platform::File file;
  return file.Open(scratch, platform::OpenMode::kReadWrite, platform::ShareMode::kExclusive) && file.Flush() &&
         file.Close() && platform::ReplaceFile(scratch, output);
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
    if (!archive::AllocArchiveBuffers()) {
      PrintError(archive::kOutOfMemoryMessage);
      exitCode = 1;
      return;
    }
    const std::string scratch = ScratchBeside(folder);
    archive::ArchiveError result = archive::ExtractArchive(folder, text::SplitPath(scratch).name, source);
    archive::FreeArchiveBuffers();
    if (result == archive::ArchiveError::kOk && !PutInPlace(scratch, folder + name))
      result = archive::ArchiveError::kOutputWriteFailed;
    if (result != archive::ArchiveError::kOk) {
      // Like gzip: a failed expansion leaves no output of its own making.
      if (platform::GetFileAttributes(scratch)) (void)platform::DeleteFile(scratch);
      char code[16];
      std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(archive::ArchiveErrorNumber(result)));
      PrintError(code);
      PrintError(archive::ResultCodeMessage(result, source, given));
      exitCode = 1;
      return;
    }
    exitCode = 0;
  });
}

}  // namespace qpm
