// How much a run writes to make its work safe: the run record is written once
// a run, naming the maker files the index lists besides the first one saved,
// and again only for a file it does not name yet; every maker file saved and
// the index are each written to a replacement and flushed once. A paper's
// attachment and preview files are flushed each, and each folder they were
// copied into once a save, before the maker file that lists them is put in
// place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "paperfiles/replacement_file.h"
#include "platform/fault_injector.h"
#include "platform/win_constants.h"
#include "update/paper_updater.h"
#include "update/run_record.h"
#include "support/update_run_fixture.h"

namespace {

using platform::FaultInjector;
using platform::FileOp;
using updatetest::Named;
using updatetest::Paper;
using updatetest::PaperFolder;

// A paper for one of the maker files of the folder below.
struct Step {
  const char* file;
  const char* paper;
};

struct FlushCase {
  const char* name;
  std::vector<Step> steps;
  int recordWrites;   // records put in place
  int makerSaves;     // maker files saved (each flushed once)
};

class UpdateFlushes : public testing::TestWithParam<FlushCase> {};

// Counts are taken with faults armed that never fire, so that only the
// operations on the files of interest count.
constexpr int kNever = 1 << 30;

TEST_P(UpdateFlushes, TheRecordIsWrittenOnceAndEachFileFlushedOnce) {
  PaperFolder folder;
  folder.WriteIndex({{"エーワン", 3, {"QMPLA1.QPL"}}, {"エレコム", 5, {"QMPLEC.QPL"}}});
  folder.WriteMakerFile("QMPLA1.QPL", {Named("A-1", "エーワン", 3)});
  folder.WriteMakerFile("QMPLEC.QPL", {Named("E-1", "エレコム", 5)});
  std::vector<std::pair<std::string, std::string>> definitions;
  for (const Step& step : GetParam().steps) {
    const std::string maker = std::string(step.file) == "QMPLEC.QPL" ? "エレコム" : "エーワン";
    definitions.emplace_back(folder.WriteDefinition(std::string(step.paper) + ".qps", Named(step.paper, maker, 3)),
                             step.file);
  }

  platform::ScopedFaultReset reset;
  FaultInjector::FailNth(FileOp::kReplace, kNever, platform::kErrorDiskFull, update::kRunRecordName);
  FaultInjector::FailNth(FileOp::kFlush, kNever, platform::kErrorDiskFull, "QMPL*.qphnew");
  update::CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(folder.paper_), update::BeginResult::kReady);
  for (const auto& [definition, target] : definitions)
    EXPECT_EQ(updater.Apply(definition, target), paperfiles::CMakerFile::AddResult::kAdded);
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kSucceeded);

  EXPECT_EQ(FaultInjector::Count(FileOp::kReplace), GetParam().recordWrites);
  EXPECT_EQ(FaultInjector::Count(FileOp::kFlush), GetParam().makerSaves + 1);  // and the index
  EXPECT_FALSE(testsupport::FileExists(update::RunRecordPath(folder.paper_)));
  for (const Step& step : GetParam().steps) {
    const auto papers = folder.PapersIn(step.file);
    ASSERT_TRUE(papers.has_value());
    EXPECT_NE(std::find(papers->begin(), papers->end(), step.paper), papers->end()) << step.paper;
    EXPECT_EQ(folder.ReadIndex()->papersOfFile.at(step.file), *papers);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, UpdateFlushes,
    testing::Values(FlushCase{"NothingApplied", {}, 0, 0},
                    FlushCase{"OneFile", {{"QMPLA1.QPL", "A-2"}}, 1, 1},
                    FlushCase{"BothListedFiles", {{"QMPLEC.QPL", "E-2"}, {"QMPLA1.QPL", "A-2"}}, 1, 2},
                    FlushCase{"BackToTheFirstFile",
                              {{"QMPLA1.QPL", "A-2"}, {"QMPLEC.QPL", "E-2"}, {"QMPLA1.QPL", "A-3"}},
                              1,
                              3},
                    FlushCase{"AFileTheIndexDoesNotList",
                              {{"QMPLA1.QPL", "A-2"}, {"QMPLZZ.QPL", "Z-1"}, {"QMPLA1.QPL", "A-3"}},
                              2,
                              3}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The run's way to the disk, in order: "change <path>" before each change,
// "file <native path>" and "folder <native path>" after each flush.
class FlushLog : public platform::DiskObserver {
 public:
  FlushLog() { FaultInjector::Observe(this); }
  ~FlushLog() override { FaultInjector::Observe(nullptr); }
  void BeforeChange(const std::string& path) override { events.push_back("change " + path); }
  void FileFlushed(intptr_t handle) override {
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(handle);
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    events.push_back("file " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0));
  }
  void FolderFlushed(const std::string& nativeFolder) override { events.push_back("folder " + nativeFolder); }

  // Where the first event of the kind from `from` on that ends with the text
  // stands; npos when none does.
  size_t Find(const std::string& kind, const std::string& ending, size_t from = 0) const {
    for (size_t i = from; i < events.size(); ++i)
      if (events[i].rfind(kind + " ", 0) == 0 && events[i].size() >= ending.size() &&
          events[i].compare(events[i].size() - ending.size(), ending.size(), ending) == 0)
        return i;
    return std::string::npos;
  }
  int Count(const std::string& kind, const std::string& ending) const {
    int count = 0;
    for (const std::string& event : events)
      if (event.rfind(kind + " ", 0) == 0 && event.size() >= ending.size() &&
          event.compare(event.size() - ending.size(), ending.size(), ending) == 0)
        ++count;
    return count;
  }

  std::vector<std::string> events;
};

TEST(UpdateAttachmentFlushes, TheFilesAndTheirFoldersAreOnTheDiskBeforeTheMakerFileListsThem) {
  PaperFolder folder;
  folder.WriteIndex({{"エーワン", 3, {"QMPLA1.QPL"}}});
  folder.WriteMakerFile("QMPLA1.QPL", {Named("A-1", "エーワン", 3)});
  Paper first = Named("A-2", "エーワン", 3);
  first.attachments = {{"a.emf", "b.emf"}};
  first.preview = "x.jpg";
  Paper second = Named("A-3", "エーワン", 3);
  second.attachments = {{"c.emf", ""}};
  const std::string one = folder.WriteDefinition("one.qps", first);
  const std::string two = folder.WriteDefinition("two.qps", second);
  for (const char* name : {"a.emf", "b.emf", "c.emf", "x.jpg"}) testsupport::WriteFileText(folder.work_ + "\\" + name, name);

  FlushLog log;
  update::CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(folder.paper_), update::BeginResult::kReady);
  ASSERT_EQ(updater.SetSourceSubfolders(std::string(), std::string()), update::UpdateResult::kSucceeded);
  EXPECT_EQ(updater.Apply(one, "QMPLA1.QPL"), paperfiles::CMakerFile::AddResult::kAdded);
  EXPECT_EQ(updater.Apply(two, "QMPLA1.QPL"), paperfiles::CMakerFile::AddResult::kAdded);
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kSucceeded);

  // The maker file takes its place when its replacement is put over it.
  const size_t placed = log.Find("change", "\\Paper\\QMPLA1.QPL");
  ASSERT_NE(placed, std::string::npos);
  // Each copy is flushed under the name of its replacement, then put in its place.
  for (const char* file : {"/Paper/emf/a.emf", "/Paper/emf/b.emf", "/Paper/emf/c.emf", "/Paper/jpg/x.jpg"}) {
    const std::string replacement = file + std::string(paperfiles::kReplacementSuffix);
    EXPECT_EQ(log.Count("file", replacement), 1) << file;
    std::string placedAs = std::string(file).substr(1);
    std::replace(placedAs.begin(), placedAs.end(), '/', '\\');
    EXPECT_LT(log.Find("file", replacement), log.Find("change", "\\" + placedAs)) << file;
    EXPECT_LT(log.Find("change", "\\" + placedAs), placed) << file;
  }
  // One flush for each folder that got new names, and for the paper folder,
  // which got the two new folders.
  const size_t lastCopy = log.Find("change", "\\Paper\\emf\\c.emf");
  for (const char* made : {"/Paper/emf", "/Paper/jpg", "/Paper"})
    EXPECT_LT(log.Find("folder", made, lastCopy), placed) << made;
  EXPECT_EQ(log.Count("folder", "/Paper/emf"), 1);
  EXPECT_EQ(log.Count("folder", "/Paper/jpg"), 1);
}

}  // namespace
