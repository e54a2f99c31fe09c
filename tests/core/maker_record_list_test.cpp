// The taking rule and the output order of a maker file, tried on lists made
// in memory: the papers a file holds (loaded, in file order), the papers
// offered to it one by one with the answer each gets, and the live papers in
// the order a save writes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "paperfiles/definition_writer.h"
#include "paperfiles/maker_record_list.h"

namespace {

using paperfiles::CPaperRecord;
using paperfiles::MakerRecordList;

struct Paper {
  std::string name;
  uint16_t major = 1;
  uint8_t minor = 0;
  uint32_t revision = 0;
  uint64_t bodySize = 100;  // tells two papers of one version apart
  bool operator==(const Paper&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Paper& paper) {
  return out << paper.name << " " << paper.major << "." << int(paper.minor) << " r" << paper.revision << " ("
             << paper.bodySize << " bytes)";
}

std::unique_ptr<CPaperRecord> RecordOf(const Paper& paper) {
  auto record = std::make_unique<CPaperRecord>();
  record->name = paper.name;
  record->version = paperfiles::MakePaperVersion(paper.major, paper.minor);
  record->revision = paper.revision;
  record->recordLength = paper.bodySize + 16;
  return record;
}

Paper PaperOf(const CPaperRecord& record) {
  const paperfiles::StampFields version = paperfiles::ReadStamp(record.version.data());
  return {record.name, version.major, version.minor, record.revision, record.recordLength - 16};
}

enum class Answer { kNotTaken, kTaken };

struct Offer {
  Paper paper;
  Answer answer;
};

struct ListCase {
  const char* name;
  std::vector<Paper> loaded;
  std::vector<Offer> offers;
  std::vector<Paper> written;  // the live papers in output order
  int replaceEqual = 0;
};

const ListCase kCases[] = {
    {"AddedPaperGoesInNameOrder", {{"A"}, {"C"}}, {{{"B"}, Answer::kTaken}}, {{"A"}, {"B"}, {"C"}}},
    // The taking rule: major, then minor, then revision, unsigned; the
    // first that differs decides.
    {"NewerRevisionIsTaken",
     {{"A"}, {"P-1", 1, 4, 5}, {"Z"}},
     {{{"P-1", 1, 4, 6}, Answer::kTaken}},
     {{"A"}, {"P-1", 1, 4, 6}, {"Z"}}},
    {"SameVersionAndRevisionIsNotTaken",
     {{"A"}, {"P-1", 1, 4, 5}, {"Z"}},
     {{{"P-1", 1, 4, 5, 7}, Answer::kNotTaken}},
     {{"A"}, {"P-1", 1, 4, 5}, {"Z"}}},
    {"OlderMinorWithAHigherRevisionIsNotTaken",
     {{"A"}, {"P-1", 1, 4, 5}, {"Z"}},
     {{{"P-1", 1, 3, 9}, Answer::kNotTaken}},
     {{"A"}, {"P-1", 1, 4, 5}, {"Z"}}},
    {"NewerMajorWithRevision0IsTaken",
     {{"A"}, {"P-1", 1, 4, 5}, {"Z"}},
     {{{"P-1", 2, 0, 0}, Answer::kTaken}},
     {{"A"}, {"P-1", 2, 0, 0}, {"Z"}}},
    {"Major0x8000IsAbove1",
     {{"A"}, {"P-1", 1, 4, 5}, {"Z"}},
     {{{"P-1", 0x8000, 0, 0}, Answer::kTaken}},
     {{"A"}, {"P-1", 0x8000, 0, 0}, {"Z"}}},
    {"Minor0xFFIsAbove4",
     {{"A"}, {"P-1", 1, 4, 5}, {"Z"}},
     {{{"P-1", 1, 0xFF, 0}, Answer::kTaken}},
     {{"A"}, {"P-1", 1, 0xFF, 0}, {"Z"}}},
    {"OlderMajorWithANewerMinorIsNotTaken",
     {{"A"}, {"P-1", 1, 4, 5}, {"Z"}},
     {{{"P-1", 0, 9, 9}, Answer::kNotTaken}},
     {{"A"}, {"P-1", 1, 4, 5}, {"Z"}}},
    {"StoredMajor0x8000IsNotReplacedByMajor1",
     {{"P", 0x8000, 0, 0}},
     {{{"P", 1, 9, 9}, Answer::kNotTaken}},
     {{"P", 0x8000, 0, 0}}},
    // Each offer is compared with the paper that is live by then.
    {"SeveralVersionsInOneStayKeepOnlyTheNewest",
     {{"A"}, {"Z"}},
     {{{"M", 1, 3}, Answer::kTaken},
      {{"M", 1, 4}, Answer::kTaken},
      {{"M", 1, 5}, Answer::kTaken},
      {{"M", 1, 4}, Answer::kNotTaken}},
     {{"A"}, {"M", 1, 5}, {"Z"}}},
    {"ANameStoredTwiceIsComparedWithItsFirstLiveCopy",
     {{"P", 1, 3}, {"P", 1, 3}},
     {{{"P", 1, 4}, Answer::kTaken},      // replaces the first stored copy
      {{"P", 1, 3}, Answer::kNotTaken},   // equal to the second
      {{"P", 1, 5}, Answer::kTaken},      // replaces the second
      {{"P", 1, 4}, Answer::kNotTaken}},  // equal to the first added one
     {{"P", 1, 4}, {"P", 1, 5}}},
    // No name after "M" sorts above it, so the newer M goes last rather than
    // into the replaced paper's place.
    {"InAnUnsortedFileANewerPaperGoesBeforeTheFirstGreaterName",
     {{"C"}, {"M", 1, 0}, {"A"}},
     {{{"M", 1, 3}, Answer::kTaken}},
     {{"C"}, {"A"}, {"M", 1, 3}}},
    {"ReplaceEqualOptionTakesAnEqualPaper",
     {{"P", 1, 4, 5, 100}},
     {{{"P", 1, 4, 5, 107}, Answer::kTaken}, {{"P", 1, 4, 4}, Answer::kNotTaken}},
     {{"P", 1, 4, 5, 107}},
     1},
    // "A" (0x41) sorts before "a" (0x61).
    {"NamesAreCaseSensitive", {{"ab-10"}}, {{{"AB-10"}, Answer::kTaken}}, {{"AB-10"}, {"ab-10"}}},
    // "ア" is 0x83 0x41, "Ａ" is 0x82 0x60, "z" is 0x7A, the half-width "ｱ" is
    // 0xB1: single bytes first, then double-byte characters by their 16-bit
    // value. "ｱ" before "ア" is what a comparison of bytes (0xB1 > 0x83) gets
    // wrong; "z" before "ア" is what a comparison of signed bytes gets wrong.
    {"NamesSortInShiftJisCodeOrder",
     {{"z"}, {"ｱ"}, {"ア"}},
     {{{"Ａ"}, Answer::kTaken}, {{"ｲ"}, Answer::kTaken}},
     {{"z"}, {"ｱ"}, {"ｲ"}, {"Ａ"}, {"ア"}}},
    // "A" sorts under "B", the greatest name loaded up to it: a new name
    // between them goes before both.
    {"InAnUnsortedFileANewNameGoesBeforeTheFirstGreaterName",
     {{"B"}, {"A"}},
     {{{"AA"}, Answer::kTaken}},
     {{"AA"}, {"B"}, {"A"}}},
};

class MakerRecordListRules : public testing::TestWithParam<ListCase> {};

TEST_P(MakerRecordListRules, TakeAndWriteAsTheRulesSay) {
  const ListCase& c = GetParam();
  MakerRecordList list(c.replaceEqual);
  for (const Paper& paper : c.loaded) list.AppendLoaded(RecordOf(paper));
  size_t taken = 0;
  for (const Offer& offer : c.offers) {
    SCOPED_TRACE(testing::Message() << "offered " << offer.paper);
    std::unique_ptr<CPaperRecord> record = RecordOf(offer.paper);
    const MakerRecordList::Taking taking = list.Consider(record->name, record->version, record->revision);
    EXPECT_EQ(taking.taken, offer.answer == Answer::kTaken);
    if (!taking.taken) continue;
    list.Add(std::move(record), taking);
    ++taken;
  }
  EXPECT_EQ(list.Records().size(), c.loaded.size() + taken);
  EXPECT_EQ(list.LoadedCount(), c.loaded.size());
  EXPECT_EQ(list.LiveCount(), static_cast<int32_t>(c.written.size()));

  const std::vector<size_t> order = list.OutputOrder();
  ASSERT_EQ(order.size(), list.Records().size());  // every record once, live or not
  std::vector<Paper> written;
  for (const size_t index : order)
    if (list.Records()[index]->live != 0) written.push_back(PaperOf(*list.Records()[index]));
  EXPECT_EQ(written, c.written);
}

INSTANTIATE_TEST_SUITE_P(Cases, MakerRecordListRules, testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Records taken over from a save (the state an open right after a save
// starts from) follow the same rules as records read from the file.
TEST(MakerRecordList, RecordsTakenOverFollowTheRulesOfLoadedOnes) {
  MakerRecordList loaded;
  for (const Paper& paper : {Paper{"C"}, Paper{"M", 1, 0}, Paper{"A"}}) loaded.AppendLoaded(RecordOf(paper));
  std::vector<std::unique_ptr<CPaperRecord>> records;
  for (const Paper& paper : {Paper{"C"}, Paper{"M", 1, 0}, Paper{"A"}}) {
    records.push_back(RecordOf(paper));
    records.back()->live = 0;  // whatever a record was before, it is live again
    records.back()->sourcePath = "x.qps";
  }
  MakerRecordList takenOver;
  takenOver.TakeLoaded(std::move(records));
  for (MakerRecordList* list : {&loaded, &takenOver}) {
    EXPECT_EQ(list->LiveCount(), 3);
    const Paper newer{"M", 1, 3};
    std::unique_ptr<CPaperRecord> record = RecordOf(newer);
    const MakerRecordList::Taking taking = list->Consider(record->name, record->version, record->revision);
    ASSERT_TRUE(taking.taken);
    EXPECT_EQ(taking.replaced, 1u);
    list->Add(std::move(record), taking);
  }
  EXPECT_EQ(takenOver.OutputOrder(), loaded.OutputOrder());
  EXPECT_TRUE(takenOver.Records()[0]->sourcePath.empty());
}

// A copy holds its own records and builds its own name index: offers to the
// copy leave the original as it was.
TEST(MakerRecordList, ACopyIsAValueOfItsOwn) {
  MakerRecordList original;
  original.AppendLoaded(RecordOf({"P", 1, 3}));
  (void)original.Consider("P", paperfiles::MakePaperVersion(1, 0), 0);  // builds the original's index
  MakerRecordList copy = original;
  std::unique_ptr<CPaperRecord> record = RecordOf({"P", 1, 4});
  const MakerRecordList::Taking taking = copy.Consider(record->name, record->version, record->revision);
  ASSERT_TRUE(taking.taken);
  copy.Add(std::move(record), taking);
  EXPECT_EQ(copy.LiveCount(), 1);
  EXPECT_EQ(copy.Records().size(), 2u);
  EXPECT_EQ(original.Records().size(), 1u);
  EXPECT_EQ(original.Records()[0]->live, 1);
  // The original still refuses what its own live paper outranks, and takes
  // what outranks it.
  EXPECT_FALSE(original.Consider("P", paperfiles::MakePaperVersion(1, 2), 0).taken);
  EXPECT_TRUE(original.Consider("P", paperfiles::MakePaperVersion(1, 4), 0).taken);
}

}  // namespace
