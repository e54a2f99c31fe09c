// Whole update runs on real files in a scratch paper folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fault_injector.h"
#include "platform/filesystem.h"
#include "paperfiles/paper_definition.h"
#include "platform/little_endian.h"
#include "platform/win_constants.h"
#include "text/sjis.h"
#include "update/paper_updater.h"
#include "support/update_run_fixture.h"

namespace {

using testsupport::Bytes;
using testsupport::FileExists;
using testsupport::ReadFileBytes;
using paperfiles::CMakerFile;
using update::CPaperUpdater;
using updatetest::IndexMaker;
using updatetest::Paper;
using Names = std::vector<std::string>;

Paper Named(const std::string& name, const std::string& maker = "エーワン", int32_t makerId = 3) {
  Paper paper;
  paper.name = name;
  paper.maker = maker;
  paper.makerId = makerId;
  return paper;
}

Paper Versioned(const std::string& name, uint16_t major, uint8_t minor, uint32_t revision) {
  Paper paper = Named(name);
  paper.major = major;
  paper.minor = minor;
  paper.revision = revision;
  return paper;
}

// Counts the opens of files whose path holds a text (nothing is made to fail).
class OpenCounter {
 public:
  explicit OpenCounter(const std::string& pathPart) {
    platform::FaultInjector::FailNth(platform::FileOp::kOpen, 1 << 30, platform::kErrorAccessDenied, pathPart);
  }
  ~OpenCounter() { platform::FaultInjector::Reset(); }
  int Count() const { return platform::FaultInjector::Count(platform::FileOp::kOpen); }
};

class UpdateRun : public testing::Test, public updatetest::PaperFolder {
 protected:
  // The paper folder most cases start from: エーワン listed with QMPLA1.QPL,
  // which holds; エレコム is not listed.
  void WriteStandardFolder() {
    WriteIndex({{"エーワン", 3, {"QMPLA1.QPL"}}, {"Acme", 7, {"QMPLX1.QPL"}}});
    WriteMakerFile("QMPLA1.QPL", {Named("A-1"), Named("A-3")});
  }
  // The two records the index's failures leave (no file item).
  static Bytes Log1001() {
    return ExpectedLog("1001", std::nullopt, "QMPLHEAD.QPL作成時に失敗しました。",
                       "QMPLHEAD.QPLが壊れている可能性があります。削除してやり直してください。");
  }
  static Bytes Log1015() {
    return ExpectedLog("1015", std::nullopt, "QMPLHEAD.QPLがオープンできません。",
                       "QMPLHEAD.QPLが読込専用に設定，または不正にアクセスされてないか確認してください。");
  }
};

TEST_F(UpdateRun, ThreePapersToAAndB) {
  WriteStandardFolder();
  const std::string p1 = WriteDefinition("p1.qps", Named("A-2"));
  const std::string p2 = WriteDefinition("p2.qps", Named("A-0"));
  const std::string p3 = WriteDefinition("p3.qps", Named("E-1", "エレコム", 5));

  CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
  ASSERT_EQ(updater.SetSourceSubfolders(std::string(), std::string()), update::UpdateResult::kSucceeded);
  EXPECT_EQ(updater.Apply(p1, "QMPLA1.QPL"), CMakerFile::AddResult::kAdded);
  EXPECT_EQ(updater.Apply(p2, ""), CMakerFile::AddResult::kAdded);  // the index names QMPLA1.QPL for エーワン
  EXPECT_EQ(updater.Apply(p3, "QMPLEC.QPL"), CMakerFile::AddResult::kAdded);  // a new maker file
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kSucceeded);

  EXPECT_EQ(PapersIn("QMPLA1.QPL"), (Names{"A-0", "A-1", "A-2", "A-3"}));
  EXPECT_EQ(PapersIn("QMPLEC.QPL"), Names{"E-1"});
  const auto index = ReadIndex();
  ASSERT_TRUE(index);
  EXPECT_EQ(index->makers, (Names{"エーワン", "Acme", "エレコム"}));
  EXPECT_EQ(index->filesOfMaker.at("エレコム"), Names{"QMPLEC.QPL"});
  EXPECT_EQ(index->papersOfFile.at("QMPLA1.QPL"), (Names{"A-0", "A-1", "A-2", "A-3"}));
  EXPECT_EQ(index->papersOfFile.at("QMPLEC.QPL"), Names{"E-1"});
  EXPECT_EQ(index->makerIds, (std::vector<int32_t>{3, 5, 7}));
  EXPECT_FALSE(FileExists(LogPath()));
  EXPECT_TRUE(TempLeftovers().empty());
}

