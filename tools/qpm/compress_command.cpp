// qpm compress INPUT ARCHIVE [--method lh5|lh4|lh0]: a level-1 LHA archive
// with one entry, made by our encoder.
#include <map>

#include "archive/lha_encoder.h"
#include "commands.h"
#include "console.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/text_conversion.h"
#include "text/sjis.h"
#include "whole_file.h"

namespace qpm {
namespace {

// The file's last-write time as an MS-DOS local date and time.
uint32_t DosTimeOf(const std::string& path) {
  const platform::Expected<platform::FileTimes> times = platform::GetFileTimes(path);
  platform::FileTime local = 0;
  platform::SystemTime t;
  if (!times || !platform::FileTimeToLocalFileTime(times->lastWrite, local) ||
      !platform::FileTimeToSystemTime(local, t) || t.year < 1980)
    return 0;
  const uint32_t date = static_cast<uint32_t>((t.year - 1980) << 9 | t.month << 5 | t.day);
  const uint32_t time = static_cast<uint32_t>(t.hour << 11 | t.minute << 5 | t.second / 2);
  return date << 16 | time;
}

}  // namespace

void DefineCompressCommand(CLI::App& command, int& exitCode) {
  auto input = std::make_shared<std::string>();
  auto output = std::make_shared<std::string>();
  auto method = std::make_shared<archive::LhaMethod>(archive::LhaMethod::kLh5);
  command.add_option("INPUT", *input, "the file to compress")->required();
  command.add_option("ARCHIVE", *output, "the archive to write")->required();
  const std::map<std::string, archive::LhaMethod> methods = {
      {"lh5", archive::LhaMethod::kLh5}, {"lh4", archive::LhaMethod::kLh4}, {"lh0", archive::LhaMethod::kLh0}};
  command.add_option("--method", *method, "lh5 (default), lh4 or lh0")
      ->transform(CLI::CheckedTransformer(methods, CLI::ignore_case));
  command.callback([&exitCode, input, output, method] {
    const std::string inputPath = platform::ArgumentToCp932(*input);
    const std::string outputPath = platform::ArgumentToCp932(*output);
    std::vector<uint8_t> data;
    if (!ReadWholeFile(inputPath, data)) {
      exitCode = 1;
      return;
    }
    std::string name = text::SplitPath(inputPath).name;
    const size_t forward = name.rfind('/');
    if (forward != std::string::npos) name = name.substr(forward + 1);
    const std::vector<uint8_t> archiveBytes =
        archive::EncodeLhaArchive(data, archive::LhaEntrySpec{name, DosTimeOf(inputPath), *method});
    exitCode = WriteWholeFile(outputPath, archiveBytes) ? 0 : 1;
  });
}

}  // namespace qpm
