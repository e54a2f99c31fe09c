// Running out of memory in the steps of an update run: each allocation a
// step makes is made to fail in turn (support/allocation_failure.h). Every
// code of the memory range that a run raises is reached through the
// updater's own steps, with the answer and the log record it has always
// given, and the paper folder keeps every file as it was. (2002, 2003, 2004,
// 2010 and 2012 have texts in the log's table but nothing raises them.)
#include <gtest/gtest.h>

#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/fault_injector.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"
#include "update/error_report.h"
#include "update/index_repair.h"
#include "update/paper_updater.h"
#include "update/run_record.h"
#include "support/allocation_failure.h"
#include "support/update_run_fixture.h"

namespace {

using paperfiles::CMakerFile;
using testsupport::Bytes;
using update::BeginResult;
using update::UpdateResult;
using updatetest::Named;
using updatetest::PaperFolder;

// Longer than a string holds without an allocation of its own, so that
// their copies can fail.
const std::string kAuxName1 = "attachment-files";
const std::string kAuxName2 = "paper-preview-files";
const std::string kSubfolder1 = "attachments-of-each-paper";
const std::string kSubfolder2 = "previews-of-each-paper";

enum class Step { kBegin, kSetSourceSubfolders, kApply };

struct MemoryCase {
  const char* name;
  int code;
  Step step;                    // the step whose allocations fail in turn
  bool stepFails = true;        // its answer is its failure (a failed recovery is not Begin's)
  bool logsMakerFile = false;   // the record names QMPLA1.QPL
  bool interruptedRun = false;  // a run record naming QMPLA1.QPL waits in the folder, and is set aside
  bool logAtDriveRoot = false;  // no paper folder is known yet: the log goes to the root of the drive
};

class RecordingSink : public update::ErrorReportSink {
 public:
  void ErrorReported(const update::ErrorReport& report) override { reports.push_back(report); }
  std::vector<update::ErrorReport> reports;
};

// What one run with one failing allocation did.
struct Attempt {
  bool allocationFailed = false;
  bool escaped = false;     // the step let the failure through
  bool stepFailed = false;  // the step answered its failure
  std::vector<update::ErrorReport> reports;
  UpdateResult finish = UpdateResult::kSucceeded;

  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const update::ErrorReport& report : reports) codes.push_back(update::CodeNumber(report.code));
    return codes;
  }
};

// The steps of a run up to the one under test, that one with its nth
// allocation failing, and Finish: Begin, SetSourceSubfolders (long names),
// Apply of A-2 to QMPLA1.QPL. A step that fails ends the run.
Attempt RunSteps(PaperFolder& folder, Step failing, int n) {
  const std::string definition = folder.WriteDefinition("a2.qps", Named("A-2", "エーワン", 3));
  Attempt attempt;
  RecordingSink sink;
  update::CPaperUpdater updater(&sink);
  // Runs the step, armed when it is the one under test; answers whether the run goes on.
  const auto step = [&](Step which, auto&& fails) {
    if (which != failing) return !fails();
    testsupport::ScopedAllocationFailure failure(n);
    try {
      attempt.stepFailed = fails();
    } catch (const std::bad_alloc&) {
      attempt.escaped = true;
    }
    attempt.allocationFailed = failure.Failed();
    return false;
  };
  (void)(step(Step::kBegin, [&] { return updater.Begin(folder.paper_) != BeginResult::kReady; }) &&
         step(Step::kSetSourceSubfolders,
              [&] { return updater.SetSourceSubfolders(kSubfolder1, kSubfolder2) != UpdateResult::kSucceeded; }) &&
         step(Step::kApply, [&] { return updater.Apply(definition, "QMPLA1.QPL") != CMakerFile::AddResult::kAdded; }));
  attempt.finish = updater.Finish();
  attempt.reports = sink.reports;
  return attempt;
}

// Every entry of the paper folder: a file with its bytes, a folder with none.
std::map<std::string, std::optional<Bytes>> FolderEntries(const std::string& folder) {
  std::map<std::string, std::optional<Bytes>> entries;
  for (const std::string& name : testsupport::ListFolder(folder)) {
    const std::string path = folder + "\\" + name;
    const bool isFolder = (platform::GetFileAttributes(path).value_or(0) & platform::kAttrDirectory) != 0;
    entries[name] = isFolder ? std::nullopt : std::optional(testsupport::ReadFileBytes(path));
  }
  return entries;
}