struct StayCase {
  const char* name;
  std::vector<std::string> targets;  // one paper per target, in order
  // 4 per stay: the open, the replacement written beside it, holding the
  // saved file again, and the re-read after the save.
  int opensOfA;
  const char* pathOfA = "QMPLA1";    // how the stay names A (the first target that named it)
};

class MakerFileStays : public UpdateRun, public testing::WithParamInterface<StayCase> {};

TEST_P(MakerFileStays, OneOpenAndOneSavePerStay) {
  WriteStandardFolder();
  WriteMakerFile("QMPLB1.QPL", {Named("B-0")});
  CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
  std::vector<std::string> definitions;
  for (size_t i = 0; i < GetParam().targets.size(); ++i)
    definitions.push_back(WriteDefinition("d" + std::to_string(i) + ".qps", Named("N-" + std::to_string(i))));
  {
    OpenCounter opens(GetParam().pathOfA);
    for (size_t i = 0; i < definitions.size(); ++i) EXPECT_EQ(updater.Apply(definitions[i], GetParam().targets[i]), CMakerFile::AddResult::kAdded);
    EXPECT_EQ(updater.Finish(), update::UpdateResult::kSucceeded);
    EXPECT_EQ(opens.Count(), GetParam().opensOfA);
  }
  // Every paper reached its file and the index, whatever the order of stays.
  const auto index = ReadIndex();
  ASSERT_TRUE(index);
  for (const auto& [file, papers] : index->papersOfFile) {
    if (file != "QMPLX1.QPL") {
      EXPECT_EQ(papers, PapersIn(file).value()) << file;
    }
  }
  size_t papersInA = 0;
  for (const std::string& target : GetParam().targets) papersInA += text::EqualsNoCase(target, "QMPLA1.QPL") ? 1u : 0u;
  EXPECT_EQ(PapersIn("QMPLA1.QPL")->size(), 2 + papersInA);
  EXPECT_TRUE(TempLeftovers().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, MakerFileStays,
    testing::Values(StayCase{"AAB", {"QMPLA1.QPL", "QMPLA1.QPL", "QMPLB1.QPL"}, 4},
                    StayCase{"NameInOtherCaseSharesTheStay", {"qmpla1.qpl", "QMPLA1.QPL", "QmPlA1.qPl"}, 4, "qmpla1"},
                    StayCase{"Alternating", {"QMPLA1.QPL", "QMPLB1.QPL", "QMPLA1.QPL", "QMPLB1.QPL"}, 8},
                    StayCase{"BAB", {"QMPLB1.QPL", "QMPLA1.QPL", "QMPLB1.QPL"}, 4}),
    [](const testing::TestParamInfo<StayCase>& param) { return param.param.name; });

struct LookUpCase {
  const char* name;
  Paper paper;
  int result;
  std::string file;  // where the paper goes, empty when nowhere
};

class MakerLookUp : public UpdateRun, public testing::WithParamInterface<LookUpCase> {};

TEST_P(MakerLookUp, EmptyTargetUsesIndexThenTable) {
  WriteStandardFolder();
  WriteMakerFile("QMPLX1.QPL", {});
  const LookUpCase& c = GetParam();
  const std::string definition = WriteDefinition("d.qps", c.paper);
  const Names before = testsupport::ListFolder(paper_);
  CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
  EXPECT_EQ(static_cast<int>(updater.Apply(definition, "")), c.result);
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kSucceeded);
  EXPECT_FALSE(FileExists(LogPath()));
  if (c.file.empty()) {
    EXPECT_EQ(testsupport::ListFolder(paper_), before);
  } else {
    const auto papers = PapersIn(c.file);
    ASSERT_TRUE(papers);
    EXPECT_NE(std::find(papers->begin(), papers->end(), c.paper.name), papers->end());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MakerLookUp,
    testing::Values(LookUpCase{"MakerInOtherCaseFoundInIndex", Named("X-1", "aCmE", 7), 2, "QMPLX1.QPL"},
                    LookUpCase{"OnlyTheMakerTableKnows", Named("E-1", "エレコム", 5), 2, "QMPLEC.QPL"},
                    LookUpCase{"UnknownMaker", Named("U-1", "Nobody", 99), 0, ""}),
    [](const testing::TestParamInfo<LookUpCase>& param) { return param.param.name; });

TEST_F(UpdateRun, MakerOnlyTheTableKnowsIsAddedToTheIndex) {
  WriteStandardFolder();
  const std::string definition = WriteDefinition("d.qps", Named("E-1", "エレコム", 5));
  CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
  ASSERT_EQ(updater.Apply(definition, ""), CMakerFile::AddResult::kAdded);
  ASSERT_EQ(updater.Finish(), update::UpdateResult::kSucceeded);
  const auto index = ReadIndex();
  ASSERT_TRUE(index);
  EXPECT_EQ(index->makers.back(), "エレコム");
  EXPECT_EQ(index->filesOfMaker.at("エレコム"), Names{"QMPLEC.QPL"});
  EXPECT_EQ(index->makerIds, (std::vector<int32_t>{3, 5, 7}));
}

class UnsafeTarget : public UpdateRun, public testing::WithParamInterface<std::string> {};

// A package's target never reaches outside the paper folder: nothing is
// created or changed anywhere, and nothing is logged.
TEST_P(UnsafeTarget, IsRefusedWithoutAReport) {
  WriteStandardFolder();
  const std::string definition = WriteDefinition("d.qps", Named("T-1"));
  const Bytes makerBefore = ReadFileBytes(PaperPath("QMPLA1.QPL"));
  const Names rootBefore = testsupport::ListFolder(root_.Path());
  const Names paperBefore = testsupport::ListFolder(paper_);
  CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
  {
    OpenCounter opens(".QPL");  // maker files and the index
    EXPECT_EQ(updater.Apply(definition, GetParam()), CMakerFile::AddResult::kAddFailed);
    EXPECT_EQ(opens.Count(), 0);
  }
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kSucceeded);
  EXPECT_FALSE(FileExists(LogPath()));
  EXPECT_EQ(testsupport::ListFolder(root_.Path()), rootBefore);
  EXPECT_EQ(testsupport::ListFolder(paper_), paperBefore);
  EXPECT_EQ(ReadFileBytes(PaperPath("QMPLA1.QPL")), makerBefore);
}

