// demo_builder: makes the demo installation and package, and reports what a
// paper folder holds. Paths are the system's (backslashes; under Wine
// "Z:\..." names a Linux path).
//
//   demo_builder install SHARED_FOLDER   the paper folder SHARED_FOLDER\Paper
//   demo_builder package PACKAGE_PATH    the demo download package
//   demo_builder package-broken PATH     the same with its first member's
//                                        archive spoilt (a header checksum)
//   demo_builder package-update PATH     a later package: newer versions of
//                                        papers the demo package adds
//   demo_builder show PAPER_FOLDER       the index, every maker file and the
//                                        emf/jpg folders, in UTF-8
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "demo_scenario.h"
#include "samples/sample_installation.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/text_conversion.h"
#include "platform/win_constants.h"

namespace {

void Print(const std::string& cp932) { std::cout << platform::Cp932ToUtf8(cp932) << '\n'; }

std::vector<std::string> NamesIn(const std::string& pattern) {
  std::vector<std::string> names;
  for (const platform::FindEntry& entry : platform::FindFiles(pattern)) {
    if ((entry.attributes & platform::kAttrDirectory) == 0) names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

int Install(const std::string& sharedFolder) {
  if (!samples::WriteSamplePaperFolder(sharedFolder + "\\Paper", demo::InstalledMakerFiles())) {
    std::cerr << "demo_builder: the paper folder could not be written\n";
    return 1;
  }
  return 0;
}

// Flips the header checksum of the first LHA entry in the package, so that
// extracting that member fails with a message.
void SpoilFirstMember(std::vector<uint8_t>& bytes) {
  static constexpr char kMethodStart[] = "-lh";
  const auto method = std::search(bytes.begin(), bytes.end(), kMethodStart, kMethodStart + 3);
  if (method - bytes.begin() >= 2) *(method - 1) ^= 0xFF;
}

int Package(const std::string& path, bool spoilt, bool update = false) {
  std::vector<uint8_t> bytes = samples::BuildSamplePackage(update ? demo::UpdatePackageItems() : demo::PackageItems());
  if (spoilt) SpoilFirstMember(bytes);
  platform::File file;
  platform::Status status = file.Open(path, platform::OpenMode::kCreate, platform::ShareMode::kExclusive);
  if (status) status = file.Write(bytes.data(), bytes.size());
  if (status) status = file.Close();
  if (!status) {
    std::cerr << "demo_builder: the package could not be written (error " << status.Code() << ")\n";
    return 1;
  }
  return 0;
}

int Show(const std::string& paperFolder) {
  const auto indexed = samples::ReadIndexedMakerFiles(paperFolder);
  if (!indexed) {
    Print("QMPLHEAD.QPL: (missing or unreadable)");
  } else {
    std::string line = "QMPLHEAD.QPL:";
    for (const auto& [maker, file] : *indexed) line += " " + maker + "=" + file;
    Print(line);
  }
  for (const std::string& name : NamesIn(paperFolder + "\\*.qpl")) {
    if (name == "QMPLHEAD.QPL") continue;
    const auto papers = samples::ReadInstalledPapers(paperFolder + "\\" + name);
    std::string line = name + ":";
    if (!papers) {
      line += " (unreadable)";
    } else {
      for (const auto& paper : *papers) line += " [" + paper.name + " " + paper.version + "]";
    }
    Print(line);
  }
  for (const char* folder : {"emf", "jpg"}) {
    std::string line = std::string(folder) + ":";
    for (const std::string& name : NamesIn(paperFolder + "\\" + folder + "\\*.*")) line += " " + name;
    Print(line);
  }
  for (const std::string& name : NamesIn(paperFolder + "\\QMPLERR.LOG")) Print("error log: " + name);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr
        << "usage: demo_builder install SHARED_FOLDER | package[-broken|-update] PACKAGE_PATH | show PAPER_FOLDER\n";
    return 2;
  }
  const std::string command = argv[1];
  const std::string path = platform::ArgumentToCp932(argv[2]);
  if (command == "install") return Install(path);
  if (command == "package") return Package(path, false);
  if (command == "package-broken") return Package(path, true);
  if (command == "package-update") return Package(path, false, true);
  if (command == "show") return Show(path);
  std::cerr << "demo_builder: unknown command " << command << "\n";
  return 2;
}
