// Our encoder then the archive reader: every input must come back
// unchanged, with each method (chosen by the first byte).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/lha_encoder.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "support/fuzz_input.h"

namespace {

struct Scratch {
  Scratch() {
    archive::AllocArchiveBuffers();
    folder = platform::GetTempPath();
    archivePath = folder + "lha_roundtrip_fuzz.lzh";
    outputPath = folder + "lha_roundtrip_fuzz.out";
  }
  std::string folder;
  std::string archivePath;
  std::string outputPath;
};

std::vector<uint8_t> ReadAll(const std::string& path) {
  platform::File file;
  file.Open(path, platform::OpenMode::kRead, platform::ShareMode::kDenyNone);
  std::vector<uint8_t> bytes(static_cast<size_t>(file.Length()));
  if (!bytes.empty()) bytes.resize(file.Read(bytes.data(), bytes.size()));
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch scratch;
  if (size == 0) return 0;
  const archive::LhaMethod methods[] = {archive::LhaMethod::kLh5, archive::LhaMethod::kLh4, archive::LhaMethod::kLh0};
  const std::vector<uint8_t> input(data + 1, data + size);
  const std::vector<uint8_t> archive = archive::EncodeLhaArchive(input, {"fuzz.bin", 0, methods[data[0] % 3]});
  fuzzsupport::WriteFuzzInput(scratch.archivePath, archive.data(), archive.size());
  if (archive::ExtractArchive(scratch.folder, "lha_roundtrip_fuzz.out", scratch.archivePath) != archive::kExtractOk)
    __builtin_trap();
  if (ReadAll(scratch.outputPath) != input) __builtin_trap();
  platform::DeleteFile(scratch.archivePath);
  platform::DeleteFile(scratch.outputPath);
  return 0;
}
