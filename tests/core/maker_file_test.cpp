#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "maker_file_fixture.h"
#include "text/sjis.h"

namespace makertest {
namespace {

using paperfiles::CMakerFile;

TEST_F(MakerFileTest, NewFileWithOnePaperIsWrittenByteForByte) {
  const Paper paper{"A-1", 1, 4, 5};
  const uint32_t bodySize = static_cast<uint32_t>(RecordOf(paper).body.size());
  CMakerFile maker(MakerPath(), 0);
  ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
  EXPECT_EQ(Add(maker, paper), CMakerFile::AddResult::kAdded);
  EXPECT_EQ(maker.Save(), paperfiles::CMakerFile::SaveResult::kSaved);
  maker.Close();

  const Bytes file = MakerBytes();
  ASSERT_EQ(file.size(), 168u + bodySize);
  EXPECT_EQ(U32At(file, 24), 168u + bodySize);
  EXPECT_EQ(U32At(file, 128), 168u + bodySize);
  EXPECT_EQ(U32At(file, 140), 1u);
  EXPECT_EQ(U32At(file, 144), 0u);
  EXPECT_EQ(U32At(file, 148), bodySize + 16);
  EXPECT_EQ(file, ToBytes(paperfiles::BuildMakerFile({RecordOf(paper)})));
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(MakerFileTest, SavingAnEmptyNewFileWritesTheEmptyFormAndFails) {
  CMakerFile maker(MakerPath(), 0);
  ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
  EXPECT_EQ(maker.Save(), paperfiles::CMakerFile::SaveResult::kSaveFailed);
  maker.Close();

  const Bytes file = MakerBytes();
  ASSERT_EQ(file.size(), 148u);
  EXPECT_EQ(ToString(Bytes(file.begin(), file.begin() + 4)), std::string("qpl\0", 4));
  EXPECT_EQ(U32At(file, 24), 0u);
  EXPECT_EQ(U32At(file, 128), 0u);
  EXPECT_EQ(Bytes(file.begin() + 132, file.begin() + 140), (Bytes{1, 0, 1, 0, 1, 0, 1, 0}));
  EXPECT_EQ(U32At(file, 140), 0u);
  EXPECT_EQ(U32At(file, 144), 0u);
  // The empty form opens again as a file without papers.
  CMakerFile again(MakerPath(), 0);
  EXPECT_EQ(again.Open(), paperfiles::MakerFileCode::kOk);
  paperfiles::CMakerFileEntry entry;
  EXPECT_EQ(again.FillFileEntry(entry), paperfiles::MakerFileCode::kOk);
  EXPECT_TRUE(entry.paperEntries.empty());
  again.Close();
}

struct BadFileCase {
  const char* what;
  std::string bytes;
  int openCode;
  int summaryCode;
};

std::string ValidFileWith(const std::function<void(std::string&)>& damage) {
  std::string file = paperfiles::BuildMakerFile({RecordOf({"A", 1, 0, 0}), RecordOf({"B", 1, 0, 0})});
  damage(file);
  return file;
}

void PutU32(std::string& s, size_t offset, uint32_t v) { platform::WriteU32LE(reinterpret_cast<uint8_t*>(s.data()) + offset, v); }

std::vector<BadFileCase> BadFiles() {
  const std::string valid = ValidFileWith([](std::string&) {});
  const size_t firstBodySize = U32At(ToBytes(valid), 156 + 12);
  return {
      {"136 bytes", valid.substr(0, 136), 1002, 1005},
      {"empty", "", 1002, 1005},
      {"upper-case tag", ValidFileWith([](std::string& s) { s[0] = 'Q', s[1] = 'P', s[2] = 'L'; }), 1003, 1006},
      {"longer tag", ValidFileWith([](std::string& s) { s[3] = 'x'; }), 1003, 1006},
      {"no room for the count", valid.substr(0, 140), 1004, 1007},
      {"negative count", ValidFileWith([](std::string& s) { PutU32(s, 140, 0xFFFFFFFF); }), 1004, 1007},
      {"count beyond the file", ValidFileWith([](std::string& s) { PutU32(s, 140, 0x10000000); }), 1004, 1007},
      {"one record too many", ValidFileWith([](std::string& s) { PutU32(s, 140, 3); }), 1004, 1007},
      {"body runs past the end",
       ValidFileWith([&](std::string& s) { PutU32(s, 156 + 12, static_cast<uint32_t>(s.size())); }), 1004, 1007},
      {"file cut inside the last body", valid.substr(0, valid.size() - 1), 1004, 1007},
      {"file cut inside a record head", valid.substr(0, 156 + 16 + firstBodySize + 8), 1004, 1007},
  };
}

class MakerFileBadInput : public MakerFileTest, public testing::WithParamInterface<BadFileCase> {};

TEST_P(MakerFileBadInput, OpenAndSummaryAnswerTheirCodesAndLeaveTheFileAlone) {
  const BadFileCase& c = GetParam();
  testsupport::WriteFileBytes(MakerPath(), ToBytes(c.bytes));
  CMakerFile maker(MakerPath(), 0);
  // The numbers the log shows.
  EXPECT_EQ(static_cast<int>(maker.Open()), c.openCode);
  // The failed open keeps the maker file open; the summary reads the same
  // bytes and meets the same fault.
  paperfiles::CMakerFileEntry entry;
  EXPECT_EQ(static_cast<int>(maker.FillFileEntry(entry)), c.summaryCode);
  EXPECT_EQ(entry.name, "QMPLA1.QPL");
  maker.Close();
  EXPECT_EQ(MakerBytes(), ToBytes(c.bytes));
  EXPECT_TRUE(TempFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, MakerFileBadInput, testing::ValuesIn(BadFiles()),
                         [](const auto& param_info) {
                           std::string name = param_info.param.what;
                           std::replace_if(name.begin(), name.end(), [](char ch) { return !isalnum(static_cast<unsigned char>(ch)); }, '_');
                           return name;
                         });

TEST_F(MakerFileTest, TemporaryNameSkipsTakenNamesAndIsReused) {
  testsupport::WriteFileText(tempFolder_ / "qplTemp0", "x");
  testsupport::WriteFileText(tempFolder_ / "qplTemp1", "y");
  WriteMakerFile({{"A"}});
  CMakerFile maker(MakerPath(), 0);
  ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
  EXPECT_EQ(TempFiles(), (std::vector<std::string>{"qplTemp0", "qplTemp1", "qplTemp2"}));
  maker.Close();
  EXPECT_EQ(TempFiles(), (std::vector<std::string>{"qplTemp0", "qplTemp1"}));

  // Freed names are not looked at again: the object keeps its own.
  (void)platform::DeleteFile(tempFolder_ / "qplTemp0");
  ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
  EXPECT_EQ(TempFiles(), (std::vector<std::string>{"qplTemp1", "qplTemp2"}));
  maker.Close();
  EXPECT_EQ(TempFiles(), (std::vector<std::string>{"qplTemp1"}));
}

TEST_F(MakerFileTest, ResavingAnUnchangedFileGivesTheSameBytes) {
  WriteMakerFile({{"A", 1, 0, 1, 300}, {"B", 2, 3, 4, 10}});
  const Bytes original = MakerBytes();
  CMakerFile maker(MakerPath(), 0);
  ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
  EXPECT_EQ(maker.Save(), paperfiles::CMakerFile::SaveResult::kSaved);
  maker.Close();
  EXPECT_EQ(MakerBytes(), original);
}

// The taking rule and the order are the record list's (tried as tables in
// maker_record_list_test.cpp); here a stay applies them on disk: several
// versions of one paper, the newest written in its place, the layout whole.
TEST_F(MakerFileTest, SeveralVersionsInOneStayKeepOnlyTheNewest) {
  WriteMakerFile({{"A"}, {"Z"}});
  CMakerFile maker(MakerPath(), 0);
  ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
  EXPECT_EQ(Add(maker, {"M", 1, 3}), CMakerFile::AddResult::kAdded);
  EXPECT_EQ(Add(maker, {"M", 1, 4}), CMakerFile::AddResult::kAdded);
  EXPECT_EQ(Add(maker, {"M", 1, 5}), CMakerFile::AddResult::kAdded);
  EXPECT_EQ(Add(maker, {"M", 1, 4}), CMakerFile::AddResult::kNotTaken);
  EXPECT_EQ(maker.Save(), paperfiles::CMakerFile::SaveResult::kSaved);
  maker.Close();
  const Bytes file = MakerBytes();
  EXPECT_EQ(PapersIn(file), (std::vector<StoredPaper>{{"A", 1, 0, 0}, {"M", 1, 5, 0}, {"Z", 1, 0, 0}}));
  ExpectConsistentLayout(file);
}

// The loader never reads the offset table: a host-written file whose table
// does not match its records, even one that points past the file's end,
// loads and summarises as its records say, and the next save writes a
// correct table.
struct StaleTableCase {
  const char* what;
  uint32_t second;  // offset table entries 1 and 2 (entry 0 stays 0)
  uint32_t last;
};

class StaleOffsetTable : public MakerFileTest, public testing::WithParamInterface<StaleTableCase> {};

TEST_P(StaleOffsetTable, LoadsAsTheRecordsSayAndTheNextSaveRewritesIt) {
  const std::string whole = paperfiles::BuildMakerFile({RecordOf({"A"}), RecordOf({"B"})});
  std::string stale = whole;
  PutU32(stale, 148, GetParam().second);
  PutU32(stale, 152, GetParam().last);
  testsupport::WriteFileBytes(MakerPath(), ToBytes(stale));
  CMakerFile maker(MakerPath(), 0);
  ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
  paperfiles::CMakerFileEntry entry;
  ASSERT_EQ(maker.FillFileEntry(entry), paperfiles::MakerFileCode::kOk);
  ASSERT_EQ(entry.paperEntries.size(), 2u);
  EXPECT_EQ(entry.paperEntries[1]->name, "B");
  EXPECT_EQ(maker.Save(), paperfiles::CMakerFile::SaveResult::kSaved);
  maker.Close();
  EXPECT_EQ(MakerBytes(), ToBytes(whole));
}

INSTANTIATE_TEST_SUITE_P(Cases, StaleOffsetTable,
                         testing::Values(StaleTableCase{"inside_the_file", 3, 7},
                                         StaleTableCase{"last_entry_past_the_end", 0, 0xFFFFFFF0},
                                         StaleTableCase{"every_entry_past_the_end", 0x7FFFFFFF, 0xFFFFFFFF}),
                         [](const auto& param_info) { return std::string(param_info.param.what); });

TEST_F(MakerFileTest, SaveThatShrinksTheFileCutsItToTheTotalSize) {
  WriteMakerFile({{"A", 1, 0, 0, 5000}, {"B"}});
  CMakerFile maker(MakerPath(), 0);
  ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
  EXPECT_EQ(Add(maker, {"A", 1, 3, 0, 0}), CMakerFile::AddResult::kAdded);
  EXPECT_EQ(maker.Save(), paperfiles::CMakerFile::SaveResult::kSaved);
  maker.Close();
  const Bytes file = MakerBytes();
  ExpectConsistentLayout(file);
  EXPECT_EQ(file, ToBytes(paperfiles::BuildMakerFile({RecordOf({"A", 1, 3, 0, 0}), RecordOf({"B"})})));
}

TEST_F(MakerFileTest, CloseWithoutSaveDiscardsAddedPapers) {
  WriteMakerFile({{"A"}});
  const Bytes before = MakerBytes();
  CMakerFile maker(MakerPath(), 0);
  ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
  EXPECT_EQ(Add(maker, {"B"}), CMakerFile::AddResult::kAdded);
  maker.Close();
  EXPECT_EQ(MakerBytes(), before);
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(MakerFileTest, AddAndSaveNeedAnOpenFileAndAddNeedsABody) {
  CMakerFile maker(MakerPath(), 0);
  paperfiles::CPaperDefinition definition(WriteDefinition({"A"}));
  ASSERT_EQ(definition.Open(), paperfiles::CPaperDefinition::OpenResult::kLoaded);
  EXPECT_EQ(maker.AddPaper(definition), CMakerFile::AddResult::kAddFailed);
  EXPECT_EQ(maker.Save(), paperfiles::CMakerFile::SaveResult::kSaveFailed);
  definition.Close();
  EXPECT_FALSE(testsupport::FileExists(MakerPath()));

  ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
  paperfiles::CPaperDefinition unloaded(workFolder_ / "missing.qps");
  EXPECT_EQ(unloaded.Open(), paperfiles::CPaperDefinition::OpenResult::kNotLoaded);
  EXPECT_EQ(maker.AddPaper(unloaded), CMakerFile::AddResult::kAddFailed);
  // Nothing was added: the save has no paper to write.
  EXPECT_EQ(maker.Save(), paperfiles::CMakerFile::SaveResult::kSaveFailed);
  maker.Close();
}

TEST_F(MakerFileTest, MakerFileLockedByAnotherOpenerAnswers1010) {
  WriteMakerFile({{"A"}});
  platform::File holder;
  ASSERT_TRUE(holder.Open(MakerPath(), platform::OpenMode::kRead, platform::ShareMode::kDenyNone));
  CMakerFile maker(MakerPath(), 0);
  EXPECT_EQ(maker.Open(), paperfiles::MakerFileCode::kOpenFailed);
  maker.Close();
  ASSERT_TRUE(holder.Close());
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(MakerFileTest, FillFileEntrySummarisesTheFileOnDisk) {
  paperfiles::PaperBodyFields first = FieldsOf({"B", 1, 0, 9});
  first.makerName = "";
  first.makerId = 0;
  first.categoryId = 4;
  first.categoryName = "四";
  first.tally = 11;
  paperfiles::PaperBodyFields second = FieldsOf({"A", 2, 1, 3});
  second.categoryId = 2;
  second.categoryName = "二";
  second.tally = 22;
  paperfiles::PaperBodyFields third = FieldsOf({"C"});
  third.makerName = "別";
  third.makerId = 99;
  third.categoryId = 4;
  third.categoryName = "重複";
  const std::vector<paperfiles::MakerFileRecord> records = {
      {paperfiles::MakePaperVersion(1, 0), 12345, paperfiles::BuildPaperBody(first)},
      {paperfiles::MakePaperVersion(2, 1), 3, paperfiles::BuildPaperBody(second)},
      {paperfiles::MakePaperVersion(1, 0), 0, paperfiles::BuildPaperBody(third)}};
  testsupport::WriteFileBytes(MakerPath(), ToBytes(paperfiles::BuildMakerFile(records)));

  CMakerFile maker(MakerPath(), 0);
  ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
  paperfiles::CMakerFileEntry entry;
  ASSERT_EQ(maker.FillFileEntry(entry), paperfiles::MakerFileCode::kOk);
  maker.Close();

  EXPECT_EQ(entry.name, "QMPLA1.QPL");
  EXPECT_EQ(entry.paperEntries.size(), 3u);
  ASSERT_EQ(entry.paperEntries.size(), 3u);
  EXPECT_EQ(entry.paperEntries[0]->name, "B");
  EXPECT_EQ(entry.paperEntries[0]->revision, 9u);  // the body's, not the record's
  EXPECT_EQ(entry.paperEntries[0]->tally, 11u);
  EXPECT_EQ(entry.paperEntries[0]->bodySize, records[0].body.size());
  EXPECT_EQ(entry.paperEntries[1]->recordNumber, 1);
  EXPECT_EQ(entry.paperEntries[1]->version, paperfiles::MakePaperVersion(2, 1));
  EXPECT_EQ(entry.paperEntries[2]->recordNumber, 2);
  // Maker name and id come from the first paper that has them.
  EXPECT_EQ(entry.makerName, "エーワン");
  EXPECT_EQ(entry.makerId, 3);
  ASSERT_TRUE(entry.categories);
  ASSERT_EQ(entry.categories->pairs.size(), 2u);
  EXPECT_EQ(entry.categories->pairs[0]->id, 2);
  EXPECT_EQ(entry.categories->pairs[1]->id, 4);
  EXPECT_EQ(entry.categories->pairs[1]->name, "四");
}

// The ordering rule written out the slow way: every record has a position;
// a new record takes the smallest position whose record's name sorts after
// its own and pushes the rest back, or goes last.
std::vector<std::string> ReferenceOrder(const std::vector<std::string>& loaded, const std::vector<std::string>& added) {
  std::vector<std::string> sequence = loaded;
  for (const std::string& name : added) {
    auto at = std::find_if(sequence.begin(), sequence.end(),
                           [&](const std::string& other) { return text::CompareCodeOrder(other, name) > 0; });
    sequence.insert(at, name);
  }
  return sequence;
}

TEST_F(MakerFileTest, OrderMatchesThePositionRuleForUnsortedFilesToo) {
  std::mt19937 random(20240517);
  const std::vector<std::string> alphabet = {"A", "B", "C", "D", "E", "Ａ", "ア", "a"};
  for (int round = 0; round < 20; ++round) {
    std::vector<Paper> loaded;
    std::vector<std::string> loadedNames;
    for (int i = 0; i < 6; ++i) {
      const std::string name = alphabet[random() % alphabet.size()] + std::to_string(i);
      loaded.push_back({name});
      loadedNames.push_back(name);
    }
    WriteMakerFile(loaded);
    CMakerFile maker(MakerPath(), 0);
    ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
    std::vector<std::string> addedNames;
    for (int i = 0; i < 6; ++i) {
      const std::string name = alphabet[random() % alphabet.size()] + std::to_string(10 + i % 3);
      if (std::find(addedNames.begin(), addedNames.end(), name) != addedNames.end()) continue;
      addedNames.push_back(name);
      ASSERT_EQ(Add(maker, {name}), CMakerFile::AddResult::kAdded);
    }
    ASSERT_EQ(maker.Save(), paperfiles::CMakerFile::SaveResult::kSaved);
    maker.Close();
    std::vector<std::string> written;
    for (const StoredPaper& paper : PapersIn(MakerBytes())) written.push_back(paper.name);
    EXPECT_EQ(written, ReferenceOrder(loadedNames, addedNames)) << "round " << round;
  }
}

TEST_F(MakerFileTest, AFirstOpenThatFailsForAMomentStillLoadsTheFile) {
  WriteMakerFile({{"A"}, {"C"}});
  platform::ScopedFaultReset reset;
  platform::FaultInjector::FailNth(platform::FileOp::kOpen, 1, platform::kErrorSharingViolation, "QMPLA1");
  CMakerFile maker(MakerPath(), 0);
  ASSERT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
  EXPECT_EQ(Add(maker, {"B"}), CMakerFile::AddResult::kAdded);
  EXPECT_EQ(maker.Save(), paperfiles::CMakerFile::SaveResult::kSaved);
  maker.Close();
  EXPECT_EQ(PapersIn(MakerBytes()).size(), 3u);
}

}  // namespace
}  // namespace makertest