class UpdateOutOfMemory : public testing::TestWithParam<MemoryCase> {
 protected:
  // エーワン listed with QMPLA1.QPL, which holds; the index names
  // long auxiliary folders.
  void Prepare(PaperFolder& folder) const {
    folder.WriteIndex({{"エーワン", 3, {"QMPLA1.QPL"}}}, kAuxName1, kAuxName2);
    folder.WriteMakerFile("QMPLA1.QPL", {Named("A-1", "エーワン", 3), Named("A-3", "エーワン", 3)});
    if (GetParam().interruptedRun) {
      ASSERT_TRUE(update::WriteRunRecord(folder.paper_, {"QMPLA1.QPL"}));
    }
  }

  // The answers and the one report of an attempt that reached the case's code.
  void ExpectAnswersAndReport(const PaperFolder& folder, const Attempt& attempt) const {
    const MemoryCase& c = GetParam();
    EXPECT_FALSE(attempt.escaped);
    EXPECT_EQ(attempt.stepFailed, c.stepFails);
    EXPECT_EQ(attempt.finish, UpdateResult::kFailed);
    EXPECT_EQ(attempt.reports[0].filePath, LoggedPath(folder));
    EXPECT_EQ(attempt.reports[0].logRecord, PaperFolder::LogRecord(c.code, LoggedPath(folder)));
  }

  // The paper folder after the run: as it was, but for the log (when it went
  // there) and a run record set aside.
  void ExpectFolderAsItWas(PaperFolder& folder, std::map<std::string, std::optional<Bytes>> before,
                           bool logWritten) const {
    const MemoryCase& c = GetParam();
    if (logWritten) before[update::kErrorLogName] = PaperFolder::LogRecord(c.code, LoggedPath(folder));
    if (c.interruptedRun) before[update::kSetAsideRunRecordName] = before.extract(update::kRunRecordName).mapped();
    EXPECT_EQ(FolderEntries(folder.paper_), before);
    EXPECT_TRUE(folder.TempLeftovers().empty());
  }

  std::optional<std::string> LoggedPath(const PaperFolder& folder) const {
    if (!GetParam().logsMakerFile) return std::nullopt;
    return folder.PaperPath("QMPLA1.QPL");
  }

  platform::ScopedFaultReset faults_;
};

TEST_P(UpdateOutOfMemory, StepLogsItsCodeAndLeavesTheFolderAsItWas) {
  const MemoryCase& c = GetParam();
  int reached = 0;
  const int failures = testsupport::WalkAllocationFailures([&](int n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    bool allocationFailed = false;
    {
      // A failure before the paper folder is known is logged at the root of
      // the drive, outside the test's folder: each attempt runs first with
      // the log kept off the disk (the sink still gets its record).
      platform::FaultInjector::FailFrom(platform::FileOp::kOpen, 1, platform::kErrorAccessDenied,
                                        update::kErrorLogName);
      platform::FaultInjector::FailFrom(platform::FileOp::kDelete, 1, platform::kErrorAccessDenied,
                                        update::kErrorLogName);
      PaperFolder folder;
      Prepare(folder);
      const auto before = FolderEntries(folder.paper_);
      const Attempt attempt = RunSteps(folder, c.step, n);
      platform::FaultInjector::Reset();
      allocationFailed = attempt.allocationFailed;
      if (attempt.Codes() != std::vector<int>{c.code}) return allocationFailed;
      ++reached;
      ExpectAnswersAndReport(folder, attempt);
      ExpectFolderAsItWas(folder, before, false);
      if (c.logAtDriveRoot) return allocationFailed;
    }
    // Again with the log written: the paper folder holds it.
    PaperFolder folder;
    Prepare(folder);
    const auto before = FolderEntries(folder.paper_);
    const Attempt attempt = RunSteps(folder, c.step, n);
    EXPECT_EQ(attempt.Codes(), std::vector<int>{c.code});
    ExpectFolderAsItWas(folder, before, true);
    return allocationFailed;
  });
  EXPECT_GT(failures, 0);
  EXPECT_GT(reached, 0) << "code " << c.code << " never reported";
}

