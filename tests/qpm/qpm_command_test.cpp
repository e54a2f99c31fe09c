// qpm as its users run it: the built program started on fixture files, its
// exit code, output and the files it leaves checked.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/filesystem.h"
#include "qpm_runner.h"
#include "support/test_folder.h"
#include "update/run_record.h"
#include "support/update_run_fixture.h"

namespace {

using nlohmann::json;
using qpmtest::Native;
using qpmtest::QpmRun;
using qpmtest::RunQpm;
using qpmtest::Slurp;
using qpmtest::Utf8;
using updatetest::Paper;
using updatetest::PaperFolder;

Paper Named(const std::string& name) {
  Paper paper;
  paper.name = name;
  return paper;
}

// A paper folder whose index knows the maker エーワン with QMPLA1.QPL holding
// one paper, and two definitions in the work folder (the second with an
// attachment pair and a preview beside it), packed into a package.
class QpmRoundTrip : public testing::Test {
 protected:
  void SetUp() override {
    folder.WriteIndex({{"エーワン", 3, {"QMPLA1.QPL"}}});
    folder.WriteMakerFile("QMPLA1.QPL", {Named("A-050")});
    ASSERT_TRUE(platform::CreateDirectory(folder.PaperPath("emf")));
    ASSERT_TRUE(platform::CreateDirectory(folder.PaperPath("jpg")));
    definition1 = folder.WriteDefinition("a100.qps", Named("A-100"));
    Paper withFiles = Named("A-200");
    withFiles.attachments = {{"a.emf", "b.emf"}};
    withFiles.preview = "x.jpg";
    definition2 = folder.WriteDefinition("a200.qps", withFiles);
    for (const char* name : {"a.emf", "b.emf", "x.jpg"}) testsupport::WriteFileText(folder.work_ + "\\" + name, name);
    packagePath = folder.root_ / "papers.qpm";
    const QpmRun pack = RunQpm({"pack", Native(packagePath), Native(definition1), Native(definition2), "--product",
                             Utf8("a100.qps=品番100"), "--target", "a200.qps=QMPLA1.QPL"},
                            folder.temp_);
    ASSERT_EQ(pack.exitCode, 0) << pack.err;
  }

  PaperFolder folder;
  std::string definition1, definition2, packagePath;
};

TEST_F(QpmRoundTrip, ListShowsWhatPackWrote) {
  const QpmRun list = RunQpm({"list", Native(packagePath), "--json"}, folder.temp_);
  ASSERT_EQ(list.exitCode, 0) << list.err;
  const json papers = json::parse(list.out)["papers"];
  ASSERT_EQ(papers.size(), 2u);
  EXPECT_EQ(papers[0]["product"], Utf8("品番100"));
  EXPECT_EQ(papers[0]["target"], "");
  EXPECT_EQ(papers[0]["member"], "a100.qps");
  EXPECT_EQ(papers[0]["attached"], json::array());
  EXPECT_TRUE(papers[0]["extra"].is_null());
  EXPECT_EQ(papers[1]["product"], "A-200");  // the paper name by default
  EXPECT_EQ(papers[1]["target"], "QMPLA1.QPL");
  EXPECT_EQ(papers[1]["attached"], json::array({"a.emf", "b.emf", "x.jpg"}));
}

TEST_F(QpmRoundTrip, ApplyInstallsEveryPaperAndCheckAgrees) {
  const QpmRun apply = RunQpm({"apply", Native(packagePath), "--paper-folder", Native(folder.paper_), "--json"}, folder.temp_);
  ASSERT_EQ(apply.exitCode, 0) << apply.out << apply.err;
  const json result = json::parse(apply.out);
  EXPECT_EQ(result["ok"], true);
  EXPECT_EQ(result["message"], Utf8("正常に終了しました"));
  ASSERT_EQ(result["papers"].size(), 2u);
  EXPECT_EQ(result["papers"][0]["result"], "added");
  EXPECT_EQ(result["papers"][1]["result"], "added");
  EXPECT_EQ(folder.PapersIn("QMPLA1.QPL"), (std::vector<std::string>{"A-050", "A-100", "A-200"}));
  EXPECT_TRUE(testsupport::FileExists(folder.PaperPath("emf\\a.emf")));
  EXPECT_TRUE(testsupport::FileExists(folder.PaperPath("emf\\b.emf")));
  EXPECT_TRUE(testsupport::FileExists(folder.PaperPath("jpg\\x.jpg")));
  EXPECT_FALSE(testsupport::FileExists(folder.temp_ + "\\QPMTEMP"));
  EXPECT_TRUE(folder.TempLeftovers().empty());

  const QpmRun check = RunQpm({"check", "--paper-folder", Native(folder.paper_)}, folder.temp_);
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;

  // Applying again takes nothing: every row answers 1 and the run succeeds.
  const QpmRun again = RunQpm({"apply", Native(packagePath), "--paper-folder", Native(folder.paper_)}, folder.temp_);
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.out, Utf8("品番100\t\nA-200\t\n正常に終了しました\n"));
}

