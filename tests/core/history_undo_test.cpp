// Every run keeps what it replaced, and an undo puts the paper folder back
// byte for byte: package A, then package B that replaces some of A's papers
// (and their attachment and preview files) with newer versions; one undo
// gives the folder as after A, a second as before A. An undo that cannot be
// all is none: a file changed since, a damaged manifest or kept file, a run
// not finished, a full disk; each refusal leaves everything as it was, the
// history included. The history stays within its limits, is left out of
// what the host, a check and a rebuild read, and goes to the user's private
// journal folder where the paper folder refuses new files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "paperfiles/replacement_file.h"
#include "platform/fault_injector.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"
#include "samples/sample_installation.h"
#include "support/folder_rules.h"
#include "support/fixed_clock.h"
#include "support/update_run_fixture.h"
#include "update/folder_check.h"
#include "update/history_limits.h"
#include "update/history_store.h"
#include "update/history_undo.h"
#include "update/index_repair.h"
#include "update/paper_updater.h"
#include "update/run_record.h"

namespace {

using testsupport::Bytes;
using update::HistoryPaper;
using update::UndoOutcome;
using updatetest::Named;
using updatetest::Paper;
using Result = UndoOutcome::Result;
using Tree = std::map<std::string, std::optional<Bytes>>;  // relative path -> bytes, or nothing for a folder

// Everything below a folder.
void AddTree(const std::string& folder, const std::string& prefix, Tree& out) {
  for (const std::string& name : testsupport::ListFolder(folder)) {
    const std::string path = folder + "\\" + name;
    if (platform::GetFileAttributes(path).value_or(0) & platform::kAttrDirectory) {
      out[prefix + name] = std::nullopt;
      AddTree(path, prefix + name + "\\", out);
    } else {
      out[prefix + name] = testsupport::ReadFileBytes(path);
    }
  }
}

struct Item {
  Paper paper;
  std::string target;
  std::map<std::string, std::string> files;  // attachment and preview files beside the definition
};

class History : public testing::Test, public updatetest::PaperFolder {
 public:
  // QMPLA1.QPL with, QMPLEC.QPL with E-1, listed by the index.
  // (An installation has its attachment and preview folders: a run makes
  // them where they are missing, and an undo does not take folders away.)
  void Install() {
    ASSERT_TRUE(samples::WriteSamplePaperFolder(
        paper_, {{"QMPLA1.QPL", {Named("A-1", "エーワン", 3), Named("A-2", "エーワン", 3)}},
                 {"QMPLEC.QPL", {Named("E-1", "エレコム", 5)}}}));
  }
  // A: A-3 with an attachment and a preview, A-2 in an older version (left),
  // K-1 into a new maker file.
  std::vector<Item> PackageA() {
    Paper a3 = Named("A-3", "エーワン", 3);
    a3.attachments = {{"a3.emf", ""}};
    a3.preview = "a3.jpg";
    Paper older = Named("A-2", "エーワン", 3);
    older.minor = 0;
    return {{a3, "", {{"a3.emf", "picture 1"}, {"a3.jpg", "preview 1"}}},
            {older, "", {}},
            {Named("K-1", "コクヨ", 7), "QMPLKO.QPL", {}}};
  }
  // B: A-3 and K-1 newer, A-3 with new files; A-4 new.
  std::vector<Item> PackageB() {
    std::vector<Item> items = PackageA();
    items[0].paper.minor = 5;
    items[0].files = {{"a3.emf", "picture 2"}, {"a3.jpg", "preview 2"}};
    items[1] = {Named("A-4", "エーワン", 3), "", {}};
    items[2].paper.minor = 6;
    return items;
  }
  // C: E-1 newer.
  std::vector<Item> PackageC() {
    Paper e1 = Named("E-1", "エレコム", 5);
    e1.minor = 7;
    return {{e1, "", {}}};
  }

