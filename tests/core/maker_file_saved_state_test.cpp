// A maker file opened again by the object that just saved it takes its
// records and its summary from what the save wrote, not from the disk. Every
// answer and every byte must be those of an object that reads the file, and a
// file that someone changed after the save must be read again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "maker_file_fixture.h"

namespace makertest {
namespace {

using paperfiles::CMakerFile;
using paperfiles::CMakerFileEntry;
using platform::FaultInjector;
using platform::FileOp;

// What a summary holds, in a form that compares as a whole.
struct SummaryView {
  std::vector<paperfiles::CPaperEntry> papers;
  std::vector<paperfiles::CIdNamePair> categories;
  std::string makerName;
  int32_t makerId = 0;
  bool operator==(const SummaryView&) const = default;
};

SummaryView ViewOf(const CMakerFileEntry& entry) {
  SummaryView view;
  for (const auto& paper : entry.paperEntries) view.papers.push_back(*paper);
  if (entry.categories)
    for (const auto& pair : entry.categories->pairs) view.categories.push_back(*pair);
  view.makerName = entry.makerName;
  view.makerId = entry.makerId;
  return view;
}

// What a stay after the save did: the file's bytes, and the summary when the
// steps asked for one.
struct StayResult {
  Bytes file;
  SummaryView summary;
  bool operator==(const StayResult&) const = default;
};

class SavedState : public MakerFileTest {
 public:
  using MakerFileTest::Add;