TEST_F(QpmRoundTrip, ApplyLeavesOutExcludedPapers) {
  const QpmRun apply = RunQpm({"apply", Native(packagePath), "--paper-folder", Native(folder.paper_), "--exclude",
                            Utf8("品番100"), "--json"},
                           folder.temp_);
  ASSERT_EQ(apply.exitCode, 0) << apply.err;
  const json result = json::parse(apply.out);
  ASSERT_EQ(result["papers"].size(), 1u);
  EXPECT_EQ(result["papers"][0]["product"], "A-200");
  EXPECT_EQ(folder.PapersIn("QMPLA1.QPL"), (std::vector<std::string>{"A-050", "A-200"}));
}

TEST_F(QpmRoundTrip, ApplyWithoutIndexFails) {
  ASSERT_TRUE(platform::DeleteFile(folder.IndexPath()));
  const QpmRun apply = RunQpm({"apply", Native(packagePath), "--paper-folder", Native(folder.paper_)}, folder.temp_);
  EXPECT_EQ(apply.exitCode, 1);
  EXPECT_NE(apply.out.find(Utf8("更新に失敗しました")), std::string::npos);
  EXPECT_TRUE(testsupport::FileExists(folder.LogPath()));
}

TEST_F(QpmRoundTrip, CheckReportsAMakerFileTheIndexDoesNotMatch) {
  folder.WriteMakerFile("QMPLA1.QPL", {Named("A-050"), Named("Z-999")});
  folder.WriteMakerFile("QMPLZZ.QPL", {Named("Q-1")});
  const QpmRun check = RunQpm({"check", "--paper-folder", Native(folder.paper_), "--json"}, folder.temp_);
  EXPECT_EQ(check.exitCode, 1);
  const json result = json::parse(check.out);
  EXPECT_EQ(result["ok"], false);
  const std::string differences = result["differences"].dump();
  EXPECT_NE(differences.find("QMPLZZ.QPL: on disk, not in the index"), std::string::npos) << differences;
  EXPECT_NE(differences.find("QMPLA1.QPL"), std::string::npos) << differences;
}

// What a run killed after replacing a maker file leaves: the file holds a
// paper the index does not list yet, and the run record names the file.
TEST_F(QpmRoundTrip, CheckReportsAnInterruptedRunAndApplyRecoversIt) {
  folder.WriteMakerFile("QMPLA1.QPL", {Named("A-050"), Named("A-070")});
  ASSERT_TRUE(update::WriteRunRecord(folder.paper_, {"QMPLA1.QPL"}));
  const QpmRun check = RunQpm({"check", "--paper-folder", Native(folder.paper_), "--json"}, folder.temp_);
  EXPECT_EQ(check.exitCode, 1);
  const json result = json::parse(check.out);
  EXPECT_EQ(result["interrupted_run"], json::array({"QMPLA1.QPL"}));
  EXPECT_NE(result["differences"].dump().find("interrupted run"), std::string::npos) << check.out;

  const QpmRun apply = RunQpm({"apply", Native(packagePath), "--paper-folder", Native(folder.paper_)}, folder.temp_);
  ASSERT_EQ(apply.exitCode, 0) << apply.out << apply.err;
  EXPECT_EQ(folder.PapersIn("QMPLA1.QPL"), (std::vector<std::string>{"A-050", "A-070", "A-100", "A-200"}));
  EXPECT_FALSE(testsupport::FileExists(update::RunRecordPath(folder.paper_)));
  const QpmRun after = RunQpm({"check", "--paper-folder", Native(folder.paper_), "--json"}, folder.temp_);
  EXPECT_EQ(after.exitCode, 0) << after.out;
  EXPECT_TRUE(json::parse(after.out)["interrupted_run"].is_null());
}

