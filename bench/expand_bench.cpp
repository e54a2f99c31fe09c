// The archive layer as a command for benchmarks:
//   expand_bench encode lh0|lh4|lh5 INPUT ARCHIVE   our encoder, one entry
//   expand_bench expand OUTFOLDER ARCHIVE...        each archive expanded with
//                                                   the archive reader into
//                                                   OUTFOLDER/out.bin
// Paths are Linux paths. The exit code is 0 when every step succeeded.
#include <cstdio>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/lha_encoder.h"
#include "platform/file.h"
#include "platform/posix/native_path.h"

namespace {

std::string SystemPath(const std::string& native) { return platform::posix::FromNativePath(native); }

int Encode(const std::string& method, const std::string& input, const std::string& output) {
  archive::LhaEntrySpec entry;
  entry.name = "data.bin";
  entry.method = method == "lh0" ? archive::LhaMethod::kLh0
                : method == "lh4" ? archive::LhaMethod::kLh4
                                  : archive::LhaMethod::kLh5;
  try {
    platform::File in;
    in.Open(SystemPath(input), platform::OpenMode::kRead, platform::ShareMode::kDenyNone);
    std::vector<uint8_t> data(static_cast<size_t>(in.Length()));
    if (!data.empty()) data.resize(in.Read(data.data(), data.size()));
    const std::vector<uint8_t> archived = archive::EncodeLhaArchive(data, entry);
    platform::File out;
    out.Open(SystemPath(output), platform::OpenMode::kCreate);
    out.Write(archived.data(), archived.size());
    out.Close();
  } catch (const platform::FileError& e) {
    std::fprintf(stderr, "file error %u\n", static_cast<unsigned>(e.Code()));
    return 1;
  }
  return 0;
}

int Expand(const std::string& folder, int count, char** archives) {
  if (!archive::AllocArchiveBuffers()) return 1;
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    const uint32_t result = archive::ExtractArchive(SystemPath(folder), "out.bin", SystemPath(archives[i]));
    if (result != archive::kExtractOk) {
      std::fprintf(stderr, "%s: %08X\n", archives[i], static_cast<unsigned>(result));
      ++failures;
    }
  }
  archive::FreeArchiveBuffers();
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "encode" && argc == 5) return Encode(argv[2], argv[3], argv[4]);
  if (command == "expand" && argc >= 4) return Expand(argv[2], argc - 3, argv + 3);
  std::fprintf(stderr, "usage: expand_bench encode lh0|lh4|lh5 INPUT ARCHIVE | expand OUTFOLDER ARCHIVE...\n");
  return 2;
}