INSTANTIATE_TEST_SUITE_P(Table, UnsafeTarget,
                         testing::Values("..\\QMPLA1.QPL", "..\\x.QPL", "sub\\x.QPL", "\\x.QPL", "../x.QPL", "a/b.QPL",
                                         "C:x.QPL", "C:\\x.QPL", "..", ".", "表\\x.QPL"));

TEST_F(UpdateRun, TargetWhoseTrailByteIsABackslashIsAPlainName) {
  WriteStandardFolder();
  const std::string definition = WriteDefinition("d.qps", Named("T-1"));
  CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
  EXPECT_EQ(updater.Apply(definition, "表.QPL"), CMakerFile::AddResult::kAdded);  // 表 is 0x95 0x5C
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kSucceeded);
  EXPECT_EQ(PapersIn("表.QPL"), Names{"T-1"});
}

struct SuffixCase {
  const char* name;
  std::string fileName;
  int result;
};

class DefinitionSuffix : public UpdateRun, public testing::WithParamInterface<SuffixCase> {};

TEST_P(DefinitionSuffix, OnlyQpsInAnyCaseIsApplied) {
  WriteStandardFolder();
  // The file is a valid definition whatever its name, so a 0 comes from the name.
  const std::string definition = WriteDefinition(GetParam().fileName, Named("S-1"));
  CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
  EXPECT_EQ(static_cast<int>(updater.Apply(definition, "QMPLA1.QPL")), GetParam().result);
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kSucceeded);
  EXPECT_FALSE(FileExists(LogPath()));
  EXPECT_EQ(PapersIn("QMPLA1.QPL")->size(), GetParam().result == 2 ? 3u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Table, DefinitionSuffix,
                         testing::Values(SuffixCase{"Lower", "d.qps", 2}, SuffixCase{"Upper", "D.QPS", 2},
                                         SuffixCase{"Mixed", "d.QpS", 2}, SuffixCase{"NoDot", "dqps", 2},
                                         SuffixCase{"MakerFileSuffix", "d.QPL", 0},
                                         SuffixCase{"QpsNotLast", "d.qps.bak", 0}, SuffixCase{"TwoLetters", "ps", 0}),
                         [](const testing::TestParamInfo<SuffixCase>& param) { return param.param.name; });

TEST_F(UpdateRun, ShortDefinitionPathGivesZero) {
  WriteStandardFolder();
  CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
  EXPECT_EQ(updater.Apply("", "QMPLA1.QPL"), CMakerFile::AddResult::kAddFailed);
  EXPECT_EQ(updater.Apply("ps", "QMPLA1.QPL"), CMakerFile::AddResult::kAddFailed);
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kSucceeded);
}

struct VersionCase {
  uint16_t major;
  uint8_t minor;
  int result;
};

class DefinitionVersion : public UpdateRun, public testing::WithParamInterface<VersionCase> {};

TEST_P(DefinitionVersion, RefusedVersionsAreSkippedWithoutAReport) {
  WriteStandardFolder();
  Paper paper = Named("V-1");
  paper.major = GetParam().major;
  paper.minor = GetParam().minor;
  const std::string definition = WriteDefinition("v.qps", paper);
  CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
  EXPECT_EQ(static_cast<int>(updater.Apply(definition, "QMPLA1.QPL")), GetParam().result);
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kSucceeded);
  EXPECT_FALSE(FileExists(LogPath()));
}