  update::UpdateResult Apply(const std::vector<Item>& items, update::HistoryLimits limits = {}) {
    testsupport::RemoveTree(work_);
    (void)platform::CreateDirectory(work_);
    update::CPaperUpdater updater(nullptr, limits);
    update::HistoryRun run;
    run.kind = update::HistoryRun::Kind::kPackage;
    run.package = "package.qpm";
    updater.DescribeRun(run);
    if (updater.Begin(paper_) != update::BeginResult::kReady) return updater.Finish();
    EXPECT_EQ(updater.SetSourceSubfolders(std::string(), std::string()), update::UpdateResult::kSucceeded);
    int n = 0;
    for (const Item& item : items) {
      for (const auto& [name, text] : item.files) testsupport::WriteFileText(work_ + "\\" + name, text);
      (void)updater.Apply(WriteDefinition("d" + std::to_string(n++) + ".qps", item.paper), item.target);
    }
    return updater.Finish();
  }

  // The paper files: everything but the history and the log.
  Tree PaperFiles() {
    Tree tree;
    AddTree(paper_, "", tree);
    std::erase_if(tree, [](const auto& entry) {
      return entry.first == "QMPLERR.LOG" || entry.first.rfind(update::kHistoryFolderName, 0) == 0;
    });
    return tree;
  }
  // Everything a refusal must leave as it was: the paper folder with its
  // history, and the temporary folder (a private history).
  Tree Everything() {
    Tree tree;
    AddTree(paper_, "Paper\\", tree);
    AddTree(temp_, "temp\\", tree);
    return tree;
  }
  std::string HistoryFolder() { return PaperPath(update::kHistoryFolderName); }
  std::vector<update::HistoryEntry> Entries() {
    const std::optional<std::string> history = update::FindHistoryFolder(paper_);
    return history ? update::ReadHistoryEntries(*history) : std::vector<update::HistoryEntry>();
  }

