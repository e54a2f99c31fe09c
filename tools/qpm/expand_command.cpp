// qpm expand ARCHIVE OUTPUT: one LHA archive expanded into OUTPUT by the same
// reader as a package member, with the same result codes and messages, the
// archive's time stamp copied. The archive is expanded into a new file beside
// OUTPUT, which takes OUTPUT's place in one step once it is whole and flushed,
// as a paper file is replaced: a refused archive leaves an existing OUTPUT as
// it was and makes no new one.
#include <cstdio>

#include "archive/process_archive_reader.h"
#include "archive/extraction_driver.h"
#include "archive/lha_format.h"
#include "command_error.h"
#include "commands.h"
#include "input_checks.h"
#include "console.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/little_endian.h"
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

// What the headers of an archive say: how many entries it holds, and
// whether one of them runs past the end of the file. Each level-1 header's
// size byte and compressed size (extended headers included) lead to the
// next, so only the headers are read.
struct ArchiveEntries {
  size_t count = 0;
  bool cutShort = false;
};

ArchiveEntries WalkEntries(const std::string& archivePath) {
  // Told as far as it could be read.
  ArchiveEntries entries;
  platform::File file;
  if (!file.Open(archivePath, platform::OpenMode::kRead, platform::ShareMode::kDenyWrite)) return entries;
  const platform::Expected<uint64_t> length = file.Length();
  if (!length) return entries;
  constexpr size_t kHead = archive::lha::kLeadingBytes + archive::lha::kCompressedSizeOffset + 4;
  uint8_t head[kHead];
  for (uint64_t at = 0; at < *length; ++entries.count) {
    if (!file.Seek(at)) break;
    const platform::Expected<size_t> got = file.Read(head, kHead);
    if (!got) break;
    if (*got > 0 && head[archive::lha::kHeaderSizeOffset] == 0) break;  // the end mark
    if (*got < kHead) {
      entries.cutShort = true;
      break;
    }
    at += archive::lha::kLeadingBytes + head[archive::lha::kHeaderSizeOffset] +
          platform::ReadU32LE(&head[archive::lha::kLeadingBytes + archive::lha::kCompressedSizeOffset]);
    entries.cutShort = at > *length;
  }
  return entries;
}

}  // namespace

void DefineExpandCommand(CLI::App& command, int& exitCode) {
  auto archivePath = std::make_shared<std::string>();
  auto output = std::make_shared<std::string>();
  command.add_option("ARCHIVE", *archivePath, "the archive (.lzh)")->required();
  command.add_option("OUTPUT", *output, "the file to write")->required();
  command.footer(
      "An archive of several entries leaves the last one in OUTPUT, as a package member's expansion "
      "does, and stderr says so. Exit status: 0 expanded; 1 the archive cannot be read or is damaged "
      "(stderr: the reader's result code and message), or OUTPUT cannot be written; 2 usage error.");
  command.callback([&exitCode, archivePath, output] {
    const std::string source = platform::ArgumentToCp932(*archivePath);
    const std::string given = platform::ArgumentToCp932(*output);
    // A missing archive, a folder, one another program holds: named as such
    // before the reader's own code. An empty one is the reader's to judge.
    if (const std::optional<CommandError> error = CheckInputFile(source); error && error->code != "empty") {
      PrintError(error->message);
      exitCode = 1;
      return;
    }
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
      // The reader reads past a cut stream as zeros and then fails its
      // table or its checksum; the headers tell what happened.
      if (WalkEntries(source).cutShort)
        PrintError(platform::DisplayPath(source) + " is cut short: an entry runs past the end of the file");
      exitCode = 1;
      return;
    }
    // As a package member's expansion does, OUTPUT holds the last entry;
    // the others are not lost without a word.
    if (const size_t entries = WalkEntries(source).count; entries > 1)
      PrintError(platform::DisplayPath(source) + " holds " + std::to_string(entries) + " entries: " +
                 platform::DisplayPath(given) + " holds the last one, as a package member's expansion keeps it");
    exitCode = 0;
  });
}

}  // namespace qpm