TEST_F(QpmRoundTrip, InspectRecognisesEachKindOfFile) {
  ASSERT_EQ(RunQpm({"apply", Native(packagePath), "--paper-folder", Native(folder.paper_)}, folder.temp_).exitCode, 0);
  struct Case {
    std::string path, kind;
  };
  for (const Case& c : {Case{packagePath, "package"}, Case{folder.PaperPath("QMPLA1.QPL"), "maker file"},
                        Case{folder.IndexPath(), "index"}, Case{definition2, "definition"}}) {
    const QpmRun inspect = RunQpm({"inspect", Native(c.path), "--json"}, folder.temp_);
    ASSERT_EQ(inspect.exitCode, 0) << c.kind << inspect.err;
    const json summary = json::parse(inspect.out);
    EXPECT_EQ(summary["kind"], c.kind);
    if (c.kind == "package") {
      EXPECT_EQ(summary["items"][1]["attached"].size(), 3u);
    } else if (c.kind == "maker file") {
      EXPECT_EQ(summary["papers"].size(), 3u);
    } else if (c.kind == "index") {
      EXPECT_EQ(summary["maker_entries"][0]["files"][0]["papers"].size(), 3u);
    }
    if (c.kind == "definition") {
      EXPECT_EQ(summary["body"]["paper_name"], "A-200");
      EXPECT_EQ(summary["body"]["preview"], "x.jpg");
      EXPECT_EQ(summary["version"], "1.4");
    }
  }
  testsupport::WriteFileText(folder.root_ / "junk.bin", std::string(300, 'x'));
  const QpmRun junk = RunQpm({"inspect", Native(folder.root_ / "junk.bin")}, folder.temp_);
  EXPECT_EQ(junk.exitCode, 1);
  EXPECT_NE(junk.err.find("unknown tag"), std::string::npos);
}

// The keys of a JSON tree that are not snake_case, with where they are.
void CollectKeysNotInSnakeCase(const json& node, const std::string& where, std::vector<std::string>& found) {
  static const std::regex snakeCase("[a-z][a-z0-9]*(_[a-z0-9]+)*");
  if (node.is_object()) {
    for (auto it = node.begin(); it != node.end(); ++it) {
      if (!std::regex_match(it.key(), snakeCase)) found.push_back(where + "." + it.key());
      CollectKeysNotInSnakeCase(it.value(), where + "." + it.key(), found);
    }
  } else if (node.is_array()) {
    for (const json& element : node) CollectKeysNotInSnakeCase(element, where + "[]", found);
  }
}

// Every key qpm prints is snake_case (check's "interrupted_run" was once
// "interruptedRun"), in the output of every command that prints JSON.
TEST_F(QpmRoundTrip, EveryJsonKeyIsSnakeCase) {
  const std::string paper = Native(folder.paper_);
  std::vector<std::vector<std::string>> commands = {
      {"list", Native(packagePath), "--json"},
      {"apply", Native(packagePath), "--paper-folder", paper, "--dry-run", "--json"},
      {"apply", Native(packagePath), "--paper-folder", paper, "--json"},
      {"inspect", Native(packagePath), "--json"},
      {"inspect", Native(folder.PaperPath("QMPLA1.QPL")), "--json"},
      {"inspect", Native(folder.IndexPath()), "--json"},
      {"inspect", Native(definition2), "--json"},
      {"check", "--paper-folder", paper, "--json"}};
  std::vector<std::string> found;
  for (const std::vector<std::string>& command : commands) {
    const QpmRun run = RunQpm(command, folder.temp_);
    ASSERT_FALSE(run.out.empty()) << command[0] << run.err;
    CollectKeysNotInSnakeCase(json::parse(run.out), command[0], found);
  }
  // check with every part filled: a file the index does not list, a run record.
  folder.WriteMakerFile("QMPLZZ.QPL", {Named("Q-1")});
  ASSERT_TRUE(update::WriteRunRecord(folder.paper_, {"QMPLA1.QPL"}));
  const QpmRun check = RunQpm({"check", "--paper-folder", paper, "--json"}, folder.temp_);
  ASSERT_FALSE(json::parse(check.out)["interrupted_run"].is_null()) << check.out;
  CollectKeysNotInSnakeCase(json::parse(check.out), "check", found);
  EXPECT_TRUE(found.empty()) << testing::PrintToString(found);
}

