/*
 * Builds sample paper folders and packages with the paperfiles and package writers, and reads
 * folders back for comparison. WriteSamplePaperFolder writes each maker file, reads its summary
 * back from disk, merges that into an IndexModel and writes the index image last.
 * BuildSamplePackage compresses each paper's definition and attached files into package items.
 * BuildSampleBody is where SamplePaper fields become a body, so a paper's definition and its
 * maker-file record carry the same body. ReadInstalledPapers and ReadIndexedMakerFiles turn what
 * is on disk into plain names and versions that tests can compare.
 */
#include "samples/sample_installation.h"

#include <memory>

#include "env/file_helpers.h"
#include "package/compressed_member.h"
#include "package/package_writer.h"
#include "paperfiles/definition_writer.h"
#include "paperfiles/maker_file.h"
#include "paperfiles/maker_file_reader.h"
#include "paperfiles/paper_index.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "text/sjis.h"
#include "update/paper_updater.h"

namespace samples {

std::string BuildSampleBody(const SamplePaper& paper) {
  paperfiles::PaperBodyFields fields;
  fields.paperName = paper.name;
  fields.makerName = paper.maker;
  fields.makerId = paper.makerId;
  fields.categoryName = paper.category;
  fields.categoryId = paper.categoryId;
  fields.revision = paper.revision;
  // Every sample body has a tally of 1, whatever the paper.
  fields.tally = 1;
  fields.attachments = paper.attachments;
  fields.previewName = paper.preview;
  return paperfiles::BuildPaperBody(fields);
}

namespace {

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  platform::File file;
  // Any failed step returns false at once, and the result of Close counts too. kCreate with
  // kExclusive opens the file alone for the whole write.
  return file.Open(path, platform::OpenMode::kCreate, platform::ShareMode::kExclusive) &&
         file.Write(bytes.data(), bytes.size()) && file.Close();
}

// The index entry of a maker file on disk, as an update run summarises it:
// false when the file cannot be read or is damaged.
bool ReadSummary(const std::string& path, paperfiles::CMakerFileEntry& entry) {
  return paperfiles::ReadMakerSummaryAt(path, entry) == paperfiles::MakerFileCode::kOk;
}

}  // namespace

bool WriteSamplePaperFolder(const std::string& paperFolder, const std::vector<SampleMakerFile>& makerFiles) {
  // A folder that is there already is fine; one that cannot be made fails
  // the first write below.
  (void)platform::CreateDirectory(paperFolder);
  (void)platform::CreateDirectory(text::JoinInFolder(paperFolder, "emf"));
  (void)platform::CreateDirectory(text::JoinInFolder(paperFolder, "jpg"));

  paperfiles::IndexModel index;
  // The auxiliary names must be set before any merge. "emf" and "jpg" are the two folders created
  // just above.
  if (index.SetAuxNames(std::string("emf"), std::string("jpg")) != paperfiles::IndexModel::AuxNamesResult::kCopied)
    return false;
  for (const SampleMakerFile& makerFile : makerFiles) {
    std::vector<paperfiles::MakerFileRecord> records;
    for (const SamplePaper& paper : makerFile.papers) {
      // Records keep the order of the papers; each version is stamped from major and minor.
      records.push_back(
          {paperfiles::MakePaperVersion(paper.major, paper.minor), paper.revision, BuildSampleBody(paper)});
    }
    const std::string path = text::JoinInFolder(paperFolder, makerFile.fileName);
    if (!WriteWholeFile(path, paperfiles::BuildMakerFile(records))) return false;
    auto entry = std::make_unique<paperfiles::CMakerFileEntry>();
    // The summary comes from the file just written, not from the records. The index therefore
    // holds what a reader finds on disk, and a file the reader rejects ends the run with false.
    if (!ReadSummary(path, *entry)) return false;
    // The entry's name is set to the file name after the read, replacing whatever the read left
    // there.
    entry->name = makerFile.fileName;
    // The index takes ownership of the entry. Any result other than kMerged ends the run, leaving
    // the maker files already written on disk.
    if (index.MergeFileEntry(std::move(entry)) != paperfiles::IndexModel::MergeResult::kMerged) return false;
  }

  // When no image can be built, no index file is written and the result is false.
  const std::optional<std::vector<uint8_t>> image = paperfiles::BuildIndexImage(index);
  return image && WriteWholeFile(text::JoinInFolder(paperFolder, update::kPaperIndexName),
                                 std::string(image->begin(), image->end()));
}

std::vector<uint8_t> BuildSampleDefinition(const SamplePaper& paper) {
  const std::string bytes =
      paperfiles::BuildDefinitionFile(BuildSampleBody(paper), paperfiles::MakePaperVersion(paper.major, paper.minor));
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> BuildSamplePackage(const std::vector<SamplePackageItem>& items) {
  std::vector<package::PackageItemSpec> specs;
  for (const SamplePackageItem& item : items) {
    package::PackageItemSpec spec;
    // The main member is the paper's definition, compressed under memberName. Attached members
    // follow in the order given.
    spec.mainMember = package::CompressMember(item.memberName, BuildSampleDefinition(item.paper));
    for (const NamedFile& file : item.attachedFiles) {
      spec.attachedMembers.push_back(package::CompressMember(file.first, file.second));
    }
    spec.targetFileName = item.targetFileName;
    spec.productNumber = item.productNumber;
    specs.push_back(std::move(spec));
  }
  return package::BuildPackage(specs);
}

std::optional<std::vector<InstalledPaper>> ReadInstalledPapers(const std::string& makerFilePath) {
  // A missing path, or one that is not a plain file, gives nullopt without any read.
  if (!env::IsPlainFile(makerFilePath)) return std::nullopt;
  paperfiles::CMakerFileEntry entry;
  if (!ReadSummary(makerFilePath, entry)) return std::nullopt;
  std::vector<InstalledPaper> papers;
  for (const auto& paper : entry.paperEntries) {
    const paperfiles::StampFields version = paperfiles::ReadStamp(paper->version.data());
    // The version is "major.minor" with no padding: major 1, minor 4 gives "1.4", and minor 10
    // gives "1.10".
    papers.push_back({paper->name, std::to_string(version.major) + "." + std::to_string(version.minor)});
  }
  return papers;
}

std::optional<std::vector<std::pair<std::string, std::string>>> ReadIndexedMakerFiles(const std::string& paperFolder) {
  const std::string indexPath = text::JoinInFolder(paperFolder, update::kPaperIndexName);
  if (!env::IsPlainFile(indexPath)) return std::nullopt;
  // Only read, as the read-only tools read it: writers shut out only for the
  // read.
  paperfiles::IndexModel index;
  platform::File indexFile;
  if (!indexFile.Open(indexPath, platform::OpenMode::kRead, platform::ShareMode::kDenyWrite) ||
      !paperfiles::ReadIndex(indexFile, index))
    return std::nullopt;
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& maker : index.MakerEntries()) {
    // One pair per file; a maker with three files gives three pairs with the same maker name.
    for (const auto& file : maker->fileEntries) files.emplace_back(maker->name, file->name);
  }
  return files;
}

SamplePaper MakeSamplePaper(const std::string& name, uint16_t major, uint8_t minor, const std::string& maker,
                            int32_t makerId) {
  // Fields not set here keep their defaults from SamplePaper.
  SamplePaper paper;
  paper.name = name;
  paper.major = major;
  paper.minor = minor;
  paper.maker = maker;
  paper.makerId = makerId;
  return paper;
}

}  // namespace samples
