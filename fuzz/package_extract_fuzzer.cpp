// Package extraction, the whole way through the file system: the input
// becomes a package file in a scratch folder (the package object opens a
// path, and extraction writes files, which is what is watched here); the
// temporary folder lies two levels below it, so that a member name climbing
// out of the work folder lands where it can be seen. The package is read,
// extracted and closed, and the file system is looked at after each step:
// while extracted, the scratch folder holds the input, the two folders and
// the work folder with plain files only, and every rewritten entry names one
// of those files; after Close, the work folder and its files are gone.
// Reading alone runs in memory in package_read_fuzzer.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "package/paper_package.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"
#include "support/scoped_temp_path.h"
#include "support/scripted_message_boxes.h"
#include "support/test_folder.h"

namespace {

class ScratchFolder {
 public:
  ScratchFolder() {
    if (!platform::CreateDirectory(path_ + "a") || !platform::CreateDirectory(TempPath())) __builtin_trap();
    temp_.Point(TempPath());
  }
  const std::string& Path() const { return path_; }
  std::string TempPath() const { return path_ + "a\\b\\"; }
  std::string WorkFolder() const { return TempPath() + "QPMTEMP\\"; }
  std::string InputPath() const { return path_ + "input.qpm"; }

 private:
  testsupport::TestFolder folder_;
  std::string path_ = folder_.Path() + "\\";
  testsupport::ScopedTempPath temp_{path_};
  testsupport::ScriptedMessageBoxes boxes_;  // every box answers at once
};

// Every entry below the folder, as paths relative to it ("a\\b\\x"); folders
// end with a backslash.
void ListTree(const std::string& folder, const std::string& prefix, std::vector<std::string>& out) {
  for (const platform::FindEntry& entry : platform::FindFiles(folder + "*.*")) {
    if ((entry.attributes & platform::kAttrDirectory) && !(entry.attributes & platform::kAttrReparsePoint)) {
      out.push_back(prefix + entry.name + "\\");
      ListTree(folder + entry.name + "\\", prefix + entry.name + "\\", out);
    } else {
      out.push_back(prefix + entry.name);
    }
  }
}

bool Holds(const std::vector<std::string>& list, const std::string& item) {
  for (const std::string& s : list)
    if (s == item) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScratchFolder scratch;
  testsupport::WriteFileBytes(scratch.InputPath(), testsupport::Bytes(data, data + size));

  package::PaperList entries;
  package::CPaperPackage package(scratch.InputPath());
  if (package.Open(package::CPaperPackage::kModeRead) != package::PackageResult::kDone) __builtin_trap();
  (void)package.ReadContents(entries);  // what was read before a failure is extracted all the same
  if (entries.size() != package.Items().size()) __builtin_trap();

  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry->memberPath);
  const package::ExtractionResult extraction = package.ExtractMembers(&entries);
  const std::vector<bool> pointed = extraction.ExtractedEntries(entries.size());

  // What extraction wrote: plain files right in the work folder, nothing else.
  std::vector<std::string> tree;
  ListTree(scratch.Path(), "", tree);
  std::vector<std::string> extracted;
  for (const std::string& path : tree) {
    if (path == "input.qpm" || path == "a\\" || path == "a\\b\\" || path == "a\\b\\QPMTEMP\\") continue;
    const std::string inWork = "a\\b\\QPMTEMP\\";
    if (path.compare(0, inWork.size(), inWork) != 0) __builtin_trap();  // outside the work folder
    const std::string name = path.substr(inWork.size());
    if (name.empty() || name.back() == '\\') __builtin_trap();  // a folder inside it
    const std::optional<uint32_t> attributes = platform::GetFileAttributes(scratch.WorkFolder() + name);
    if (!attributes || (*attributes & (platform::kAttrDirectory | platform::kAttrReparsePoint))) __builtin_trap();
    extracted.push_back(name);
  }
  // An entry keeps its bare member name or names a file extracted for it.
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& path = entries[i]->memberPath;
    if (path == names[i]) {
      if (pointed[i]) __builtin_trap();  // the extraction says it pointed an entry it left alone
      continue;
    }
    if (!pointed[i] || path != scratch.WorkFolder() + names[i] || !Holds(extracted, names[i])) __builtin_trap();
  }

  if (package.Close() != package::PackageResult::kDone) __builtin_trap();
  tree.clear();
  ListTree(scratch.Path(), "", tree);
  if (tree.size() != 3 || !Holds(tree, "a\\") || !Holds(tree, "a\\b\\") || !Holds(tree, "input.qpm")) __builtin_trap();
  return 0;
}