 protected:
  // The first stay: a file of three papers, two added (one replaces a
  // loaded paper), saved and closed. The object stays for the next open.
  void SaveFirstStay(CMakerFile& maker) {
    WriteMakerFile({{"A", 1, 0, 0, 300}, {"C", 1, 0, 0, 40}, {"E", 1, 0, 0, 700}});
    ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
    ASSERT_EQ(Add(maker, {"B", 1, 0, 0, 90}), CMakerFile::AddResult::kAdded);
    ASSERT_EQ(Add(maker, {"E", 1, 0, 2, 10}), CMakerFile::AddResult::kAdded);
    ASSERT_EQ(maker.Save(), CMakerFile::SaveResult::kSaved);
    maker.Close();
  }
};

// The steps of a second stay, after the object opened the file again.
struct StayCase {
  const char* name;
  std::function<void(SavedState&, CMakerFile&, StayResult&)> steps;
};

void Summarise(CMakerFile& maker, StayResult& result) {
  CMakerFileEntry entry;
  ASSERT_EQ(maker.FillFileEntry(entry), paperfiles::MakerFileCode::kOk);
  EXPECT_EQ(entry.name, "QMPLA1.QPL");
  result.summary = ViewOf(entry);
}

const StayCase kStays[] = {
    {"Summary", [](SavedState&, CMakerFile& maker, StayResult& result) { Summarise(maker, result); }},
    {"SummaryTwice",
     [](SavedState&, CMakerFile& maker, StayResult& result) {
       Summarise(maker, result);
       Summarise(maker, result);
     }},
    {"AddThenSummary",  // an unsaved paper changes nothing on disk
     [](SavedState& test, CMakerFile& maker, StayResult& result) {
       EXPECT_EQ(test.Add(maker, {"D"}), CMakerFile::AddResult::kAdded);
       Summarise(maker, result);
     }},
    {"AddAndSave",
     [](SavedState& test, CMakerFile& maker, StayResult&) {
       EXPECT_EQ(test.Add(maker, {"D", 1, 0, 0, 55}), CMakerFile::AddResult::kAdded);
       EXPECT_EQ(maker.Save(), CMakerFile::SaveResult::kSaved);
     }},
    {"ReplaceASavedPaper",
     [](SavedState& test, CMakerFile& maker, StayResult& result) {
       EXPECT_EQ(test.Add(maker, {"B", 1, 0, 0, 90}), CMakerFile::AddResult::kNotTaken);
       EXPECT_EQ(test.Add(maker, {"E", 1, 0, 1, 10}), CMakerFile::AddResult::kNotTaken);
       EXPECT_EQ(test.Add(maker, {"B", 2, 0, 0, 5}), CMakerFile::AddResult::kAdded);
       EXPECT_EQ(maker.Save(), CMakerFile::SaveResult::kSaved);
       Summarise(maker, result);
     }},
    {"SaveUnchanged", [](SavedState&, CMakerFile& maker,
                         StayResult&) { EXPECT_EQ(maker.Save(), CMakerFile::SaveResult::kSaved); }},
    {"CloseOpenAgainAndSummarise",
     [](SavedState&, CMakerFile& maker, StayResult& result) {
       maker.Close();
       ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
       Summarise(maker, result);
     }},
    {"AddCloseOpenAgainAndAdd",
     [](SavedState& test, CMakerFile& maker, StayResult&) {
       EXPECT_EQ(test.Add(maker, {"D"}), CMakerFile::AddResult::kAdded);
       maker.Close();  // the unsaved paper goes
       ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
       EXPECT_EQ(test.Add(maker, {"F", 1, 0, 0, 20}), CMakerFile::AddResult::kAdded);
       EXPECT_EQ(maker.Save(), CMakerFile::SaveResult::kSaved);
     }},
};

class SavedStateStays : public SavedState, public testing::WithParamInterface<StayCase> {
 protected:
  StayResult RunStay(CMakerFile& maker) {
    StayResult result;
    EXPECT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
    GetParam().steps(*this, maker, result);
    maker.Close();
    result.file = MakerBytes();
    return result;
  }
};

TEST_P(SavedStateStays, AnswerAndWriteAsAnObjectThatReadsTheFile) {
  CMakerFile maker(MakerPath(), 0);
  SaveFirstStay(maker);
  const Bytes saved = MakerBytes();
  const StayResult same = RunStay(maker);
  EXPECT_TRUE(TempFiles().empty());

  testsupport::WriteFileBytes(MakerPath(), saved);
  CMakerFile fresh(MakerPath(), 0);
  const StayResult fromDisk = RunStay(fresh);
  EXPECT_TRUE(same.summary == fromDisk.summary);
  EXPECT_EQ(same.file, fromDisk.file);
  ExpectConsistentLayout(same.file);
}

INSTANTIATE_TEST_SUITE_P(Steps, SavedStateStays, testing::ValuesIn(kStays),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(SavedState, TheOpenAfterASaveAndItsSummaryReadNothingBack) {
  CMakerFile maker(MakerPath(), 0);
  SaveFirstStay(maker);
  platform::ScopedFaultReset reset;
  FaultInjector::FailFrom(FileOp::kRead, 1, platform::kErrorReadFault, "QMPLA1");
  ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
  EXPECT_EQ(TempFiles().size(), 1u);  // the temporary copy is there all the same
  CMakerFileEntry entry;
  EXPECT_EQ(maker.FillFileEntry(entry), paperfiles::MakerFileCode::kOk);
  EXPECT_EQ(entry.paperEntries.size(), 4u);
  EXPECT_EQ(FaultInjector::Count(FileOp::kRead), 0);
  maker.Close();
  EXPECT_TRUE(TempFiles().empty());
}

// How another program changes the file between the save and the next open.
struct ChangeCase {
  const char* name;
  std::vector<Paper> papers;  // the file it writes
  bool moveLastWrite;         // as a write in a later instant would
};

class SavedStateChanged : public SavedState, public testing::WithParamInterface<ChangeCase> {};

TEST_P(SavedStateChanged, AFileChangedAfterTheSaveIsReadAgain) {
  CMakerFile maker(MakerPath(), 0);
  SaveFirstStay(maker);
  const Bytes saved = MakerBytes();
  WriteMakerFile(GetParam().papers);
  const Bytes changed = MakerBytes();
  ASSERT_NE(changed, saved);
  if (GetParam().moveLastWrite) {
    platform::FileTimes times = platform::GetFileTimes(MakerPath()).ValueOr({});
    ASSERT_NE(times.lastWrite, 0u);
    times.lastWrite += 10'000'000;  // one second later
    ASSERT_TRUE(platform::SetFileTimes(MakerPath(), times));
  }

  ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
  CMakerFileEntry entry;
  ASSERT_EQ(maker.FillFileEntry(entry), paperfiles::MakerFileCode::kOk);
  EXPECT_EQ(entry.paperEntries.size(), GetParam().papers.size());
  EXPECT_EQ(maker.Save(), CMakerFile::SaveResult::kSaved);
  maker.Close();

  CMakerFile fresh(MakerPath(), 0);
  ASSERT_EQ(fresh.Open(), paperfiles::MakerFileCode::kOk);
  CMakerFileEntry expected;
  ASSERT_EQ(fresh.FillFileEntry(expected), paperfiles::MakerFileCode::kOk);
  fresh.Close();
  EXPECT_TRUE(ViewOf(entry) == ViewOf(expected));
  EXPECT_EQ(PapersIn(MakerBytes()), PapersIn(changed));
}

// The first stay's file holds A (316 + 300), B (90), C (40), E (10): the
// same sizes under other names make a file of the same length.
INSTANTIATE_TEST_SUITE_P(
    Changes, SavedStateChanged,
    testing::Values(ChangeCase{"OtherLength", {{"X", 1, 0, 0, 5}, {"Y"}}, false},
                    ChangeCase{"SameLengthLaterWrite",
                               {{"P", 1, 0, 0, 300}, {"Q", 1, 0, 0, 90}, {"R", 1, 0, 0, 40}, {"S", 1, 0, 2, 10}},
                               true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The temporary copy of an open that took the saved records is filled only
// when a paper is added or the file saved; a failure there is that call's
// failure, and the object is as before it.
struct FillCase {
  const char* name;
  bool bySave;
};

class SavedStateFill : public SavedState, public testing::WithParamInterface<FillCase> {};

TEST_P(SavedStateFill, AFailedFillFailsTheCallAndChangesNothing) {
  CMakerFile maker(MakerPath(), 0);
  SaveFirstStay(maker);
  const Bytes saved = MakerBytes();
  ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
  {
    platform::ScopedFaultReset reset;
    FaultInjector::FailNth(FileOp::kWrite, 1, platform::kErrorDiskFull, "qplTemp");
    if (GetParam().bySave)
      EXPECT_EQ(maker.Save(), CMakerFile::SaveResult::kSaveFailed);
    else
      EXPECT_EQ(Add(maker, {"D"}), CMakerFile::AddResult::kAddFailed);
  }
  EXPECT_EQ(Add(maker, {"D", 1, 0, 0, 8}), CMakerFile::AddResult::kAdded);
  EXPECT_EQ(maker.Save(), CMakerFile::SaveResult::kSaved);
  maker.Close();
  const Bytes twice = MakerBytes();

  testsupport::WriteFileBytes(MakerPath(), saved);
  CMakerFile fresh(MakerPath(), 0);
  ASSERT_EQ(fresh.Open(), paperfiles::MakerFileCode::kOk);
  EXPECT_EQ(Add(fresh, {"D", 1, 0, 0, 8}), CMakerFile::AddResult::kAdded);
  EXPECT_EQ(fresh.Save(), CMakerFile::SaveResult::kSaved);
  fresh.Close();
  EXPECT_EQ(twice, MakerBytes());
  EXPECT_TRUE(TempFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Calls, SavedStateFill, testing::Values(FillCase{"Add", false}, FillCase{"Save", true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace makertest
