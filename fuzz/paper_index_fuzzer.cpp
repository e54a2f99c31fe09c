// Index reading: the input becomes an index file, which is opened and read.
// Whatever reads successfully must also write back and read again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "paperfiles/paper_index.h"
#include "platform/filesystem.h"
#include "support/fuzz_input.h"

namespace {

// One scratch file for the whole run, removed at exit.
class ScratchFile {
 public:
  ScratchFile() {
    if (platform::GetTempFileName(platform::GetTempPath(), "qpi", 0, path_) != 0) __builtin_trap();
  }
  ~ScratchFile() { platform::DeleteFile(path_); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScratchFile scratch;
  fuzzsupport::WriteFuzzInput(scratch.Path(), data, size);

  paperfiles::CPaperIndex index(scratch.Path());
  if (index.Open() != paperfiles::CPaperIndex::OpenResult::kOpened) {
    // A refused file is never written.
    if (index.Commit() != paperfiles::CPaperIndex::CommitResult::kCommitted) __builtin_trap();
    return 0;
  }
  if (index.Commit() != paperfiles::CPaperIndex::CommitResult::kCommitted) __builtin_trap();
  paperfiles::CPaperIndex again(scratch.Path());
  if (again.Open() != paperfiles::CPaperIndex::OpenResult::kOpened) __builtin_trap();
  (void)again.Commit();
  return 0;
}
