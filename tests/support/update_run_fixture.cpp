#include "support/update_run_fixture.h"

#include "paperfiles/definition_writer.h"
#include "paperfiles/index_records.h"
#include "paperfiles/maker_file.h"
#include "paperfiles/paper_index.h"
#include "platform/filesystem.h"
#include "update/error_reporter.h"

namespace updatetest {

using testsupport::Bytes;

std::string BodyOf(const Paper& paper) { return samples::BuildSampleBody(paper); }

PaperFolder::PaperFolder() {
  for (const std::string& folder : {paper_, work_, temp_}) (void)platform::CreateDirectory(folder);
}

void PaperFolder::WriteIndex(const std::vector<IndexMaker>& makers, const std::string& aux1,
                             const std::string& aux2) {
  paperfiles::IndexModel index;
  EXPECT_EQ(index.SetAuxNames(aux1, aux2), paperfiles::IndexModel::AuxNamesResult::kCopied);
  index.ListCategory(std::make_unique<paperfiles::CIdNamePair>(10, "宛名"));
  for (const IndexMaker& maker : makers) {
    auto entry = std::make_unique<paperfiles::CMakerEntry>();
    entry->name = maker.name;
    entry->makerId = maker.id;
    for (const std::string& file : maker.files) {
      auto fileEntry = std::make_unique<paperfiles::CMakerFileEntry>();
      fileEntry->name = file;
      entry->fileEntries.push_back(std::move(fileEntry));
    }
    index.AddMakerEntry(std::move(entry));
  }
  const auto image = paperfiles::BuildIndexImage(index);
  ASSERT_TRUE(image.has_value());
  testsupport::WriteFileBytes(IndexPath(), *image);
}

void PaperFolder::WriteMakerFile(const std::string& fileName, const std::vector<Paper>& papers) {
  std::vector<paperfiles::MakerFileRecord> records;
  for (const Paper& paper : papers)
    records.push_back({paperfiles::MakePaperVersion(paper.major, paper.minor), paper.revision, BodyOf(paper)});
  const std::string bytes = paperfiles::BuildMakerFile(records);
  testsupport::WriteFileBytes(PaperPath(fileName), Bytes(bytes.begin(), bytes.end()));
}

std::string PaperFolder::WriteDefinition(const std::string& fileName, const Paper& paper) {
  const std::string bytes =
      paperfiles::BuildDefinitionFile(BodyOf(paper), paperfiles::MakePaperVersion(paper.major, paper.minor));
  const std::string path = work_ + "\\" + fileName;
  testsupport::WriteFileBytes(path, Bytes(bytes.begin(), bytes.end()));
  return path;
}

std::optional<std::vector<std::string>> PaperFolder::PapersIn(const std::string& fileName) {
  if (!testsupport::FileExists(PaperPath(fileName))) return std::nullopt;
  paperfiles::CMakerFile makerFile(PaperPath(fileName), 0);
  std::optional<std::vector<std::string>> names;
  if (makerFile.Open() == paperfiles::MakerFileCode::kOk) {
    paperfiles::CMakerFileEntry entry;
    if (makerFile.FillFileEntry(entry) == paperfiles::MakerFileCode::kOk) {
      names.emplace();
      for (const auto& paper : entry.paperEntries) names->push_back(paper->name);
    }
  }
  makerFile.Close();
  return names;
}

std::optional<IndexView> PaperFolder::ReadIndex() {
  if (!testsupport::FileExists(IndexPath())) return std::nullopt;
  paperfiles::CPaperIndex index(IndexPath());
  if (index.Open() != paperfiles::CPaperIndex::OpenResult::kOpened) return std::nullopt;  // read only: the index is never committed here
  IndexView view;
  for (const auto& maker : index.MakerEntries()) {
    view.makers.push_back(maker->name);
    auto& files = view.filesOfMaker[maker->name];
    for (const auto& file : maker->fileEntries) {
      files.push_back(file->name);
      auto& papers = view.papersOfFile[file->name];
      for (const auto& paper : file->paperEntries) papers.push_back(paper->name);
    }
  }
  if (index.Makers())
    for (const auto& pair : index.Makers()->pairs) view.makerIds.push_back(pair->id);
  if (index.Categories())
    for (const auto& pair : index.Categories()->pairs) view.categoryIds.push_back(pair->id);
  return view;
}

std::vector<std::string> PaperFolder::TempLeftovers() {
  std::vector<std::string> names;
  for (const std::string& name : testsupport::ListFolder(temp_))
    if (name.rfind("qplTemp", 0) == 0) names.push_back(name);
  return names;
}

Bytes PaperFolder::LogRecord(int code, const std::optional<std::string>& filePath) {
  return update::BuildErrorLogRecord(code, filePath).value_or(Bytes());
}

Bytes PaperFolder::ExpectedLog(const std::string& code, const std::optional<std::string>& filePath,
                               const std::string& error, const std::string& remedy) {
  std::string log = std::string("エラーID：") + '\0' + code + '\0';
  if (filePath) log += std::string("\r\n対象ファイル：") + '\0' + *filePath + '\0';
  log += std::string("\r\nエラー：") + '\0' + error + '\0';
  log += std::string("\r\n対処方法：") + '\0' + remedy + '\0';
  return Bytes(log.begin(), log.end());
}

}  // namespace updatetest
