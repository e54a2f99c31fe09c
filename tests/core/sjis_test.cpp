#include "text/sjis.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using text::CompareCodeOrder;
using text::CompareNoCase;

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(ExecutionCharset, LiteralsAreShiftJis) {
  EXPECT_EQ(std::string("表"), "\x95\x5C");
  EXPECT_EQ(std::string("ソ"), "\x83\x5C");
  EXPECT_EQ(std::string("ＮＥＣ"), "\x82\x6D\x82\x64\x82\x62");
  EXPECT_EQ(std::string("ｱ"), "\xB1");  // half-width katakana: one byte
}

TEST(LeadByte, Ranges) {
  for (int c = 0; c < 256; ++c) {
    const bool expected = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    EXPECT_EQ(text::IsLeadByte(static_cast<unsigned char>(c)), expected) << c;
  }
}

TEST(Ascii, EveryByteBelow0x80) {
  EXPECT_TRUE(text::IsAscii(""));
  EXPECT_TRUE(text::IsAscii("QMPLA1.QPL \\ ~\x7F"));
  EXPECT_FALSE(text::IsAscii("a\x80"));
  EXPECT_FALSE(text::IsAscii("表"));  // 0x95 0x5C: the trail byte alone is ASCII
  EXPECT_FALSE(text::IsAscii("ｱ"));   // single-byte katakana 0xB1
}

struct BackslashCase {
  const char* name;
  std::string text;
  size_t lastBackslash;
  bool endsWithBackslash;
  bool endsWithSeparatorOrSlash;
};

class Backslash : public testing::TestWithParam<BackslashCase> {};

TEST_P(Backslash, TrailBytesAreNotSeparators) {
  const BackslashCase& c = GetParam();
  EXPECT_EQ(text::FindLastBackslash(c.text), c.lastBackslash);
  EXPECT_EQ(text::EndsWithBackslash(c.text), c.endsWithBackslash);
  EXPECT_EQ(text::EndsWithBackslash(c.text, true), c.endsWithSeparatorOrSlash);
}

constexpr size_t npos = std::string::npos;

INSTANTIATE_TEST_SUITE_P(
    Table, Backslash,
    testing::Values(BackslashCase{"Empty", "", npos, false, false},
                    BackslashCase{"PlainFolder", "C:\\Paper", 2, false, false},
                    BackslashCase{"EndsWithBackslash", "C:\\Paper\\", 8, true, true},
                    BackslashCase{"EndsWithSlash", "C:\\Paper/", 2, false, true},
                    BackslashCase{"TrailByteAtEnd", "C:\\一覧表", 2, false, false},
                    BackslashCase{"TrailByteThenSeparator", "C:\\表\\", 5, true, true},
                    BackslashCase{"KatakanaSo", "\\ソ", 0, false, false},
                    BackslashCase{"HalfWidthKatakanaBeforeBackslash", "ｱ\\", 1, true, true},
                    BackslashCase{"LoneLeadByteAtEnd", std::string("a\\\x95"), 1, false, false},
                    BackslashCase{"LoneLeadByteBeforeNothing", std::string("\x95"), npos, false, false}),
    [](const testing::TestParamInfo<BackslashCase>& param) { return param.param.name; });

struct PlainNameCase {
  std::string name;
  bool plain;
};

class PlainName : public testing::TestWithParam<PlainNameCase> {};

TEST_P(PlainName, OnlyPlainFileNamesPass) {
  EXPECT_EQ(text::IsPlainFileName(GetParam().name), GetParam().plain) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Table, PlainName,
                         testing::Values(PlainNameCase{"a.qps", true}, PlainNameCase{"表.qps", true},
                                         PlainNameCase{"ソ", true}, PlainNameCase{"", false},
                                         PlainNameCase{".", false}, PlainNameCase{"..", false},
                                         PlainNameCase{"...", true}, PlainNameCase{"a\\b", false},
                                         PlainNameCase{"a/b", false}, PlainNameCase{"C:x", false},
                                         PlainNameCase{"..\\x", false}, PlainNameCase{"\\", false},
                                         // A lead byte never takes a slash or a colon as its trail byte.
                                         PlainNameCase{std::string("a\x81/b"), false},
                                         PlainNameCase{std::string("a\x81:b"), false},
                                         PlainNameCase{std::string("\x95/"), false},
                                         // Device names, in any case, with or without an extension.
                                         PlainNameCase{"CON", false}, PlainNameCase{"nul", false},
                                         PlainNameCase{"Aux.qps", false}, PlainNameCase{"prn.tar.gz", false},
                                         PlainNameCase{"COM1", false}, PlainNameCase{"com9.jpg", false},
                                         PlainNameCase{"LPT9.txt", false}, PlainNameCase{"lpt1", false},
                                         PlainNameCase{"CON .txt", false}, PlainNameCase{"conout$", false},
                                         PlainNameCase{"COM10", true}, PlainNameCase{"COM0", true},
                                         PlainNameCase{"CONSOLE.qps", true}, PlainNameCase{"NULL", true},
                                         PlainNameCase{"a.CON", true}, PlainNameCase{"LPT", true}));

