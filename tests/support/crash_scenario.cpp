#include "support/crash_scenario.h"

#include <cstdio>
#include <tuple>
#include <vector>

#include "samples/sample_installation.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"
#include "update/history_store.h"
#include "update/paper_updater.h"

namespace testsupport {
namespace {

using samples::SamplePaper;

SamplePaper PaperOf(const std::string& name, const std::string& maker, int32_t makerId, uint32_t revision = 0) {
  SamplePaper paper;
  paper.name = name;
  paper.maker = maker;
  paper.makerId = makerId;
  paper.minor = 4;
  paper.revision = revision;
  return paper;
}

std::string Numbered(const char* prefix, int number) {
  char name[32];
  std::snprintf(name, sizeof name, "%s-%04d", prefix, number);
  return name;
}

struct Definition {
  SamplePaper paper;
  std::string fileName;
  std::string target;
};

std::vector<Definition> PackageDefinitions(int papersPerFile) {
  SamplePaper withFiles = PaperOf(Numbered("A", papersPerFile / 2) + "x", "エーワン", 3);
  withFiles.attachments = {{"a.emf", "b.emf"}};
  withFiles.preview = "x.jpg";
  return {{withFiles, "p1.qps", "QMPLA1.QPL"},
          {PaperOf(Numbered("A", papersPerFile / 3), "エーワン", 3, 1), "p2.qps", ""},
          {PaperOf("E-0001x", "エレコム", 5), "p3.qps", "QMPLEC.QPL"},
          {PaperOf("E-9999", "エレコム", 5), "p4.qps", ""},
          {PaperOf("N-1", "ナナ", 9), "p5.qps", "QMPLNEW.QPL"},
          {PaperOf("N-0", "ナナ", 9), "p6.qps", "QMPLNEW.QPL"},
          {PaperOf("A-0000", "エーワン", 3), "p7.qps", "QMPLA1.QPL"}};
}

void AddToSnapshot(const std::string& folder, const std::string& prefix, Snapshot& out) {
  for (const std::string& name : ListFolder(folder)) {
    const std::string path = folder + "\\" + name;
    const auto attributes = platform::GetFileAttributes(path);
    if (attributes && (*attributes & platform::kAttrDirectory))
      AddToSnapshot(path, prefix + name + "/", out);
    else
      out[prefix + name] = ReadFileBytes(path);
  }
}

}  // namespace

CrashScenario::CrashScenario(std::string root, int papersPerFile)
    : root_(std::move(root)),
      paper_(root_ + "\\Paper"),
      work_(root_ + "\\work"),
      temp_(root_ + "\\temp"),
      tempPath_(temp_ + "\\"),
      papersPerFile_(papersPerFile) {}

bool CrashScenario::Prepare() {
  for (const std::string& folder : {paper_, work_, temp_}) RemoveTree(folder);
  (void)platform::CreateDirectory(work_);
  (void)platform::CreateDirectory(temp_);
  std::vector<SamplePaper> a;
  std::vector<SamplePaper> e;
  std::vector<SamplePaper> k;
  for (int i = 0; i < papersPerFile_; ++i) {
    a.push_back(PaperOf(Numbered("A", i), "エーワン", 3));
    e.push_back(PaperOf(Numbered("E", i), "エレコム", 5));
    if (i < 3) k.push_back(PaperOf(Numbered("K", i), "コクヨ", 4));
  }
  if (!samples::WriteSamplePaperFolder(paper_, {{"QMPLA1.QPL", a}, {"QMPLEC.QPL", e}, {"QMPLKO.QPL", k}}))
    return false;
  for (const Definition& d : PackageDefinitions(papersPerFile_))
    WriteFileBytes(work_ + "\\" + d.fileName, samples::BuildSampleDefinition(d.paper));
  for (const char* name : {"a.emf", "b.emf", "x.jpg"}) WriteFileText(work_ + "\\" + name, name);
  return true;
}

update::UpdateResult CrashScenario::Run() {
  update::CPaperUpdater updater;
  if (updater.Begin(paper_) != update::BeginResult::kReady) {
    (void)updater.Finish();
    return update::UpdateResult::kFailed;
  }
  // As the execute command does: a failure is reported, and Finish answers it.
  (void)updater.SetSourceSubfolders(std::string(), std::string());
  for (const Definition& d : PackageDefinitions(papersPerFile_)) (void)updater.Apply(work_ + "\\" + d.fileName, d.target);
  return updater.Finish();
}

Snapshot CrashScenario::PaperFolder() const {
  Snapshot snapshot;
  AddToSnapshot(paper_, "", snapshot);
  std::erase_if(snapshot, [](const auto& file) {
    return file.first.rfind(std::string(update::kHistoryFolderName) + "/", 0) == 0;
  });
  return snapshot;
}

std::vector<std::string> CrashScenario::TempFiles() const {
  std::vector<std::string> files;
  for (const std::string& name : ListFolder(temp_)) {
    if (name != "QPHJRNL") {
      files.push_back(name);
      continue;
    }
    for (const std::string& inner : ListFolder(temp_ + "\\" + name))
      if (inner.rfind(std::string(update::kHistoryFolderName) + "-", 0) != 0) files.push_back(name + "\\" + inner);
  }
  return files;
}

std::string CrashScenario::CheckNothingLost() const {
  using OldFile = std::tuple<const char*, const char*, int>;  // file, paper name prefix, papers
  for (const auto& [file, prefix, count] :
       {OldFile{"QMPLA1.QPL", "A", papersPerFile_}, OldFile{"QMPLEC.QPL", "E", papersPerFile_},
        OldFile{"QMPLKO.QPL", "K", 3}}) {
    const auto papers = samples::ReadInstalledPapers(paper_ + "\\" + file);
    if (!papers) return std::string(file) + " cannot be read whole";
    std::set<std::string> held;
    for (const auto& paper : *papers) held.insert(paper.name);
    for (int i = 0; i < count; ++i)
      if (!held.count(Numbered(prefix, i))) return std::string(file) + " lost " + Numbered(prefix, i);
  }
  const std::string added = paper_ + "\\QMPLNEW.QPL";
  if (FileExists(added) && !samples::ReadInstalledPapers(added)) return "QMPLNEW.QPL cannot be read whole";
  if (!samples::ReadIndexedMakerFiles(paper_)) return "the index cannot be read";
  return std::string();
}

}  // namespace testsupport