INSTANTIATE_TEST_SUITE_P(Table, DefinitionVersion,
                         testing::Values(VersionCase{1, 1, 0}, VersionCase{1, 2, 0}, VersionCase{1, 3, 2},
                                         VersionCase{1, 0, 2}, VersionCase{2, 1, 2}));

TEST_F(UpdateRun, MissingDefinitionFileGivesZeroWithoutAReport) {
  WriteStandardFolder();
  CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
  EXPECT_EQ(updater.Apply(work_ + "\\missing.qps", "QMPLA1.QPL"), CMakerFile::AddResult::kAddFailed);
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kSucceeded);
  EXPECT_FALSE(FileExists(LogPath()));
}

// A body over the limit is the one refusal of a definition that is logged,
// with the definition's path, and so the run answers failure, as for every
// logged code; the maker file and the index stay as they were.
TEST_F(UpdateRun, OversizedDefinitionBodyIsLoggedWith1016) {
  WriteStandardFolder();
  const std::string definition = WriteDefinition("big.qps", Named("A-9"));
  Bytes bytes = ReadFileBytes(definition);
  platform::WriteU32LE(bytes.data() + paperfiles::kDefinitionBodyOffset, paperfiles::kMaxDefinitionBodySize + 1);
  testsupport::WriteFileBytes(definition, bytes);
  const Bytes makerBefore = ReadFileBytes(PaperPath("QMPLA1.QPL"));
  const Bytes indexBefore = ReadFileBytes(IndexPath());

  CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
  EXPECT_EQ(updater.Apply(definition, "QMPLA1.QPL"), CMakerFile::AddResult::kAddFailed);
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kFailed);

  EXPECT_EQ(ReadFileBytes(LogPath()), ExpectedLog("1016", definition, "用紙情報が大きすぎます。",
                                                  "パッケージが壊れている可能性があります。入手し直してください。"));
  EXPECT_EQ(ReadFileBytes(PaperPath("QMPLA1.QPL")), makerBefore);
  EXPECT_EQ(ReadFileBytes(IndexPath()), indexBefore);
}

TEST_F(UpdateRun, EveryPaperNotTakenStillSucceeds) {
  WriteIndex({{"エーワン", 3, {"QMPLA1.QPL"}}});
  WriteMakerFile("QMPLA1.QPL", {Versioned("A-1", 1, 4, 5), Versioned("A-2", 2, 0, 0)});
  const std::string equal = WriteDefinition("e.qps", Versioned("A-1", 1, 4, 5));
  const std::string older = WriteDefinition("o.qps", Versioned("A-2", 1, 9, 9));
  CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
  EXPECT_EQ(updater.Apply(equal, ""), CMakerFile::AddResult::kNotTaken);
  EXPECT_EQ(updater.Apply(older, "QMPLA1.QPL"), CMakerFile::AddResult::kNotTaken);
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kSucceeded);
  EXPECT_FALSE(FileExists(LogPath()));
  EXPECT_EQ(PapersIn("QMPLA1.QPL"), (Names{"A-1", "A-2"}));
}

TEST_F(UpdateRun, NewerVersionReplacesThePaper) {
  WriteIndex({{"エーワン", 3, {"QMPLA1.QPL"}}});
  WriteMakerFile("QMPLA1.QPL", {Versioned("A-1", 1, 4, 5)});
  const std::string newer = WriteDefinition("n.qps", Versioned("A-1", 1, 4, 6));
  CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
  EXPECT_EQ(updater.Apply(newer, ""), CMakerFile::AddResult::kAdded);
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kSucceeded);
  EXPECT_EQ(PapersIn("QMPLA1.QPL"), Names{"A-1"});
}

// Without an index the run stops at once; no empty index is ever made (a
// kill would leave it, and it would stop every later run), and the log says
// why.
TEST_F(UpdateRun, MissingIndexStopsTheRun) {
  CPaperUpdater updater;
  EXPECT_EQ(updater.Begin(paper_), update::BeginResult::kNoIndex);
  EXPECT_FALSE(FileExists(IndexPath()));
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kFailed);
  EXPECT_FALSE(FileExists(IndexPath()));
  EXPECT_EQ(ReadFileBytes(LogPath()), Log1001());
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kSucceeded);  // a finished updater has nothing left to do
}