// Hostile packages: the command fails cleanly and writes nothing outside
// its work folder.
TEST_F(QpmRoundTrip, BrokenPackagesFailWithExitOne) {
  const testsupport::Bytes good = testsupport::ReadFileBytes(packagePath);
  struct Case {
    const char* name;
    testsupport::Bytes bytes;
  };
  testsupport::Bytes truncated(good.begin(), good.begin() + 150);
  testsupport::Bytes hugeLength = good;
  for (size_t i = 0; i < 4; ++i) hugeLength[144 + i] = 0xFF;  // the first item's first length
  for (const Case& c : {Case{"truncated", truncated}, Case{"huge", hugeLength}, Case{"empty", {}}}) {
    const std::string path = folder.root_ / (std::string(c.name) + ".qpm");
    testsupport::WriteFileBytes(path, c.bytes);
    const QpmRun list = RunQpm({"list", Native(path)}, folder.temp_);
    EXPECT_EQ(list.exitCode, 1) << c.name;
    EXPECT_FALSE(list.err.empty()) << c.name;
    const QpmRun apply = RunQpm({"apply", Native(path), "--paper-folder", Native(folder.paper_)}, folder.temp_);
    EXPECT_EQ(apply.exitCode, 1) << c.name;
  }
  EXPECT_EQ(folder.PapersIn("QMPLA1.QPL"), std::vector<std::string>{"A-050"});
}

TEST(QpmCommand, MemberNamesWithFolderPartsAreNeverWritten) {
  PaperFolder folder;
  folder.WriteIndex({{"エーワン", 3, {"QMPLA1.QPL"}}});
  folder.WriteMakerFile("QMPLA1.QPL", {Named("A-050")});
  const std::string definition = folder.WriteDefinition("x.qps", Named("A-300"));
  const testsupport::Bytes bytes = testsupport::ReadFileBytes(definition);
  // A package built by hand whose main member climbs out of the work folder.
  const std::string packagePath = folder.root_ / "evil.qpm";
  const QpmRun pack = RunQpm({"pack", Native(packagePath), Native(definition)}, folder.temp_);
  ASSERT_EQ(pack.exitCode, 0) << pack.err;
  testsupport::Bytes evil = testsupport::ReadFileBytes(packagePath);
  const std::string from = "x.qps";
  const auto at = std::search(evil.begin(), evil.end(), from.begin(), from.end());
  ASSERT_NE(at, evil.end());
  std::copy_n(std::string("\\.qps").begin(), 5, at);  // same length: "\.qps"
  testsupport::WriteFileBytes(packagePath, evil);

  // The paper fails without being reported to the updater, so the run itself
  // succeeds, as the dialog would say; the exit code and "ok" say a paper is
  // missing, and why.
  const QpmRun apply = RunQpm({"apply", Native(packagePath), "--paper-folder", Native(folder.paper_), "--json"}, folder.temp_);
  EXPECT_EQ(apply.exitCode, 1);
  const json result = json::parse(apply.out);
  EXPECT_EQ(result["ok"], false);
  EXPECT_EQ(result["message"], Utf8("正常に終了しました"));
  EXPECT_EQ(result["error"]["code"], "not_applied");
  EXPECT_EQ(result["error"]["message"], "1 of 1 papers were not applied");
  EXPECT_EQ(result["papers"][0]["result"], "failed");
  EXPECT_EQ(result["papers"][0]["extraction"]["reason"], "bad_name");
  EXPECT_FALSE(testsupport::FileExists(folder.temp_ + "\\.qps"));
  EXPECT_EQ(folder.PapersIn("QMPLA1.QPL"), std::vector<std::string>{"A-050"});
}

std::string ArchiveData(const std::string& name) {
  const char* root = std::getenv("PAPERHELPER_TEST_DATA");
  return std::string(root ? root : "tests/data") + "/archive/" + name;
}

TEST(QpmCommand, ExpandReadsArchivesOfARealLhaArchiver) {
  testsupport::TestFolder folder;
  for (const char* name : {"jlha_lh5_text.lzh", "jlha_lh0_text.lzh"}) {
    const std::string output = Native(folder / "out.txt");
    const QpmRun expand = RunQpm({"expand", ArchiveData(name), output}, folder.Path());
    ASSERT_EQ(expand.exitCode, 0) << name << expand.err;
    EXPECT_EQ(Slurp(output), Slurp(ArchiveData("text.txt"))) << name;
  }
}

