// Package reading and extraction: the input becomes a package file in a
// scratch folder that also serves as the temporary folder; it is read,
// extracted and closed. Afterwards the folder must hold the input alone: no
// member written outside the work folder, no work file left behind, and the
// work folder gone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "package/paper_package.h"
#include "platform/filesystem.h"
#include "platform/message_box.h"
#include "platform/win_constants.h"
#include "text/sjis.h"
#include "support/fuzz_input.h"

namespace {

// Message boxes answer OK at once and are not kept.
class SilentMessageBoxes : public platform::MessageBoxService {
 public:
  int Show(const std::string&, const std::string&, unsigned) override { return platform::kIdOk; }
};

class ScratchFolder {
 public:
  ScratchFolder() {
    if (platform::GetTempFileName(platform::GetTempPath(), "qpf", 0, path_) != 0) __builtin_trap();
    platform::DeleteFile(path_);
    if (platform::CreateDirectory(path_) != 0) __builtin_trap();
    path_ += '\\';
    platform::SetTempPathForTesting(path_);
    platform::SetMessageBoxService(&boxes_);
  }
  ~ScratchFolder() {
    platform::DeleteFile(InputPath());
    platform::RemoveDirectory(path_);
  }
  const std::string& Path() const { return path_; }
  std::string InputPath() const { return path_ + "input.qpm"; }

 private:
  std::string path_;
  SilentMessageBoxes boxes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScratchFolder scratch;
  fuzzsupport::WriteFuzzInput(scratch.InputPath(), data, size);

  package::PaperList entries;
  package::CPaperPackage package(scratch.InputPath());
  if (!package.Open(package::CPaperPackage::kModeRead)) __builtin_trap();
  package.ReadContents(entries);
  if (entries.size() != package.Items().size()) __builtin_trap();

  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry->memberPath);
  package.ExtractMembers(&entries);
  // An entry keeps its bare member name or names that member in the work
  // folder.
  const std::string workFolder = scratch.Path() + "QPMTEMP\\";
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& path = entries[i]->memberPath;
    if (path != names[i] && (!text::IsPlainFileName(names[i]) || path != workFolder + names[i])) __builtin_trap();
  }

  if (package.Close() != 1) __builtin_trap();
  const std::vector<platform::FindEntry> left = platform::FindFiles(scratch.Path() + "*.*");
  if (left.size() != 1 || left[0].name != "input.qpm") __builtin_trap();
  return 0;
}