INSTANTIATE_TEST_SUITE_P(
    Table, UpdateOutOfMemory,
    testing::Values(MemoryCase{.name = "CopyFolder", .code = 2001, .step = Step::kBegin, .logAtDriveRoot = true},
                    MemoryCase{.name = "IndexPath", .code = 2007, .step = Step::kBegin},
                    MemoryCase{.name = "CopyAuxName1", .code = 2008, .step = Step::kBegin},
                    MemoryCase{.name = "CopyAuxName2", .code = 2009, .step = Step::kBegin},
                    MemoryCase{.name = "RecoveredFileLoad",
                               .code = 2011,
                               .step = Step::kBegin,
                               .stepFails = false,
                               .logsMakerFile = true,
                               .interruptedRun = true},
                    MemoryCase{.name = "RecoveredFileSummary",
                               .code = 2013,
                               .step = Step::kBegin,
                               .stepFails = false,
                               .logsMakerFile = true,
                               .interruptedRun = true},
                    MemoryCase{.name = "CopySubfolder1", .code = 2005, .step = Step::kSetSourceSubfolders},
                    MemoryCase{.name = "CopySubfolder2", .code = 2006, .step = Step::kSetSourceSubfolders},
                    MemoryCase{.name = "MakerPath", .code = 2014, .step = Step::kApply},
                    MemoryCase{.name = "MakerFileLoad", .code = 2011, .step = Step::kApply, .logsMakerFile = true},
                    MemoryCase{.name = "AuxPath1", .code = 2015, .step = Step::kApply},
                    MemoryCase{.name = "AuxPath2", .code = 2016, .step = Step::kApply}),
    [](const testing::TestParamInfo<MemoryCase>& param) { return param.param.name; });

// Memory that runs out anywhere in Finish, the merge of the saved maker
// file's summary included: nothing the run saved is lost to the index. The
// index lists the papers the maker file holds (the new one when the save
// went through), or the run record still names the file, and the next run
// then lists them.
TEST(UpdateOutOfMemoryAtFinish, TheIndexListsTheSavedFileOrTheRecordKeepsItForTheNextRun) {
  int kept = 0;
  const int failures = testsupport::WalkAllocationFailures([&](int n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    platform::ScopedFaultReset faults;
    PaperFolder folder;
    folder.WriteIndex({{"エーワン", 3, {"QMPLA1.QPL"}}});
    folder.WriteMakerFile("QMPLA1.QPL", {Named("A-1", "エーワン", 3), Named("A-3", "エーワン", 3)});
    // The index in step with the maker file, as a run leaves it.
    EXPECT_EQ(update::RepairIndex(folder.paper_).outcome, update::IndexRepair::Outcome::kWritten);
    const std::string definition = folder.WriteDefinition("a2.qps", Named("A-2", "エーワン", 3));
    std::optional<testsupport::ScopedAllocationFailure> failure;
    try {
      update::CPaperUpdater updater;
      EXPECT_EQ(updater.Begin(folder.paper_), BeginResult::kReady);
      EXPECT_EQ(updater.Apply(definition, "QMPLA1.QPL"), CMakerFile::AddResult::kAdded);
      failure.emplace(n);
      (void)updater.Finish();
    } catch (const std::bad_alloc&) {
      // Not Finish's to answer: it reaches the program's last boundary, as
      // here, through the updater, which lets the folder stand as it is.
    }
    const bool failed = failure->Failed();
    failure.reset();
    const auto listed = [&folder] {
      const std::optional<updatetest::IndexView> index = folder.ReadIndex();
      const std::optional<std::vector<std::string>> held = folder.PapersIn("QMPLA1.QPL");
      return index && held && index->papersOfFile.count("QMPLA1.QPL") && index->papersOfFile.at("QMPLA1.QPL") == *held;
    };
    if (!listed()) {
      const std::optional<std::vector<std::string>> record = update::ReadRunRecord(folder.paper_);
      EXPECT_TRUE(record && *record == std::vector<std::string>{"QMPLA1.QPL"});
      ++kept;
      update::CPaperUpdater next;
      EXPECT_EQ(next.Begin(folder.paper_), BeginResult::kReady);
      (void)next.Finish();
      EXPECT_TRUE(listed());
    }
    return failed;
  });
  EXPECT_GT(failures, 0);
  EXPECT_GT(kept, 0);
}

}  // namespace