TEST(QpmCommand, ExpandReportsTheResultCodeOfABrokenArchive) {
  testsupport::TestFolder folder;
  std::string archive = Slurp(ArchiveData("jlha_lh5_text.lzh"));
  archive[1] = static_cast<char>(archive[1] + 1);  // header checksum off by one
  const std::string broken = folder / "broken.lzh";
  testsupport::WriteFileText(broken, archive);
  const QpmRun expand = RunQpm({"expand", Native(broken), Native(folder / "out.txt")}, folder.Path());
  EXPECT_EQ(expand.exitCode, 1);
  EXPECT_EQ(expand.err.substr(0, 9), "20000004\n");
  EXPECT_NE(expand.err.find(Utf8("予期しないエラー(20000004)")), std::string::npos) << expand.err;
}

TEST(QpmCommand, CompressThenExpandGivesTheInputBack) {
  testsupport::TestFolder folder;
  std::string input;
  for (int i = 0; i < 5000; ++i) input += "paper " + std::to_string(i % 97) + "\n";
  testsupport::WriteFileText(folder / "in.txt", input);
  for (const char* method : {"lh5", "lh4", "lh0"}) {
    ASSERT_EQ(RunQpm({"compress", Native(folder / "in.txt"), Native(folder / "a.lzh"), "--method", method}, folder.Path())
                  .exitCode,
              0);
    const QpmRun expand = RunQpm({"expand", Native(folder / "a.lzh"), Native(folder / "out.txt")}, folder.Path());
    ASSERT_EQ(expand.exitCode, 0) << method << expand.err;
    EXPECT_EQ(Slurp(Native(folder / "out.txt")), input) << method;
  }
}

// An archive of 9,000 bytes whose stored CRC is off by one: it expands whole
// and then fails its checksum (1000000E).
std::string ArchiveWithWrongCrc(const testsupport::TestFolder& folder) {
  std::string input;
  for (int i = 0; i < 900; ++i) input += "line " + std::to_string(i % 1000) + "\n";
  input.resize(9000, '.');
  testsupport::WriteFileText(folder / "in.txt", input);
  EXPECT_EQ(RunQpm({"compress", Native(folder / "in.txt"), Native(folder / "a.lzh")}, folder.Path()).exitCode, 0);
  std::string archive = Slurp(Native(folder / "a.lzh"));
  // The CRC lies at H - 3 (H: the first byte); the header checksum follows it.
  const size_t crcAt = static_cast<unsigned char>(archive[0]) - 3;
  archive[crcAt] = static_cast<char>(archive[crcAt] + 1);
  archive[1] = static_cast<char>(archive[1] + 1);
  testsupport::WriteFileText(folder / "bad.lzh", archive);
  return Native(folder / "bad.lzh");
}

TEST(QpmCommand, AFailedExpandRemovesTheOutputItCreatedAndNamesItAsGiven) {
  testsupport::TestFolder folder;
  const std::string bad = ArchiveWithWrongCrc(folder);
  const std::string output = Native(folder / "out.bin");
  const QpmRun expand = RunQpm({"expand", bad, output}, folder.Path());
  EXPECT_EQ(expand.exitCode, 1);
  EXPECT_EQ(expand.err.substr(0, 9), "1000000E\n");
  EXPECT_NE(expand.err.find(Utf8("展開ファイル " + output + " のチェックサムが一致しません。")), std::string::npos)
      << expand.err;
  EXPECT_FALSE(testsupport::FileExists(folder / "out.bin"));
}

// An archive whose method the reader does not know ("-lh9-"): refused once
// its output is made (20000005).
std::string ArchiveWithUnknownMethod(const testsupport::TestFolder& folder) {
  testsupport::WriteFileText(folder / "in.txt", std::string(5000, 'x'));
  EXPECT_EQ(RunQpm({"compress", Native(folder / "in.txt"), Native(folder / "a.lzh")}, folder.Path()).exitCode, 0);
  std::string archive = Slurp(Native(folder / "a.lzh"));
  archive[5] = '9';                                      // "-lh5-" -> "-lh9-"
  archive[1] = static_cast<char>(archive[1] + '9' - '5');  // the header checksum is a sum
  testsupport::WriteFileText(folder / "bad.lzh", archive);
  return Native(folder / "bad.lzh");
}

