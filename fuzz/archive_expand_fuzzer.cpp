// Arbitrary bytes as an LHA archive file, through the archive reader: it
// must never crash, hang, or read or write out of bounds. The buffers are
// held for the whole run, as one extraction after another would use them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/archive_reader.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "support/fuzz_input.h"

namespace {

struct Scratch {
  Scratch() {
    archive::AllocArchiveBuffers();
    // Large entries are refused early so a run stays fast; hostile sizes
    // are still checked against the limit.
    archive::SetMaxOriginalSize(1 << 20);
    folder = platform::GetTempPath();
    archivePath = folder + "archive_expand_fuzz.lzh";
  }
  std::string folder;
  std::string archivePath;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch scratch;
  try {
    fuzzsupport::WriteFuzzInput(scratch.archivePath, data, size);
  } catch (const platform::FileError&) {
    return 0;
  }
  archive::ExtractArchive(scratch.folder, "archive_expand_fuzz.out", scratch.archivePath);
  platform::DeleteFile(scratch.archivePath);
  platform::DeleteFile(scratch.folder + "archive_expand_fuzz.out");
  return 0;
}