  testsupport::FixedClock clock_{2024, 5, 17};
  platform::ScopedFaultReset faults_;
};

TEST_F(History, EachUndoTakesBackOneRunByteForByte) {
  Install();
  const Tree before = PaperFiles();
  ASSERT_EQ(Apply(PackageA()), update::UpdateResult::kSucceeded);
  const Tree afterA = PaperFiles();
  ASSERT_EQ(Apply(PackageB()), update::UpdateResult::kSucceeded);
  ASSERT_NE(PaperFiles(), afterA);

  UndoOutcome undone = update::UndoRuns(paper_, std::nullopt, false);
  EXPECT_EQ(undone.result, Result::kUndone);
  EXPECT_EQ(undone.entries, std::vector<uint32_t>{2});
  EXPECT_EQ(PaperFiles(), afterA);
  undone = update::UndoRuns(paper_, std::nullopt, false);
  EXPECT_EQ(undone.result, Result::kUndone);
  EXPECT_EQ(undone.entries, std::vector<uint32_t>{1});
  EXPECT_EQ(PaperFiles(), before);
  // The new maker file and the copied files are gone again; the history too.
  EXPECT_FALSE(testsupport::FileExists(PaperPath("QMPLKO.QPL")));
  EXPECT_FALSE(testsupport::FileExists(PaperPath("emf\\a3.emf")));
  EXPECT_FALSE(platform::GetFileAttributes(HistoryFolder()));
  EXPECT_EQ(update::UndoRuns(paper_, std::nullopt, false).result, Result::kNothingToUndo);
  // And the folder works on: A again gives what it gave.
  ASSERT_EQ(Apply(PackageA()), update::UpdateResult::kSucceeded);
  EXPECT_EQ(PaperFiles(), afterA);
}

TEST_F(History, TheManifestSaysWhatEachRunDidToWhichFile) {
  Install();
  ASSERT_EQ(Apply(PackageA()), update::UpdateResult::kSucceeded);
  ASSERT_EQ(Apply(PackageB()), update::UpdateResult::kSucceeded);
  const std::vector<update::HistoryEntry> entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  ASSERT_EQ(entries[0].state, update::HistoryEntry::State::kSealed);
  const update::HistoryManifest& b = *entries[0].manifest;
  ASSERT_EQ(b.runs.size(), 1u);
  EXPECT_EQ(b.runs[0].package, "package.qpm");
  EXPECT_FALSE(b.runs[0].interrupted);
  std::vector<HistoryPaper> papers = {{HistoryPaper::Change::kReplaced, "QMPLA1.QPL", "A-3"},
                                      {HistoryPaper::Change::kAdded, "QMPLA1.QPL", "A-4"},
                                      {HistoryPaper::Change::kReplaced, "QMPLKO.QPL", "K-1"}};
  EXPECT_EQ(b.papers, papers);
  std::map<std::string, bool> madeByRun;  // file -> made (no bytes before)
  for (const update::HistoryFile& file : b.files) madeByRun[update::RelativePath(file)] = !file.before;
  EXPECT_EQ(madeByRun, (std::map<std::string, bool>{{"QMPLA1.QPL", false},
                                                    {"QMPLHEAD.QPL", false},
                                                    {"QMPLKO.QPL", false},
                                                    {"emf\\a3.emf", false},
                                                    {"jpg\\a3.jpg", false}}));
  for (const update::HistoryFile& file : b.files) {
    const Bytes now = testsupport::ReadFileBytes(PaperPath(update::RelativePath(file)));
    EXPECT_EQ(*file.after, platform::DigestOf(now.data(), now.size())) << update::RelativePath(file);
  }
  // A's paper that the folder already held in a newer version was left.
  const update::HistoryManifest& a = *entries[1].manifest;
  EXPECT_NE(std::find(a.papers.begin(), a.papers.end(), HistoryPaper{HistoryPaper::Change::kLeft, "QMPLA1.QPL", "A-2"}),
            a.papers.end());
}

TEST_F(History, UndoToTakesBackEveryRunDownToTheOneNamed) {
  Install();
  ASSERT_EQ(Apply(PackageA()), update::UpdateResult::kSucceeded);
  const Tree afterA = PaperFiles();
  ASSERT_EQ(Apply(PackageB()), update::UpdateResult::kSucceeded);
  ASSERT_EQ(Apply(PackageC()), update::UpdateResult::kSucceeded);
  const Tree all = Everything();
  EXPECT_EQ(update::UndoRuns(paper_, 9, false).result, Result::kNoSuchEntry);
  EXPECT_EQ(Everything(), all);
  // A dry run plans what the real undo then does, and writes nothing.
  const UndoOutcome dry = update::UndoRuns(paper_, 2, true);
  EXPECT_EQ(dry.result, Result::kUndone);
  EXPECT_EQ(Everything(), all);
  const UndoOutcome undone = update::UndoRuns(paper_, 2, false);
  EXPECT_EQ(undone.result, Result::kUndone);
  EXPECT_EQ(undone.entries, (std::vector<uint32_t>{3, 2}));
  ASSERT_EQ(dry.steps.size(), undone.steps.size());
  for (size_t i = 0; i < dry.steps.size(); ++i) EXPECT_EQ(dry.steps[i].path, undone.steps[i].path);
  EXPECT_EQ(PaperFiles(), afterA);
  ASSERT_EQ(Entries().size(), 1u);
  EXPECT_EQ(Entries()[0].number, 1u);
}

struct Refusal {
  const char* name;
  void (*spoil)(History& test);
  Result result;
  const char* file;        // what the answer names (its end)
  bool indexHeld = false;  // another program holds the index while the undo runs
};

class UndoRefusal : public History, public testing::WithParamInterface<Refusal> {};

// Each refusal changes nothing at all: not the paper folder, not the history.
TEST_P(UndoRefusal, NamesWhatIsWrongAndChangesNothing) {
  Install();
  ASSERT_EQ(Apply(PackageA()), update::UpdateResult::kSucceeded);
  ASSERT_EQ(Apply(PackageB()), update::UpdateResult::kSucceeded);
  GetParam().spoil(*this);
  const Tree all = Everything();
  for (const bool dryRun : {true, false}) {
    if (GetParam().indexHeld)
      platform::FaultInjector::FailFrom(platform::FileOp::kOpen, 1, platform::kErrorSharingViolation, "QMPLHEAD.QPL");
    const UndoOutcome outcome = update::UndoRuns(paper_, std::nullopt, dryRun);
    platform::FaultInjector::Reset();
    EXPECT_EQ(outcome.result, GetParam().result) << outcome.file << " " << outcome.detail;
    const std::string named = GetParam().file;
    EXPECT_EQ(outcome.file.substr(outcome.file.size() - std::min(outcome.file.size(), named.size())), named);
    EXPECT_TRUE(outcome.steps.empty() || dryRun);
    EXPECT_EQ(Everything(), all);
  }
}

void Append(const std::string& path, const std::string& text) {
  testsupport::Bytes bytes = testsupport::ReadFileBytes(path);
  bytes.insert(bytes.end(), text.begin(), text.end());
  testsupport::WriteFileBytes(path, bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UndoRefusal,
    testing::Values(
        Refusal{"ReplacedMakerFileChangedSince", [](History& folder) { Append(folder.PaperPath("QMPLKO.QPL"), "x"); },
                Result::kChangedSince, "QMPLKO.QPL"},
        Refusal{"AttachmentChangedSince",
                [](History& folder) { testsupport::WriteFileText(folder.PaperPath("emf\\a3.emf"), "edited"); },
                Result::kChangedSince, "emf\\a3.emf"},
        Refusal{"IndexDeletedSince", [](History& folder) { (void)platform::DeleteFile(folder.IndexPath()); },
                Result::kChangedSince, "QMPLHEAD.QPL"},
        Refusal{"KeptFileDamaged",
                [](History& folder) { Append(folder.HistoryFolder() + "\\00000002\\O00QMPLA1.QPL", "rot"); },
                Result::kDamagedHistory, "O00QMPLA1.QPL"},
        Refusal{
            "KeptFileMissing",
            [](History& folder) { (void)platform::DeleteFile(folder.HistoryFolder() + "\\00000002\\O03emfa3.emf"); },
            Result::kDamagedHistory, "O03emfa3.emf"},
        Refusal{"ManifestCutShort",
                [](History& folder) {
                  const std::string path = folder.HistoryFolder() + "\\00000002\\MANIFEST";
                  testsupport::Bytes bytes = testsupport::ReadFileBytes(path);
                  bytes.resize(bytes.size() / 2);
                  testsupport::WriteFileBytes(path, bytes);
                },
                Result::kDamagedHistory, "MANIFEST"},
        Refusal{"RunNotFinished",
                [](History& folder) { ASSERT_TRUE(update::WriteRunRecord(folder.paper_, {"QMPLA1.QPL"})); },
                Result::kInterruptedRun, ""},
        Refusal{"IndexHeld", [](History&) {}, Result::kIndexBusy, "QMPLHEAD.QPL", true}),
    [](const testing::TestParamInfo<Refusal>& param) { return param.param.name; });

TEST_F(History, AFullDiskStopsTheUndoBeforeItChangesAnything) {
  Install();
  ASSERT_EQ(Apply(PackageA()), update::UpdateResult::kSucceeded);
  const Tree afterA = PaperFiles();
  ASSERT_EQ(Apply(PackageB()), update::UpdateResult::kSucceeded);
  const Tree afterB = Everything();
  // The undo's writes, counted once on a copy of the folder's state.
  const std::string saved = root_ / "saved";
  testsupport::CopyTree(paper_, saved);
  platform::FaultInjector::Reset();
  ASSERT_EQ(update::UndoRuns(paper_, std::nullopt, false).result, Result::kUndone);
  const int writes = platform::FaultInjector::Count(platform::FileOp::kWrite);
  ASSERT_GT(writes, 5);
  for (int n = 1; n <= writes; ++n) {
    SCOPED_TRACE("the disk full from write " + std::to_string(n));
    testsupport::RemoveTree(paper_);
    testsupport::CopyTree(saved, paper_);
    platform::FaultInjector::Reset();
    platform::FaultInjector::FailFrom(platform::FileOp::kWrite, n, platform::kErrorDiskFull);
    const UndoOutcome outcome = update::UndoRuns(paper_, std::nullopt, false);
    platform::FaultInjector::Reset();
    EXPECT_EQ(outcome.result, Result::kWriteFailed);
    EXPECT_FALSE(outcome.halfDone);
    EXPECT_EQ(Everything(), afterB);
    if (HasFailure()) break;
  }
  // With room again it goes through.
  EXPECT_EQ(update::UndoRuns(paper_, std::nullopt, false).result, Result::kUndone);
  EXPECT_EQ(PaperFiles(), afterA);
}

TEST_F(History, ARunThatChangesNothingKeepsNothing) {
  Install();
  ASSERT_EQ(Apply(PackageA()), update::UpdateResult::kSucceeded);
  const Tree all = Everything();
  // Again: every paper is there already, and every file is written as it was.
  ASSERT_EQ(Apply(PackageA()), update::UpdateResult::kSucceeded);
  EXPECT_EQ(Everything(), all);
}

TEST_F(History, KeepsTheNewestRunsWithinItsLimits) {
  Install();
  ASSERT_EQ(Apply(PackageA(), {.runs = 2}), update::UpdateResult::kSucceeded);
  ASSERT_EQ(Apply(PackageB(), {.runs = 2}), update::UpdateResult::kSucceeded);
  ASSERT_EQ(Apply(PackageC(), {.runs = 2}), update::UpdateResult::kSucceeded);
  std::vector<uint32_t> numbers;
  for (const update::HistoryEntry& entry : Entries()) numbers.push_back(entry.number);
  EXPECT_EQ(numbers, (std::vector<uint32_t>{3, 2}));
  // A size that the newest entry alone passes keeps that one only.
  Paper e1 = Named("E-1", "エレコム", 5);
  e1.minor = 8;
  ASSERT_EQ(Apply({{e1, "", {}}}, {.runs = 10, .bytes = 1}), update::UpdateResult::kSucceeded);
  ASSERT_EQ(Entries().size(), 1u);
  EXPECT_EQ(Entries()[0].number, 4u);  // numbers are never given twice
  // None at all: the run keeps nothing, and the history stays as it was.
  e1.minor = 9;
  ASSERT_EQ(Apply({{e1, "", {}}}, {.runs = 0}), update::UpdateResult::kSucceeded);
  ASSERT_EQ(Entries().size(), 1u);
  EXPECT_EQ(update::UndoRuns(paper_, std::nullopt, false).result, Result::kChangedSince);
}

TEST(HistoryLimits, ComeFromTheEnvironmentWhenTheyAreNumbers) {
  struct Case {
    const char* runs;
    const char* mib;
    size_t expectedRuns;
    uint64_t expectedBytes;
  };
  for (const Case& c :
       {Case{nullptr, nullptr, 10, 64u << 20}, Case{"0", "1", 0, 1u << 20}, Case{"3", nullptr, 3, 64u << 20},
        Case{"-1", "x", 10, 64u << 20}, Case{"2 ", "", 10, 64u << 20}}) {
    if (c.runs)
      setenv(update::kHistoryRunsVariable, c.runs, 1);
    else
      unsetenv(update::kHistoryRunsVariable);
    if (c.mib)
      setenv(update::kHistoryMibVariable, c.mib, 1);
    else
      unsetenv(update::kHistoryMibVariable);
    const update::HistoryLimits limits = update::HistoryLimitsFromEnvironment();
    EXPECT_EQ(limits.runs, c.expectedRuns) << (c.runs ? c.runs : "unset");
    EXPECT_EQ(limits.bytes, c.expectedBytes) << (c.mib ? c.mib : "unset");
  }
  unsetenv(update::kHistoryRunsVariable);
  unsetenv(update::kHistoryMibVariable);
}

TEST_F(History, TheHostCheckAndRebuildSeeNoneOfIt) {
  Install();
  // The sample installation's index lists the files' papers already: a
  // rebuild of it is a repair that writes nothing.
  ASSERT_EQ(update::RepairIndex(paper_).outcome, update::IndexRepair::Outcome::kAlreadyMatched);
  ASSERT_EQ(Apply(PackageA()), update::UpdateResult::kSucceeded);
  ASSERT_EQ(Apply(PackageB()), update::UpdateResult::kSucceeded);
  // The history holds files named like maker files and indexes.
  ASSERT_TRUE(testsupport::FileExists(HistoryFolder() + "\\00000002\\O00QMPLA1.QPL"));
  // The host reads the index and the files it names; its "*.qpl" lists the folder itself.
  const auto indexed = samples::ReadIndexedMakerFiles(paper_);
  ASSERT_TRUE(indexed);
  for (const auto& [maker, file] : *indexed) EXPECT_TRUE(testsupport::FileExists(PaperPath(file))) << file;
  for (const platform::FindEntry& found : platform::FindFiles(PaperPath("*.qpl")))
    EXPECT_EQ(found.name.find('\\'), std::string::npos);
  const update::FolderCheck check = update::CheckPaperFolder(paper_);
  for (const update::CheckedFile& file : check.files) {
    EXPECT_TRUE(file.Matches()) << file.name;
    EXPECT_NE(file.name, update::kHistoryFolderName);
  }
  EXPECT_EQ(check.files.size(), 3u);
  const update::IndexRepair repair = update::RepairIndex(paper_);
  EXPECT_EQ(repair.outcome, update::IndexRepair::Outcome::kAlreadyMatched);
  EXPECT_EQ(repair.files.size(), 3u);
  EXPECT_EQ(Entries().size(), 2u);  // a rebuild that writes nothing keeps nothing
}

TEST_F(History, ARebuildIsKeptAndTakenBack) {
  Install();
  WriteIndex({{"エーワン", 3, {"QMPLA1.QPL"}}});              // out of step with the files
  WriteMakerFile("QMPLKO.QPL", {Named("K-1", "コクヨ", 7)});  // not listed: the rebuild lists it
  const Tree before = PaperFiles();
  ASSERT_EQ(update::RepairIndex(paper_).outcome, update::IndexRepair::Outcome::kWritten);
  ASSERT_EQ(Entries().size(), 1u);
  EXPECT_EQ(Entries()[0].manifest->runs[0].kind, update::HistoryRun::Kind::kRepair);
  EXPECT_EQ(update::UndoRuns(paper_, std::nullopt, false).result, Result::kUndone);
  EXPECT_EQ(PaperFiles(), before);
  // An index the rebuild made where there was none goes again.
  (void)platform::DeleteFile(IndexPath());
  ASSERT_EQ(update::RepairIndex(paper_).outcome, update::IndexRepair::Outcome::kWritten);
  EXPECT_EQ(update::UndoRuns(paper_, std::nullopt, false).result, Result::kUndone);
  EXPECT_FALSE(testsupport::FileExists(IndexPath()));
}

TEST_F(History, AFolderThatRefusesNewFilesKeepsItsHistoryPrivately) {
  Install();
  const Tree before = PaperFiles();
  // The paper folder lets its files be written, not new ones be made.
  testsupport::RefuseNewFilesInPaperFolder();
  Paper a3 = Named("A-3", "エーワン", 3);
  ASSERT_EQ(Apply({{a3, "", {}}}), update::UpdateResult::kSucceeded);
  EXPECT_FALSE(platform::GetFileAttributes(HistoryFolder()));
  const std::optional<std::string> history = update::FindHistoryFolder(paper_);
  ASSERT_TRUE(history);
  EXPECT_EQ(history->rfind(temp_, 0), 0u) << *history;
  EXPECT_EQ(update::UndoRuns(paper_, std::nullopt, false).result, Result::kUndone);
  EXPECT_EQ(PaperFiles(), before);
}

}  // namespace