TEST_F(UpdateRun, MissingIndexIsFinishedByTheDestructor) {
  {
    CPaperUpdater updater;
    ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kNoIndex);
    const std::string definition = WriteDefinition("d.qps", Named("A-1"));
    EXPECT_EQ(updater.Apply(definition, "QMPLA1.QPL"), CMakerFile::AddResult::kAddFailed);  // the caller must not go on; nothing happens
  }
  EXPECT_FALSE(FileExists(IndexPath()));
  EXPECT_FALSE(FileExists(PaperPath("QMPLA1.QPL")));
  EXPECT_EQ(ReadFileBytes(LogPath()), Log1001());
}

struct BadIndexCase {
  const char* name;
  size_t length;     // the file is cut to this length (0: whole)
  size_t patchAt;    // a byte changed to patchValue (0: none)
  uint8_t patchValue;
};

class UnreadableIndex : public UpdateRun, public testing::WithParamInterface<BadIndexCase> {};

TEST_P(UnreadableIndex, BeginFailsWith1015AndLeavesTheFile) {
  WriteStandardFolder();
  Bytes index = ReadFileBytes(IndexPath());
  if (GetParam().length) index.resize(GetParam().length);
  if (GetParam().patchAt) index[GetParam().patchAt] = GetParam().patchValue;
  testsupport::WriteFileBytes(IndexPath(), index);
  CPaperUpdater updater;
  EXPECT_EQ(updater.Begin(paper_), update::BeginResult::kFailed);
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kFailed);
  EXPECT_EQ(ReadFileBytes(LogPath()), Log1015());
  EXPECT_EQ(ReadFileBytes(IndexPath()), index);
}

INSTANTIATE_TEST_SUITE_P(Table, UnreadableIndex,
                         testing::Values(BadIndexCase{"TagInUpperCase", 0, 1, 'P'},  // "qPl"
                                         BadIndexCase{"TooShort", 136, 0, 0},
                                         BadIndexCase{"NewerStamp", 0, 136, 2}),
                         [](const testing::TestParamInfo<BadIndexCase>& param) { return param.param.name; });

TEST_F(UpdateRun, LockedIndexFailsWith1015) {
  WriteStandardFolder();
  platform::File holder;
  ASSERT_TRUE(holder.Open(IndexPath(), platform::OpenMode::kRead, platform::ShareMode::kDenyNone));
  CPaperUpdater updater;
  EXPECT_EQ(updater.Begin(paper_), update::BeginResult::kFailed);
  ASSERT_TRUE(holder.Close());
  EXPECT_EQ(ReadFileBytes(LogPath()), Log1015());
}

TEST_F(UpdateRun, UnusableMakerFileIsReportedOnceForFivePapers) {
  WriteStandardFolder();
  WriteMakerFile("QMPLB1.QPL", {Named("B-1")});
  Bytes bad = ReadFileBytes(PaperPath("QMPLB1.QPL"));
  bad[0] = 'Q';
  bad[1] = 'P';
  bad[2] = 'L';
  testsupport::WriteFileBytes(PaperPath("QMPLB1.QPL"), bad);
  CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
  {
    OpenCounter logWrites("QMPLERR");
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(updater.Apply(WriteDefinition("b" + std::to_string(i) + ".qps", Named("B-" + std::to_string(i))),
                              "QMPLB1.QPL"),
                paperfiles::CMakerFile::AddResult::kAddFailed);
    EXPECT_EQ(logWrites.Count(), 1);
  }
  // The other maker files go on normally.
  EXPECT_EQ(updater.Apply(WriteDefinition("a.qps", Named("A-2")), "QMPLA1.QPL"), CMakerFile::AddResult::kAdded);
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kFailed);
  EXPECT_EQ(ReadFileBytes(PaperPath("QMPLB1.QPL")), bad);
  EXPECT_EQ(ReadFileBytes(LogPath()), ExpectedLog("1003", PaperPath("QMPLB1.QPL"), "使用できない用紙情報です。", "環境から削除しておいてください。"));
  EXPECT_EQ(PapersIn("QMPLA1.QPL"), (Names{"A-1", "A-2", "A-3"}));
  EXPECT_EQ(ReadIndex()->papersOfFile.at("QMPLA1.QPL"), (Names{"A-1", "A-2", "A-3"}));
  EXPECT_TRUE(TempLeftovers().empty());
}

// Each way a maker file can fail to open is logged with its code and path;
// the file stays as it was.
struct OpenFailureCase {
  const char* name;
  int code;
};

