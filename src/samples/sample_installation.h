#pragma once
// Builds an installed paper folder and a download package from a short
// description, with the system's own writers: the maker files and the index
// as the host application keeps them, definition files packed into a package
// as a download carries them. The demo, the end-to-end run and the tests of
// the execute command all start from these.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "paperfiles/paper_body.h"

namespace samples {

struct SamplePaper {
  std::string name;  // the paper's key in its maker file
  std::string maker = "エーワン";
  int32_t makerId = 3;
  std::string category = "宛名";
  int32_t categoryId = 10;
  uint16_t major = 1;  // the paper's version
  uint8_t minor = 0;
  uint32_t revision = 0;
  std::vector<paperfiles::AttachmentNames> attachments;  // files copied into "emf"
  std::string preview;                                    // file copied into "jpg"
};

struct SampleMakerFile {
  std::string fileName;  // e.g. "QMPLA1.QPL"
  std::vector<SamplePaper> papers;
};

// Creates the paper folder (one level; its parent must exist) with its "emf"
// and "jpg" folders, writes every maker file, then QMPLHEAD.QPL summarising
// them (auxiliary folders "emf" and "jpg"). False when a file could not be
// written.
bool WriteSamplePaperFolder(const std::string& paperFolder, const std::vector<SampleMakerFile>& makerFiles);

using NamedFile = std::pair<std::string, std::vector<uint8_t>>;

struct SamplePackageItem {
  SamplePaper paper;
  std::string productNumber;
  std::string memberName;      // the definition file's name, e.g. "A-1.qps"
  std::string targetFileName;  // empty: the update picks the maker file
  std::vector<NamedFile> attachedFiles;  // delivered next to the definition
};

// The bytes of a package carrying these papers.
std::vector<uint8_t> BuildSamplePackage(const std::vector<SamplePackageItem>& items);

// The bytes of the definition file of a paper.
// A paper of the given name, version and maker; every other field as above.
SamplePaper MakeSamplePaper(const std::string& name, uint16_t major, uint8_t minor,
                            const std::string& maker = "エーワン", int32_t makerId = 3);

std::vector<uint8_t> BuildSampleDefinition(const SamplePaper& paper);
// The paper's body (tally 1), as its definition and maker-file records hold it.
std::string BuildSampleBody(const SamplePaper& paper);

// One paper of a maker file on disk: its name and version ("1.4").
struct InstalledPaper {
  std::string name;
  std::string version;
  bool operator==(const InstalledPaper&) const = default;
};

// The papers a maker file holds, in file order; nullopt when it is missing or
// cannot be read whole.
std::optional<std::vector<InstalledPaper>> ReadInstalledPapers(const std::string& makerFilePath);

// The maker files the index lists, per maker entry in index order:
// (maker name, file name). nullopt when the index cannot be read.
std::optional<std::vector<std::pair<std::string, std::string>>> ReadIndexedMakerFiles(const std::string& paperFolder);

}  // namespace samples
