// The process's one archive reader behind the program's static interface:
// one buffer set per process, as the program has always had.
#include "archive/archive_file_extraction.h"
#include "archive/archive_reader.h"

namespace archive {
namespace {

ArchiveReader& ProcessReader() {
  static ArchiveReader reader;
  return reader;
}

}  // namespace

bool AllocArchiveBuffers() { return ProcessReader().AllocBuffers(); }

void FreeArchiveBuffers() { ProcessReader().FreeBuffers(); }

ArchiveError ExtractArchive(const std::string& outputFolder, const std::string& outputName,
                            const std::string& archivePath, const ExpansionProgress& progress) {
  return ExtractArchiveFile(ProcessReader(), outputFolder, outputName, archivePath, progress);
}

ArchiveError ExtractArchive(platform::File& archive, platform::File& output, const ExpansionProgress& progress) {
  return ExtractArchiveFile(ProcessReader(), archive, output, progress);
}

void SetMaxOriginalSize(uint64_t bytes) { ProcessReader().SetMaxOriginalSize(bytes); }

uint64_t GetMaxOriginalSize() { return ProcessReader().GetMaxOriginalSize(); }

}  // namespace archive