class MakerFileOpenFailure : public UpdateRun, public testing::WithParamInterface<OpenFailureCase> {
 protected:
  void Prepare() {
    WriteStandardFolder();
    const std::string path = PaperPath("QMPLA1.QPL");
    switch (GetParam().code) {
      case 1002: testsupport::WriteFileBytes(path, Bytes(136, 0)); break;
      case 1004: platform::FaultInjector::FailNth(platform::FileOp::kRead, 2, platform::kErrorReadFault, "QMPLA1"); break;
      case 1009:
        // Folders: in use for good (a stale file of these names is removed
        // at the start of a run).
        for (int n = 0; n < 1000; ++n) (void)platform::CreateDirectory(temp_ + "\\qplTemp" + std::to_string(n));
        break;
      case 1010: (void)platform::SetFileAttributes(path, platform::kAttrReadOnly); break;
      default: FAIL();
    }
  }
};

TEST_P(MakerFileOpenFailure, IsLoggedWithThePath) {
  Prepare();
  const Bytes before = ReadFileBytes(PaperPath("QMPLA1.QPL"));
  const std::string definition = WriteDefinition("d.qps", Named("A-2"));
  CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
  EXPECT_EQ(updater.Apply(definition, "QMPLA1.QPL"), CMakerFile::AddResult::kAddFailed);
  EXPECT_EQ(updater.Apply(definition, ""), CMakerFile::AddResult::kAddFailed);  // the failed file is still current
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kFailed);
  platform::FaultInjector::Reset();
  (void)platform::SetFileAttributes(PaperPath("QMPLA1.QPL"), platform::kAttrNormal);
  EXPECT_EQ(ReadFileBytes(LogPath()), LogRecord(GetParam().code, PaperPath("QMPLA1.QPL")));
  EXPECT_EQ(ReadFileBytes(PaperPath("QMPLA1.QPL")), before);
  if (GetParam().code != 1009) {
    EXPECT_TRUE(TempLeftovers().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, MakerFileOpenFailure,
                         testing::Values(OpenFailureCase{"TooShort", 1002}, OpenFailureCase{"ReadFails", 1004},
                                         OpenFailureCase{"NoTemporaryName", 1009},
                                         OpenFailureCase{"ReadOnly", 1010}),
                         [](const testing::TestParamInfo<OpenFailureCase>& param) { return param.param.name; });

// A new maker file that receives no paper cannot be saved: 1014, and the file
// is left holding no paper.
TEST_F(UpdateRun, NewTargetWhoseEveryPaperFails) {
  WriteStandardFolder();
  const std::string d1 = WriteDefinition("d1.qps", Named("N-1"));
  const std::string d2 = WriteDefinition("d2.qps", Named("N-2"));
  CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
  platform::FaultInjector::FailFrom(platform::FileOp::kWrite, 1, platform::kErrorDiskFull, "qplTemp");
  EXPECT_EQ(updater.Apply(d1, "QMPLNW.QPL"), CMakerFile::AddResult::kAddFailed);
  EXPECT_EQ(updater.Apply(d2, "QMPLNW.QPL"), CMakerFile::AddResult::kAddFailed);
  platform::FaultInjector::Reset();
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kFailed);
  EXPECT_EQ(ReadFileBytes(LogPath()), ExpectedLog("1014", PaperPath("QMPLNW.QPL"), "QPL情報ファイル作成に失敗しました。",
                        "QPL情報ファイル，QPLTEMP*ファイルが不正にアクセスされていないか確認してください。"));
  EXPECT_EQ(PapersIn("QMPLNW.QPL"), Names{});
  EXPECT_EQ(ReadIndex()->papersOfFile.count("QMPLNW.QPL"), 0u);  // the index is not told
  EXPECT_TRUE(TempLeftovers().empty());
}

// When the saved file cannot be opened again, the file keeps its new papers,
// the index does not list them, and no temporary copy is left behind.
struct ReReadCase {
  const char* name;
  const char* failingPath;  // opens of paths holding this text fail
  int code;
  int fromOpen = 1;  // from this open of such a path on
};

class FailedReRead : public UpdateRun, public testing::WithParamInterface<ReReadCase> {};

TEST_P(FailedReRead, AfterTheSaveIsLoggedAndClosed) {
  WriteStandardFolder();
  const std::string definition = WriteDefinition("d.qps", Named("A-2"));
  CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
  ASSERT_EQ(updater.Apply(definition, "QMPLA1.QPL"), CMakerFile::AddResult::kAdded);
  platform::FaultInjector::FailFrom(platform::FileOp::kOpen, GetParam().fromOpen, platform::kErrorSharingViolation,
                                    GetParam().failingPath);
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kFailed);
  platform::FaultInjector::Reset();
  EXPECT_EQ(ReadFileBytes(LogPath()), LogRecord(GetParam().code, PaperPath("QMPLA1.QPL")));
  EXPECT_EQ(PapersIn("QMPLA1.QPL"), (Names{"A-1", "A-2", "A-3"}));
  EXPECT_TRUE(ReadIndex()->papersOfFile.at("QMPLA1.QPL").empty());
  EXPECT_TRUE(TempLeftovers().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, FailedReRead,
                         // The first open of QMPLA1 makes the replacement the save writes.
                         testing::Values(ReReadCase{"MakerFile", "QMPLA1", 1010, 2},
                                         ReReadCase{"RememberedTemporaryCopy", "qplTemp", 1008}),
                         [](const testing::TestParamInfo<ReReadCase>& param) { return param.param.name; });

