// qpm repair on broken installations: after it, qpm check finds the index
// in line with the maker files, and applying a package gives the very paper
// folder that the same package gives on the intact installation. A dry run
// first changes nothing and foretells what the repair then changes.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/filesystem.h"
#include "qpm_runner.h"
#include "samples/sample_installation.h"
#include "support/test_folder.h"

namespace {

using nlohmann::json;
using qpmtest::ChangesBetween;
using qpmtest::FolderFiles;
using qpmtest::Native;
using qpmtest::QpmRun;
using qpmtest::ReadFolderFiles;
using qpmtest::RunQpm;
using qpmtest::Utf8;
using samples::MakeSamplePaper;
using samples::SampleMakerFile;
using samples::SamplePackageItem;
using samples::SamplePaper;

SamplePaper Paper(const std::string& name, uint16_t major, const std::string& maker, int32_t makerId,
                  const std::string& category, int32_t categoryId) {
  SamplePaper paper = MakeSamplePaper(name, major, 0, maker, makerId);
  paper.category = category;
  paper.categoryId = categoryId;
  return paper;
}

const SampleMakerFile kA1 = {"QMPLA1.QPL", {Paper("A-1", 1, "エーワン", 3, "宛名", 10), Paper("A-2", 1, "エーワン", 3, "宛名", 10)}};
const SampleMakerFile kKoOld = {"QMPLKO.QPL", {Paper("K-1", 1, "コクヨ", 7, "名刺", 20)}};
const SampleMakerFile kKoNew = {"QMPLKO.QPL", {Paper("K-1", 1, "コクヨ", 7, "名刺", 20), Paper("K-2", 1, "コクヨ", 7, "CD", 25)}};
// A second file of the same maker, first by name: the unassigned papers still
// go to the file the maker table names.
const SampleMakerFile kA0 = {"QMPLA0.QPL", {Paper("A-9", 1, "エーワン", 3, "宛名", 10)}};
// A maker the built-in table does not know: only the index leads to its file.
const SampleMakerFile kZz = {"QMPLZZ.QPL", {Paper("Z-1", 1, "ミニ", 40, "封筒", 30)}};
const SampleMakerFile kGone = {"QMPLGONE.QPL", {Paper("G-1", 1, "エーワン", 3, "宛名", 10)}};

// Every kind of paper a run places: a new one without a target (the maker's
// first file), a newer version, one of a maker only the index knows, and
// one with attachment and preview files (the auxiliary folders).
std::vector<uint8_t> Package() {
  auto item = [](const SamplePaper& paper) {
    SamplePackageItem made;
    made.paper = paper;
    made.productNumber = paper.name;
    made.memberName = paper.name + ".qps";
    return made;
  };
  SamplePaper withFiles = Paper("A-5", 1, "エーワン", 3, "宛名", 10);
  withFiles.attachments = {{"A-5.emf", "A-5b.emf"}};
  withFiles.preview = "A-5.jpg";
  SamplePackageItem attached = item(withFiles);
  for (const std::string name : {"A-5.emf", "A-5b.emf", "A-5.jpg"})
    attached.attachedFiles.push_back({name, std::vector<uint8_t>(name.begin(), name.end())});
  return samples::BuildSamplePackage({item(Paper("A-3", 1, "エーワン", 3, "宛名", 10)),
                                      item(Paper("K-1", 2, "コクヨ", 7, "名刺", 20)),
                                      item(Paper("Z-2", 1, "ミニ", 40, "封筒", 30)), attached});
}

std::string Path(const std::string& folder, const std::string& name) { return folder + "\\" + name; }

void CopyFile(const std::string& from, const std::string& to) {
  testsupport::WriteFileBytes(to, testsupport::ReadFileBytes(from));
}

// A maker file no reader accepts: too short to hold a header.
void Damage(const std::string& makerFile) { testsupport::WriteFileText(makerFile, std::string(60, 'x')); }

struct Installation {
  const char* name;
  // The intact installation, and the same one broken.
  std::function<void(const std::string& paper)> intact;
  std::function<void(const std::string& paper, const std::string& spare)> broken;
  const char* indexChange;  // "create" or "replace"
  int repairExit;
  std::vector<std::string> checkDifferences;  // the files check still names
};

std::vector<Installation> Installations() {
  const auto write = [](const std::string& paper, const std::vector<SampleMakerFile>& files) {
    ASSERT_TRUE(samples::WriteSamplePaperFolder(paper, files));
  };
  const auto intact = [write](const std::string& paper) { write(paper, {kA1, kKoNew, kA0, kZz}); };
  // The index lists an older QMPLKO.QPL than the folder holds.
  const auto staleKo = [write](const std::string& paper, const std::string& spare, std::vector<SampleMakerFile> files) {
    write(paper, files);
    write(spare, {kKoNew});
    CopyFile(Path(spare, "QMPLKO.QPL"), Path(paper, "QMPLKO.QPL"));
  };
  return {
      {"index deleted", intact,
       [intact](const std::string& paper, const std::string&) {
         intact(paper);
         ASSERT_TRUE(platform::DeleteFile(Path(paper, "QMPLHEAD.QPL")));
       },
       "create", 0, {}},
      {"index cut short", intact,
       [intact](const std::string& paper, const std::string&) {
         intact(paper);
         testsupport::Bytes index = testsupport::ReadFileBytes(Path(paper, "QMPLHEAD.QPL"));
         index.resize(index.size() - 50);  // inside the last maker entry
         testsupport::WriteFileBytes(Path(paper, "QMPLHEAD.QPL"), index);
       },
       "replace", 0, {}},
      {"stale entries", intact,
       [staleKo](const std::string& paper, const std::string& spare) {
         staleKo(paper, spare, {kA1, kGone, kKoOld, kA0, kZz});
         ASSERT_TRUE(platform::DeleteFile(Path(paper, "QMPLGONE.QPL")));
       },
       "replace", 0, {}},
      {"one maker file does not load",
       [intact](const std::string& paper) {
         intact(paper);
         Damage(Path(paper, "QMPLZZ.QPL"));
       },
       [staleKo](const std::string& paper, const std::string& spare) {
         staleKo(paper, spare, {kA1, kKoOld, kA0, kZz});
         Damage(Path(paper, "QMPLZZ.QPL"));
       },
       "replace", 1, {"QMPLZZ.QPL"}},
  };
}

// The files check names in its differences.
std::vector<std::string> FilesNamedByCheck(const QpmRun& check) {
  std::vector<std::string> named;
  const json result = json::parse(check.out);
  for (const json& d : result["differences"]) {
    const std::string text = d;
    named.push_back(text.substr(0, text.find(':')));
  }
  return named;
}

std::map<std::string, std::string> ChangesOf(const json& result) {
  std::map<std::string, std::string> changes;
  for (const json& change : result["changes"]) changes[change["path"]] = change["action"];
  return changes;
}

TEST(QpmRepair, ThenApplyGivesTheFolderOfTheIntactInstallation) {
  for (const Installation& installation : Installations()) {
    SCOPED_TRACE(installation.name);
    testsupport::TestFolder root;
    const std::string paper = root / "Paper";
    const std::string temp = root / "temp";
    ASSERT_TRUE(platform::CreateDirectory(temp));
    testsupport::WriteFileBytes(root / "papers.qpm", Package());
    const std::vector<std::string> apply = {"apply", Native(root / "papers.qpm"), "--paper-folder", Native(paper), "--json"};

    // The same paper folder path for both, as the log names files by path.
    installation.intact(paper);
    const QpmRun intactApply = RunQpm(apply, temp);
    const FolderFiles expected = ReadFolderFiles(paper);
    testsupport::RemoveTree(paper);

    installation.broken(paper, root / "spare");
    const FolderFiles broken = ReadFolderFiles(paper);
    const QpmRun dry = RunQpm({"repair", "--paper-folder", Native(paper), "--dry-run", "--json"}, temp);
    EXPECT_EQ(ReadFolderFiles(paper), broken) << "the dry run wrote in the paper folder";
    const QpmRun repair = RunQpm({"repair", "--paper-folder", Native(paper), "--json"}, temp);
    EXPECT_EQ(repair.exitCode, installation.repairExit) << repair.out << repair.err;
    EXPECT_EQ(dry.exitCode, repair.exitCode) << dry.out;
    // The index is the only file it writes: a maker file that cannot be read
    // is left as it is.
    const auto changes = ChangesBetween(broken, ReadFolderFiles(paper));
    EXPECT_EQ(changes, (std::map<std::string, std::string>{{"QMPLHEAD.QPL", installation.indexChange}}));
    EXPECT_EQ(ChangesOf(json::parse(dry.out)), changes);
    EXPECT_EQ(json::parse(repair.out)["ok"], installation.repairExit == 0) << repair.out;

    const QpmRun check = RunQpm({"check", "--paper-folder", Native(paper), "--json"}, temp);
    EXPECT_EQ(FilesNamedByCheck(check), installation.checkDifferences) << check.out;

    const QpmRun repairedApply = RunQpm(apply, temp);
    EXPECT_EQ(repairedApply.exitCode, intactApply.exitCode) << repairedApply.out;
    EXPECT_EQ(json::parse(repairedApply.out)["papers"], json::parse(intactApply.out)["papers"]);
    const FolderFiles result = ReadFolderFiles(paper);
    EXPECT_EQ(ChangesBetween(expected, result), (std::map<std::string, std::string>()));
  }
}

// Auxiliary folder names go into the index, and runs copy files into them:
// anything but two plain names is refused before the folder is touched.
TEST(QpmRepair, RefusesAuxiliaryFolderNamesThatAreNotTwoPlainNames) {
  testsupport::TestFolder root;
  const std::string paper = root / "Paper";
  ASSERT_TRUE(samples::WriteSamplePaperFolder(paper, {kA1}));
  ASSERT_TRUE(platform::DeleteFile(Path(paper, "QMPLHEAD.QPL")));
  for (const std::string names : {"..,jpg", "emf,sub/jpg", "emf,C:x", "emf"}) {
    SCOPED_TRACE(names);
    const QpmRun run = RunQpm({"repair", "--paper-folder", Native(paper), "--aux-folders", names}, root.Path());
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_FALSE(testsupport::FileExists(Path(paper, "QMPLHEAD.QPL")));
  }
  const QpmRun run = RunQpm({"repair", "--paper-folder", Native(paper), "--aux-folders", "E2,J2", "--json"}, root.Path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(json::parse(run.out)["aux_folders"], json::array({"E2", "J2"}));
}

}  // namespace