struct JoinCase {
  std::string folder, name;
  text::JoinRules rules;
  std::string joined;
};

class Join : public testing::TestWithParam<JoinCase> {};

TEST_P(Join, AddsOneSeparatorWhenNeeded) {
  const JoinCase& c = GetParam();
  EXPECT_EQ(text::JoinFolderAndName(c.folder, c.name, c.rules), c.joined);
}

constexpr text::JoinRules kSlashAndLeading{.slashEndsFolder = true, .emptyFolderGivesName = false};
constexpr text::JoinRules kBackslashOnly{};
constexpr text::JoinRules kNameAlone{.slashEndsFolder = false, .emptyFolderGivesName = true};

INSTANTIATE_TEST_SUITE_P(
    Table, Join,
    testing::Values(JoinCase{"C:\\P", "a", kSlashAndLeading, "C:\\P\\a"},
                    JoinCase{"C:\\P\\", "a", kSlashAndLeading, "C:\\P\\a"},
                    JoinCase{"C:\\P/", "a", kSlashAndLeading, "C:\\P/a"},
                    JoinCase{"C:\\P/", "a", kBackslashOnly, "C:\\P/\\a"},
                    JoinCase{"", "a", kSlashAndLeading, "\\a"},
                    JoinCase{"", "a", kBackslashOnly, "\\a"},
                    JoinCase{"", "a", kNameAlone, "a"},
                    JoinCase{"C:\\表", "a", kSlashAndLeading, "C:\\表\\a"},
                    JoinCase{"C:\\表", "a", kBackslashOnly, "C:\\表\\a"},
                    JoinCase{"C:\\表\\", "a", kNameAlone, "C:\\表\\a"},
                    JoinCase{"W", "", kNameAlone, "W\\"}));

struct CompareCase {
  std::string a, b;
  int noCase;     // sign of CompareNoCase
  int codeOrder;  // sign of CompareCodeOrder
};

class Compare : public testing::TestWithParam<CompareCase> {};

TEST_P(Compare, FoldsOnlyLatinLettersAndOrdersByCode) {
  const CompareCase& c = GetParam();
  EXPECT_EQ(Sign(CompareNoCase(c.a, c.b)), c.noCase) << c.a << " / " << c.b;
  EXPECT_EQ(Sign(CompareNoCase(c.b, c.a)), -c.noCase);
  EXPECT_EQ(Sign(CompareCodeOrder(c.a, c.b)), c.codeOrder);
  EXPECT_EQ(Sign(CompareCodeOrder(c.b, c.a)), -c.codeOrder);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Compare,
    testing::Values(
        CompareCase{"", "", 0, 0}, CompareCase{"", "a", -1, -1}, CompareCase{"NEC", "nec", 0, -1},
        CompareCase{"ＮＥＣ", "ｎｅｃ", 0, -1},  // full-width letters fold too
        CompareCase{"ＮＥＣ", "NEC", 1, 1},       // but never to their single-byte forms
        CompareCase{"ab-10", "AB-10", 0, 1},
        // A double-byte character is one 16-bit value: 0x8140 > 'z', and a
        // trail byte 0x5C does not make "表" sort before "俵" (0x955C < 0x9573).
        CompareCase{"z", "\x81\x40", -1, -1}, CompareCase{"表", "\x95\x73", -1, -1},
        // Half-width katakana are single bytes above ASCII, below double bytes.
        CompareCase{"ｱ", "z", 1, 1}, CompareCase{"ｱ", "ア", -1, -1},
        CompareCase{"qmpla1.qpl", "QMPLA1.QPL", 0, 1},
        // A lone lead byte at the end compares as the byte it is.
        CompareCase{std::string("a\x95"), "a", 1, 1}, CompareCase{"abc", "abd", -1, -1}));

TEST(CompareBytes, IsByteForByteAndUnsigned) {
  EXPECT_EQ(text::CompareBytes("abc", "abc"), 0);
  EXPECT_LT(text::CompareBytes("ab", "abc"), 0);
  EXPECT_GT(text::CompareBytes("\x95", "a"), 0);
  EXPECT_NE(text::CompareBytes("A", "a"), 0);
}

}  // namespace