// The index is brought up to date from what the save wrote: once the maker
// file is loaded, the run reads it no more (no re-read after the save, no
// summary read from disk), so a read failure from then on cannot fail it.
TEST_F(UpdateRun, AfterTheLoadTheMakerFileIsNotReadAgain) {
  WriteStandardFolder();
  const std::string definition = WriteDefinition("d.qps", Named("A-2"));
  // Without a history, whose digests read the files a run replaced.
  CPaperUpdater updater(nullptr, update::HistoryLimits{.runs = 0});
  ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
  platform::FaultInjector::FailNth(platform::FileOp::kRead, 1 << 30, 0, "QMPLA1");  // counts the reads
  ASSERT_EQ(updater.Apply(definition, "QMPLA1.QPL"), CMakerFile::AddResult::kAdded);
  ASSERT_GT(platform::FaultInjector::Count(platform::FileOp::kRead), 0);  // the load
  platform::FaultInjector::Reset();
  platform::FaultInjector::FailFrom(platform::FileOp::kRead, 1, platform::kErrorReadFault, "QMPLA1");
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kSucceeded);
  EXPECT_EQ(platform::FaultInjector::Count(platform::FileOp::kRead), 0);
  platform::FaultInjector::Reset();
  EXPECT_FALSE(testsupport::FileExists(LogPath()));
  EXPECT_EQ(PapersIn("QMPLA1.QPL"), (Names{"A-1", "A-2", "A-3"}));
  EXPECT_EQ(ReadIndex()->papersOfFile.at("QMPLA1.QPL"), (Names{"A-1", "A-2", "A-3"}));
  EXPECT_TRUE(TempLeftovers().empty());
}

// A failed index write keeps the previous index (deleting it would stop
// every later run); the next run lists the maker file it left behind.
TEST_F(UpdateRun, FailedIndexWriteKeepsThePreviousIndexForTheNextRun) {
  WriteStandardFolder();
  const Bytes indexBefore = ReadFileBytes(IndexPath());
  const std::string definition = WriteDefinition("d.qps", Named("A-2"));
  CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
  ASSERT_EQ(updater.Apply(definition, "QMPLA1.QPL"), CMakerFile::AddResult::kAdded);
  platform::FaultInjector::FailNth(platform::FileOp::kWrite, 1, platform::kErrorDiskFull, "QMPLHEAD");
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kFailed);
  platform::FaultInjector::Reset();
  EXPECT_EQ(ReadFileBytes(IndexPath()), indexBefore);
  EXPECT_EQ(ReadFileBytes(LogPath()), Log1001());
  EXPECT_EQ(PapersIn("QMPLA1.QPL"), (Names{"A-1", "A-2", "A-3"}));
  CPaperUpdater next;
  ASSERT_EQ(next.Begin(paper_), update::BeginResult::kReady);
  EXPECT_EQ(next.Finish(), update::UpdateResult::kSucceeded);
  EXPECT_EQ(ReadIndex()->papersOfFile.at("QMPLA1.QPL"), (Names{"A-1", "A-2", "A-3"}));
}

