// The saved state on its own: it keeps a save's records and summary only with
// the file's stamp, stands for the file only while the file shows that stamp,
// gives back the written records in file order, and hands its summary out
// once, equal to the summary of the file read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "maker_file_fixture.h"
#include "paperfiles/maker_file_reader.h"
#include "paperfiles/maker_saved_state.h"

namespace makertest {
namespace {

using paperfiles::CMakerFileEntry;
using paperfiles::CPaperRecord;
using paperfiles::MakerSavedState;

// A record's bytes as the maker file and the temporary copy hold them.
std::string RecordBytes(const Paper& paper) {
  const paperfiles::MakerFileRecord record = RecordOf(paper);
  uint8_t head[paperfiles::kRecordHeadSize];
  std::copy(record.version.begin(), record.version.end(), head + paperfiles::kRecordVersionOffset);
  platform::WriteU32LE(head + paperfiles::kRecordRevisionOffset, record.revision);
  platform::WriteU32LE(head + paperfiles::kRecordBodySizeOffset, static_cast<uint32_t>(record.body.size()));
  return std::string(reinterpret_cast<const char*>(head), sizeof head) + record.body;
}

std::vector<std::unique_ptr<CPaperRecord>> RecordsNamed(const std::vector<std::string>& names) {
  std::vector<std::unique_ptr<CPaperRecord>> records;
  for (const std::string& name : names) {
    records.push_back(std::make_unique<CPaperRecord>());
    records.back()->name = name;
  }
  return records;
}

std::vector<std::string> NamesOf(const std::vector<std::unique_ptr<CPaperRecord>>& records) {
  std::vector<std::string> names;
  for (const auto& record : records) names.push_back(record->name);
  return names;
}

class MakerSavedStateTest : public MakerFileTest {
 protected:
  // A save of the list {A, B, C} that wrote C then A, as a file on disk.
  void SaveCThenA() {
    WriteMakerFile({{"C"}, {"A", 2, 1, 5, 30}});
    const testsupport::Bytes file = MakerBytes();
    recording_.Start(file.size(), 2);
    recording_.Written(2, RecordBytes({"C"}));
    recording_.Written(0, RecordBytes({"A", 2, 1, 5, 30}));
    recording_.Placed(paperfiles::ReadFileStamp(MakerPath()));
  }

