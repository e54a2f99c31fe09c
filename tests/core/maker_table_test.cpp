// The built-in maker table: every row, and what counts as the same name.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "paperfiles/maker_table.h"

namespace {

using paperfiles::MakerFileFromTable;

struct Row {
  const char* maker;
  const char* file;
};

// The table, written out independently of the source.
constexpr Row kExpectedRows[] = {
    {"エイブリィマクセル", "QMPLAM.QPL"}, {"エーワン", "QMPLA1.QPL"},     {"エレコム", "QMPLEC.QPL"},
    {"コクヨ", "QMPLKO.QPL"},             {"サンワサプライ", "QMPLSS.QPL"}, {"ナナクリエイト", "QMPLNC.QPL"},
    {"ヒサゴ", "QMPLHS.QPL"},             {"ニチバン", "QMPLNB.QPL"},     {"ライオン事務器", "QMPLLJ.QPL"},
    {"ロアス", "QMPLLO.QPL"},             {"ナカバヤシ", "QMPLNK.QPL"},   {"エプソン", "QMPLEP.QPL"},
    {"キャノン", "QMPLCA.QPL"},           {"アルプス電気", "QMPLAL.QPL"}, {"ソニー", "QMPLSO.QPL"},
    {"富士通", "QMPLFU.QPL"},             {"シャープ", "QMPLSH.QPL"},     {"ＮＥＣ", "QMPLNE.QPL"},
    {"東芝", "QMPLTO.QPL"},               {"プリピタ", "QMPLPP.QPL"},     {"定型", "QMPLFM.QPL"},
};

TEST(MakerTable, HoldsTheTwentyOneRowsInSearchOrder) {
  static_assert(paperfiles::kMakerTableRows == 21);
  const paperfiles::MakerTableRow* rows = paperfiles::MakerTable();
  for (int i = 0; i < paperfiles::kMakerTableRows; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::string(rows[i].makerName), kExpectedRows[i].maker);
    EXPECT_EQ(std::string(rows[i].fileName), kExpectedRows[i].file);
  }
}

TEST(MakerTable, EveryMakerNameFindsItsFile) {
  std::set<std::string> files;
  for (const Row& row : kExpectedRows) {
    EXPECT_EQ(MakerFileFromTable(row.maker), row.file) << row.file;
    files.insert(row.file);
  }
  EXPECT_EQ(files.size(), 21u);
}

TEST(MakerTable, FullWidthNecIsTwoBytesPerLetter) {
  // Ｎ Ｅ Ｃ in code page 932
  EXPECT_EQ(std::string("ＮＥＣ"), std::string("\x82\x6D\x82\x64\x82\x62"));
}

struct LookupCase {
  const char* name;
  std::string maker;
  std::string file;
};

class MakerTableLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(MakerTableLookup, MatchesApartFromLetterCaseOnly) {
  EXPECT_EQ(MakerFileFromTable(GetParam().maker), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MakerTableLookup,
    testing::Values(LookupCase{"FullWidthUpper", "ＮＥＣ", "QMPLNE.QPL"},
                    LookupCase{"FullWidthLower", "ｎｅｃ", "QMPLNE.QPL"},
                    LookupCase{"FullWidthMixed", "Ｎｅｃ", "QMPLNE.QPL"},
                    LookupCase{"SingleByteUpper", "NEC", ""},
                    LookupCase{"SingleByteLower", "nec", ""},
                    LookupCase{"TrailingSpace", "エーワン ", ""},
                    LookupCase{"TrailingFullWidthSpace", "エーワン　", ""},
                    LookupCase{"HalfWidthKatakana", "\xB4\xB0\xDC\xDD", ""},  // ｴｰﾜﾝ
                    LookupCase{"Prefix", "エー", ""},
                    LookupCase{"Empty", "", ""},
                    LookupCase{"KatakanaIsNotFolded", "えーわん", ""}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