TEST_F(UpdateRun, LogOfAnEarlierRunStaysWhenNothingFails) {
  WriteStandardFolder();
  testsupport::WriteFileText(LogPath(), "earlier");
  CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
  EXPECT_EQ(updater.Apply(WriteDefinition("d.qps", Named("A-2")), ""), CMakerFile::AddResult::kAdded);
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kSucceeded);
  EXPECT_EQ(ReadFileBytes(LogPath()), Bytes({'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
}

TEST_F(UpdateRun, SecondErrorOfARunReplacesTheFirstInTheLog) {
  WriteStandardFolder();
  testsupport::WriteFileBytes(PaperPath("QMPLB1.QPL"), Bytes(10, 0));
  (void)platform::SetFileAttributes(PaperPath("QMPLA1.QPL"), platform::kAttrReadOnly);
  CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
  EXPECT_EQ(updater.Apply(WriteDefinition("a.qps", Named("A-2")), "QMPLA1.QPL"), CMakerFile::AddResult::kAddFailed);
  EXPECT_EQ(updater.Apply(WriteDefinition("b.qps", Named("B-2")), "QMPLB1.QPL"), CMakerFile::AddResult::kAddFailed);
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kFailed);
  (void)platform::SetFileAttributes(PaperPath("QMPLA1.QPL"), platform::kAttrNormal);
  EXPECT_EQ(ReadFileBytes(LogPath()), ExpectedLog("1002", PaperPath("QMPLB1.QPL"), "ファイル形式が異なります。", "ファイルが壊れている可能性があります。"));
}

// With the two empty source subfolder names of the execute command, a paper's
// files come from its definition's own folder.
TEST_F(UpdateRun, AttachmentFilesComeFromTheDefinitionFolder) {
  WriteStandardFolder();
  Paper paper = Named("A-2");
  paper.attachments = {{"a.emf", "b.emf"}};
  paper.preview = "x.jpg";
  const std::string definition = WriteDefinition("d.qps", paper);
  testsupport::WriteFileText(work_ + "\\a.emf", "first");
  testsupport::WriteFileText(work_ + "\\b.emf", "second");
  testsupport::WriteFileText(work_ + "\\x.jpg", "preview");
  CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
  ASSERT_EQ(updater.SetSourceSubfolders(std::string(), std::string()), update::UpdateResult::kSucceeded);
  EXPECT_EQ(updater.Apply(definition, "QMPLA1.QPL"), CMakerFile::AddResult::kAdded);
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kSucceeded);
  EXPECT_EQ(ReadFileBytes(PaperPath("emf\\a.emf")), Bytes({'f', 'i', 'r', 's', 't'}));
  EXPECT_EQ(ReadFileBytes(PaperPath("emf\\b.emf")), Bytes({'s', 'e', 'c', 'o', 'n', 'd'}));
  EXPECT_EQ(ReadFileBytes(PaperPath("jpg\\x.jpg")), Bytes({'p', 'r', 'e', 'v', 'i', 'e', 'w'}));
}

TEST_F(UpdateRun, AttachmentFilesFromNamedSubfolders) {
  WriteStandardFolder();
  Paper paper = Named("A-2");
  paper.attachments = {{"a.emf", ""}};
  paper.preview = "x.jpg";
  const std::string definition = WriteDefinition("d.qps", paper);
  (void)platform::CreateDirectory(work_ + "\\att");
  (void)platform::CreateDirectory(work_ + "\\pre");
  testsupport::WriteFileText(work_ + "\\att\\a.emf", "sub");
  testsupport::WriteFileText(work_ + "\\pre\\x.jpg", "pre");
  CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
  ASSERT_EQ(updater.SetSourceSubfolders(std::string("att"), std::string("pre")), update::UpdateResult::kSucceeded);
  EXPECT_EQ(updater.Apply(definition, "QMPLA1.QPL"), CMakerFile::AddResult::kAdded);
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kSucceeded);
  EXPECT_EQ(ReadFileBytes(PaperPath("emf\\a.emf")), Bytes({'s', 'u', 'b'}));
  EXPECT_EQ(ReadFileBytes(PaperPath("jpg\\x.jpg")), Bytes({'p', 'r', 'e'}));
}

// Until the source subfolders are set, no files are copied (and no auxiliary
// folder is made).
TEST_F(UpdateRun, NoAttachmentCopyWithoutSourceSubfolders) {
  WriteStandardFolder();
  Paper paper = Named("A-2");
  paper.preview = "x.jpg";
  const std::string definition = WriteDefinition("d.qps", paper);
  testsupport::WriteFileText(work_ + "\\x.jpg", "preview");
  CPaperUpdater updater;
  ASSERT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
  EXPECT_EQ(updater.SetSourceSubfolders(std::string(), std::nullopt), update::UpdateResult::kSucceeded);
  EXPECT_EQ(updater.Apply(definition, "QMPLA1.QPL"), CMakerFile::AddResult::kAdded);
  EXPECT_EQ(updater.Finish(), update::UpdateResult::kSucceeded);
  EXPECT_FALSE(FileExists(PaperPath("jpg")));
}

TEST(UpdatePaths, JoinAndSuffix) {
  EXPECT_EQ(text::JoinInFolder("C:\\Paper", "A.QPL"), "C:\\Paper\\A.QPL");
  EXPECT_EQ(text::JoinInFolder("C:\\Paper\\", "A.QPL"), "C:\\Paper\\A.QPL");
  EXPECT_EQ(text::JoinInFolder("", "A.QPL"), "A.QPL");
  EXPECT_EQ(text::JoinInFolder("C:\\表", "A.QPL"), "C:\\表\\A.QPL");  // trail byte 0x5C is no separator
  EXPECT_EQ(text::JoinInFolder("C:\\Paper/", "A.QPL"), "C:\\Paper/\\A.QPL");
}

}  // namespace