  MakerSavedState::Recording recording_;
  MakerSavedState state_;
};

TEST_F(MakerSavedStateTest, TheSummaryIsTheFilesAsReadBackAndIsHandedOutOnce) {
  SaveCThenA();
  state_.Keep(std::move(recording_));

  CMakerFileEntry kept;
  ASSERT_TRUE(state_.TakeSummary(kept));
  CMakerFileEntry read;
  ASSERT_EQ(paperfiles::ReadMakerSummaryAt(MakerPath(), read), paperfiles::MakerFileCode::kOk);
  ASSERT_EQ(kept.paperEntries.size(), 2u);
  ASSERT_EQ(kept.paperEntries.size(), read.paperEntries.size());
  for (size_t i = 0; i < read.paperEntries.size(); ++i) EXPECT_TRUE(*kept.paperEntries[i] == *read.paperEntries[i]);
  ASSERT_TRUE(kept.categories && read.categories);
  ASSERT_EQ(kept.categories->pairs.size(), read.categories->pairs.size());
  for (size_t i = 0; i < read.categories->pairs.size(); ++i)
    EXPECT_TRUE(*kept.categories->pairs[i] == *read.categories->pairs[i]);
  EXPECT_EQ(kept.makerName, read.makerName);
  EXPECT_EQ(kept.makerId, read.makerId);

  CMakerFileEntry again;
  EXPECT_FALSE(state_.TakeSummary(again));
  EXPECT_TRUE(again.paperEntries.empty());
}

// A save that has no stamp of the placed file, or no summary, keeps nothing.
struct KeepCase {
  const char* name;
  bool started;  // without Start there is no summary
  bool placed;
  bool kept;
};

class MakerSavedStateKeep : public MakerSavedStateTest, public testing::WithParamInterface<KeepCase> {};

TEST_P(MakerSavedStateKeep, KeepsOnlyARecordingWithItsSummaryAndStamp) {
  WriteMakerFile({{"A"}});
  MakerSavedState::Recording recording;
  if (GetParam().started) recording.Start(MakerBytes().size(), 1);
  recording.Written(0, RecordBytes({"A"}));
  if (GetParam().placed) recording.Placed(paperfiles::ReadFileStamp(MakerPath()));
  state_.Keep(std::move(recording));
  CMakerFileEntry entry;
  EXPECT_EQ(state_.TakeSummary(entry), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Cases, MakerSavedStateKeep,
                         testing::Values(KeepCase{"Whole", true, true, true}, KeepCase{"NoStamp", true, false, false},
                                         KeepCase{"NoSummary", false, true, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(MakerSavedStateTest, CloseKeepsTheWrittenRecordsInFileOrderForEveryNextOpen) {
  SaveCThenA();
  state_.Keep(std::move(recording_));
  state_.KeepRecords(RecordsNamed({"A", "B", "C"}));

  state_.DropUnlessStampHolds(MakerPath());
  std::vector<std::unique_ptr<CPaperRecord>> opened = state_.TakeRecords();
  EXPECT_EQ(NamesOf(opened), (std::vector<std::string>{"C", "A"}));
  opened.push_back(std::make_unique<CPaperRecord>());  // added, but not saved
  state_.KeepRecords(std::move(opened));

  state_.DropUnlessStampHolds(MakerPath());
  EXPECT_EQ(NamesOf(state_.TakeRecords()), (std::vector<std::string>{"C", "A"}));
}

// What happens to the file between the save and the next open.
struct StampCase {
  const char* name;
  void (*change)(const std::string& path);
  bool keepRecords;
  bool stands;
};

void Untouched(const std::string&) {}
void WrittenLater(const std::string& path) {
  platform::Expected<platform::FileTimes> times = platform::GetFileTimes(path);
  ASSERT_TRUE(times);
  times->lastWrite += 10'000'000;  // one second later
  ASSERT_TRUE(platform::SetFileTimes(path, *times));
}
void Deleted(const std::string& path) { ASSERT_TRUE(platform::DeleteFile(path)); }

class MakerSavedStateStamp : public MakerSavedStateTest, public testing::WithParamInterface<StampCase> {};

TEST_P(MakerSavedStateStamp, StandsForTheFileOnlyWhileItShowsTheSavedStamp) {
  SaveCThenA();
  state_.Keep(std::move(recording_));
  if (GetParam().keepRecords) state_.KeepRecords(RecordsNamed({"A", "B", "C"}));
  GetParam().change(MakerPath());

  state_.DropUnlessStampHolds(MakerPath());
  CMakerFileEntry entry;
  EXPECT_EQ(state_.TakeSummary(entry), GetParam().stands);
}

INSTANTIATE_TEST_SUITE_P(Cases, MakerSavedStateStamp,
                         testing::Values(StampCase{"Untouched", Untouched, true, true},
                                         StampCase{"WrittenLater", WrittenLater, true, false},
                                         StampCase{"Deleted", Deleted, true, false},
                                         StampCase{"NoRecordsKept", Untouched, false, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(MakerSavedStateTest, TheHeldFileMustHaveTheSavedLength) {
  SaveCThenA();
  state_.Keep(std::move(recording_));
  platform::File file;
  ASSERT_TRUE(file.Open(MakerPath(), platform::OpenMode::kReadWrite));
  EXPECT_TRUE(state_.LengthStillHolds(file));
  ASSERT_TRUE(file.SetLength(*file.Length() - 1));
  EXPECT_FALSE(state_.LengthStillHolds(file));
  ASSERT_TRUE(file.Close());

  state_.Forget();
  ASSERT_TRUE(file.Open(MakerPath(), platform::OpenMode::kRead));
  EXPECT_FALSE(state_.LengthStillHolds(file));
  ASSERT_TRUE(file.Close());
}

}  // namespace
}  // namespace makertest
