// qpm apply --dry-run against the real run that follows it: the dry run
// leaves every byte of the paper folder as it was, and says what the real run
// then does (the same answers, the same exit code, and as changes exactly the
// files the real run creates, replaces or deletes).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "samples/sample_installation.h"
#include "paperfiles/replacement_file.h"
#include "platform/filesystem.h"
#include "qpm_runner.h"
#include "support/test_folder.h"
#include "update/run_record.h"

namespace {

using samples::SampleMakerFile;
using samples::SamplePackageItem;
using samples::MakeSamplePaper;
using samples::SamplePaper;
using nlohmann::json;
using qpmtest::ChangesBetween;
using qpmtest::Native;
using qpmtest::ReadFolderFiles;
using qpmtest::QpmRun;
using qpmtest::RunQpm;
using qpmtest::Utf8;

SamplePackageItem Item(const SamplePaper& paper, const std::string& target = "") {
  SamplePackageItem item;
  item.paper = paper;
  item.productNumber = paper.name;
  item.memberName = paper.name + ".qps";
  item.targetFileName = target;
  return item;
}

SamplePackageItem WithAttachments(SamplePaper paper) {
  const std::string stem = paper.name;
  paper.attachments = {{stem + "-a.emf", stem + "-b.emf"}};
  paper.preview = stem + ".jpg";
  SamplePackageItem item = Item(paper);
  for (const std::string& name : {stem + "-a.emf", stem + "-b.emf", stem + ".jpg"})
    item.attachedFiles.push_back({name, std::vector<uint8_t>(name.begin(), name.end())});
  return item;
}

std::map<std::string, std::string> ChangesOf(const json& result) {
  std::map<std::string, std::string> changes;
  for (const json& change : result["changes"]) changes[change["path"]] = change["action"];
  return changes;
}

struct Scenario {
  const char* name;
  std::vector<SampleMakerFile> installed;
  std::vector<SamplePackageItem> items;
  int exitCode;  // what both runs must answer
  // Spoils the installed folder before the runs (optional).
  std::function<void(const std::string& paperFolder)> spoil;
};

// What a run left in the temporary folder, looking inside the program's own
// private folder there ("paperhelper-<uid>", which stays once made).
std::vector<std::string> LeftInTemp(const std::string& temp) {
  std::vector<std::string> left;
  for (const std::string& name : testsupport::ListFolder(temp)) {
    if (name.rfind("paperhelper-", 0) != 0) {
      left.push_back(name);
      continue;
    }
    for (const std::string& inner : testsupport::ListFolder(temp + "\\" + name)) left.push_back(name + "\\" + inner);
  }
  return left;
}

std::vector<Scenario> Scenarios() {
  const std::vector<SampleMakerFile> installed = {
      {"QMPLA1.QPL", {MakeSamplePaper("A-OLD", 1, 0), MakeSamplePaper("A-NEW", 2, 0)}},
      {"QMPLEC.QPL", {MakeSamplePaper("E-1", 1, 0, "エレコム", 5)}},
  };
  SamplePackageItem notADefinition = Item(MakeSamplePaper("A-TXT", 1, 0));
  notADefinition.memberName = "A-TXT.txt";
  return {
      {"new papers with attachments", installed, {WithAttachments(MakeSamplePaper("A-2", 1, 0)), Item(MakeSamplePaper("A-3", 1, 0))}, 0, {}},
      {"older and newer revisions", installed, {Item(MakeSamplePaper("A-OLD", 1, 5)), Item(MakeSamplePaper("A-NEW", 1, 9))}, 0, {}},
      {"everything already current", installed, {Item(MakeSamplePaper("A-NEW", 2, 0)), Item(MakeSamplePaper("E-1", 1, 0, "エレコム", 5))}, 0,
       {}},
      {"a new maker", installed, {Item(MakeSamplePaper("K-1", 1, 0, "コクヨ", 7)), Item(MakeSamplePaper("A-4", 1, 0))}, 0, {}},
      {"a member that is no definition", installed, {notADefinition, Item(MakeSamplePaper("A-5", 1, 0))}, 1, {}},
      {"an unknown target and an unknown maker", installed,
       {Item(MakeSamplePaper("A-6", 1, 0), "..\\OUT.QPL"), Item(MakeSamplePaper("Z-1", 1, 0, "不明", 99)), Item(MakeSamplePaper("A-7", 1, 0))}, 1, {}},
      // The log names the maker file; its path must be the paper folder's.
      {"a maker file that cannot be read", installed,
       {Item(MakeSamplePaper("E-2", 1, 0, "エレコム", 5), "QMPLEC.QPL"), Item(MakeSamplePaper("A-8", 1, 0))}, 1,
       [](const std::string& paperFolder) {
         testsupport::WriteFileText(paperFolder + "\\QMPLEC.QPL", std::string(40, 'x'));
       }},
      {"no index", installed, {Item(MakeSamplePaper("A-9", 1, 0))}, 1,
       [](const std::string& paperFolder) { (void)platform::DeleteFile(paperFolder + "\\QMPLHEAD.QPL"); }},
      // A killed run: its record names a maker file the index does not list
      // in full yet, and it left a replacement that was never put in place.
      // Recovery shows as changes too: the record and the leftover go.
      {"an interrupted run", installed, {Item(MakeSamplePaper("A-10", 1, 0))}, 0,
       [](const std::string& paperFolder) {
         ASSERT_TRUE(update::WriteRunRecord(paperFolder, {"QMPLA1.QPL"}));
         testsupport::WriteFileText(paperFolder + "\\QMPLEC.QPL" + paperfiles::kReplacementSuffix, "torn");
       }},
  };
}

TEST(QpmDryRun, ChangesNothingAndForetellsTheRealRun) {
  for (const Scenario& scenario : Scenarios()) {
    SCOPED_TRACE(scenario.name);
    testsupport::TestFolder root;
    const std::string paper = root / "Paper";
    const std::string temp = root / "temp";
    const std::string package = root / "papers.qpm";
    ASSERT_TRUE(samples::WriteSamplePaperFolder(paper, scenario.installed));
    if (scenario.spoil) scenario.spoil(paper);
    ASSERT_TRUE(platform::CreateDirectory(temp));
    testsupport::WriteFileBytes(package, samples::BuildSamplePackage(scenario.items));
    const std::vector<std::string> apply = {"apply", Native(package), "--paper-folder", Native(paper), "--json"};
    std::vector<std::string> dryApply = apply;
    dryApply.push_back("--dry-run");

    const auto before = ReadFolderFiles(paper);
    const QpmRun dry = RunQpm(dryApply, temp);
    EXPECT_EQ(ReadFolderFiles(paper), before) << "the dry run wrote in the paper folder";
    EXPECT_EQ(LeftInTemp(temp), std::vector<std::string>()) << "the scratch copy was left behind";

    const QpmRun real = RunQpm(apply, temp);
    const auto after = ReadFolderFiles(paper);

    EXPECT_EQ(real.exitCode, scenario.exitCode) << real.out << real.err;
    EXPECT_EQ(dry.exitCode, real.exitCode) << dry.out << dry.err;
    const json dryResult = json::parse(dry.out);
    const json realResult = json::parse(real.out);
    EXPECT_EQ(dryResult["dry_run"], true);
    EXPECT_FALSE(realResult.contains("dry_run"));
    EXPECT_EQ(dryResult["papers"], realResult["papers"]);
    EXPECT_EQ(dryResult["ok"], realResult["ok"]);
    EXPECT_EQ(dryResult["message"], realResult["message"]);
    // The error the run logs, naming the files of the paper folder itself.
    EXPECT_EQ(dryResult["log"], realResult["log"]);
    EXPECT_EQ(realResult["log"].is_null(), realResult["message"] == Utf8("正常に終了しました")) << realResult["log"];
    const auto changed = ChangesBetween(before, after);
    if (realResult["papers"][0]["result"] == "added") {
      EXPECT_FALSE(changed.empty()) << "a paper was added, no file changed";
    }
    EXPECT_EQ(ChangesOf(dryResult), changed);
  }
}

// The text form: the rows, one line per change, the final message.
TEST(QpmDryRun, PrintsOneLinePerChange) {
  testsupport::TestFolder root;
  const std::string paper = root / "Paper";
  ASSERT_TRUE(samples::WriteSamplePaperFolder(paper, {{"QMPLA1.QPL", {MakeSamplePaper("A-1", 1, 0)}}}));
  testsupport::WriteFileBytes(root / "p.qpm", samples::BuildSamplePackage({WithAttachments(MakeSamplePaper("A-2", 1, 0))}));
  const QpmRun dry = RunQpm({"apply", Native(root / "p.qpm"), "--paper-folder", Native(paper), "--dry-run"}, root.Path());
  EXPECT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(dry.out, Utf8("A-2\t更新しました\n"
                          "replace\tQMPLA1.QPL\n"
                          "replace\tQMPLHEAD.QPL\n"
                          "create\temf/A-2-a.emf\n"
                          "create\temf/A-2-b.emf\n"
                          "create\tjpg/A-2.jpg\n"
                          "正常に終了しました\n"));
}

}  // namespace
