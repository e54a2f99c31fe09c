// qpm inspect and qpm check on a paper folder that may not be written (a
// backup, a CD, a folder of another user): both only read, so both work
// there, and the folder stays exactly as it was. The file layer refuses to
// open a file without write permission for writing even for root, so the
// folder is read-only for this test whoever runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "samples/sample_installation.h"
#include "qpm_runner.h"
#include "support/test_folder.h"

namespace {

using nlohmann::json;
using qpmtest::Native;
using qpmtest::QpmRun;
using qpmtest::RunQpm;
namespace fs = std::filesystem;

// Takes every write permission from a folder tree, as "chmod -R a-w" does,
// and gives the owner's back at the end so that the tree can be removed.
class ReadOnlyTree {
 public:
  explicit ReadOnlyTree(const std::string& nativeRoot) : root_(nativeRoot) {
    Change(fs::perm_options::remove, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
  }
  ~ReadOnlyTree() { Change(fs::perm_options::add, fs::perms::owner_write); }
  ReadOnlyTree(const ReadOnlyTree&) = delete;
  ReadOnlyTree& operator=(const ReadOnlyTree&) = delete;

 private:
  void Change(fs::perm_options how, fs::perms which) {
    fs::permissions(root_, which, how);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_))
      fs::permissions(entry.path(), which, how);
  }

  fs::path root_;
};

// Every file of a tree with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& nativeRoot) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(nativeRoot)) {
    const std::string name = fs::relative(entry.path(), nativeRoot).string();
    files[name] = entry.is_regular_file() ? qpmtest::Slurp(entry.path().string()) : "(folder)";
  }
  return files;
}

// The demo's installation: two makers, two maker files, three papers.
std::vector<samples::SampleMakerFile> InstalledMakerFiles() {
  using samples::MakeSamplePaper;
  return {{"QMPLA1.QPL", {MakeSamplePaper("A-28171 宛名ラベル 12面", 1, 0), MakeSamplePaper("A-28172 宛名ラベル 24面", 2, 0)}},
          {"QMPLEC.QPL", {MakeSamplePaper("EC-100 CD-Rラベル", 1, 0, "エレコム", 5)}}};
}

class QpmReadOnlyFolder : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(samples::WriteSamplePaperFolder(paper_, InstalledMakerFiles()));
    before_ = Snapshot(Native(paper_));
    readOnly_ = std::make_unique<ReadOnlyTree>(Native(paper_));
  }

  void TearDown() override {
    readOnly_.reset();
    EXPECT_EQ(Snapshot(Native(paper_)), before_);
    EXPECT_TRUE(testsupport::ListFolder(temp_.Path()).empty());
  }

  testsupport::TestFolder root_;
  testsupport::TestFolder temp_;
  std::string paper_ = root_ / "Paper";
  std::map<std::string, std::string> before_;
  std::unique_ptr<ReadOnlyTree> readOnly_;
};

TEST_F(QpmReadOnlyFolder, CheckFindsTheIndexInLineWithTheMakerFiles) {
  const QpmRun check = RunQpm({"check", "--paper-folder", Native(paper_), "--json"}, temp_.Path());
  ASSERT_EQ(check.exitCode, 0) << check.out << check.err;
  const json result = json::parse(check.out);
  EXPECT_TRUE(result["ok"].get<bool>());
  ASSERT_EQ(result["files"].size(), 2u);
  for (const json& file : result["files"]) EXPECT_TRUE(file["ok"].get<bool>()) << file.dump();
}

TEST_F(QpmReadOnlyFolder, InspectSummarisesTheIndexAndEachMakerFile) {
  const QpmRun index = RunQpm({"inspect", Native(paper_ + "\\QMPLHEAD.QPL"), "--json"}, temp_.Path());
  ASSERT_EQ(index.exitCode, 0) << index.err;
  const json indexSummary = json::parse(index.out);
  EXPECT_EQ(indexSummary["kind"], "index");
  ASSERT_EQ(indexSummary["maker_entries"].size(), 2u);
  EXPECT_EQ(indexSummary["maker_entries"][0]["files"][0]["papers"].size(), 2u);
  EXPECT_EQ(indexSummary["aux_folder_1"], "emf");

  for (const auto& [fileName, papers] : {std::pair{"QMPLA1.QPL", 2u}, std::pair{"QMPLEC.QPL", 1u}}) {
    const QpmRun maker = RunQpm({"inspect", Native(paper_ + "\\" + fileName), "--json"}, temp_.Path());
    ASSERT_EQ(maker.exitCode, 0) << fileName << maker.err;
    const json summary = json::parse(maker.out);
    EXPECT_EQ(summary["kind"], "maker file");
    EXPECT_EQ(summary["papers"].size(), papers) << fileName;
  }
}

}  // namespace