// An archive of 200,000 varied bytes whose compressed stream is overwritten
// half-way: the reader has written part of the output when it fails.
std::string ArchiveWithDamagedStream(const testsupport::TestFolder& folder) {
  std::string input;
  for (uint32_t i = 0, x = 1; i < 200000; ++i) {
    x = x * 1103515245u + 12345u;
    input += static_cast<char>('a' + (x >> 16) % 7);
  }
  testsupport::WriteFileText(folder / "in.txt", input);
  EXPECT_EQ(RunQpm({"compress", Native(folder / "in.txt"), Native(folder / "a.lzh")}, folder.Path()).exitCode, 0);
  std::string archive = Slurp(Native(folder / "a.lzh"));
  for (size_t i = archive.size() / 2; i < archive.size() / 2 + 64; ++i) archive[i] = static_cast<char>(0xFF);
  testsupport::WriteFileText(folder / "bad.lzh", archive);
  return Native(folder / "bad.lzh");
}

TEST(QpmCommand, AFailedExpandLeavesAnOutputThatWasThereBeforeByteForByte) {
  using MakeArchive = std::string (*)(const testsupport::TestFolder&);
  const std::pair<const char*, MakeArchive> cases[] = {{"wrong checksum", ArchiveWithWrongCrc},
                                                       {"unknown method", ArchiveWithUnknownMethod},
                                                       {"damaged stream", ArchiveWithDamagedStream}};
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    testsupport::TestFolder folder;
    const std::string bad = make(folder);
    testsupport::WriteFileText(folder / "out.bin", "older output, kept whole");
    const std::vector<std::string> before = testsupport::ListFolder(folder.Path());
    const QpmRun expand = RunQpm({"expand", bad, Native(folder / "out.bin")}, folder.Path());
    EXPECT_EQ(expand.exitCode, 1);
    const std::string now = Slurp(Native(folder / "out.bin"));
    EXPECT_TRUE(now == "older output, kept whole") << "OUTPUT now holds " << now.size() << " bytes; " << expand.err;
    EXPECT_EQ(testsupport::ListFolder(folder.Path()), before);  // nothing of its own left beside it
  }
}

TEST(QpmCommand, CompressRefusesAnInputTheFormatCannotDescribe) {
  testsupport::TestFolder folder;
  // A sparse file of exactly 4 GiB: one byte more than a 32-bit size holds.
  const std::string big = Native(folder / "big.bin");
  testsupport::WriteFileText(folder / "big.bin", "");
  ASSERT_EQ(truncate(big.c_str(), 0x100000000ll), 0);
  const QpmRun compress = RunQpm({"compress", big, Native(folder / "big.lzh")}, folder.Path());
  EXPECT_EQ(compress.exitCode, 1);
  EXPECT_NE(compress.err.find(big + " is too large for an LHA archive (4294967296 bytes"), std::string::npos)
      << compress.err;
  EXPECT_FALSE(testsupport::FileExists(folder / "big.lzh"));
}

TEST(QpmCommand, ExtractPrintsPathsInTheNativeForm) {
  PaperFolder folder;
  const std::string definition = folder.WriteDefinition("x.qps", Named("A-300"));
  const std::string packagePath = folder.root_ / "p.qpm";
  ASSERT_EQ(RunQpm({"pack", Native(packagePath), Native(definition)}, folder.temp_).exitCode, 0);
  const QpmRun extract = RunQpm({"extract", Native(packagePath), Native(folder.root_ / "out")}, folder.temp_);
  ASSERT_EQ(extract.exitCode, 0) << extract.err;
  EXPECT_EQ(extract.out, Native(folder.root_ / "out") + "/x.qps\n");
}

TEST(QpmCommand, UsageErrorsExitTwo) {
  testsupport::TestFolder folder;
  EXPECT_EQ(RunQpm({}, folder.Path()).exitCode, 2);
  EXPECT_EQ(RunQpm({"frobnicate"}, folder.Path()).exitCode, 2);
  EXPECT_EQ(RunQpm({"list"}, folder.Path()).exitCode, 2);
  EXPECT_EQ(RunQpm({"compress", "a", "b", "--method", "lh9"}, folder.Path()).exitCode, 2);
  const QpmRun help = RunQpm({"apply", "--help"}, folder.Path());
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--paper-folder"), std::string::npos);
  EXPECT_EQ(RunQpm({"--version"}, folder.Path()).exitCode, 0);
}

}  // namespace
