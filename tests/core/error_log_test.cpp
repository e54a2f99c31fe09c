/*
 * Checks the table that maps an error code to its error and remedy texts, and the reporter that
 * writes a report for a code into QMPLERR.LOG in the folder it was given. The log tests compare
 * whole files byte for byte: each label and value ends with its own NUL, and CR LF goes between
 * items but not after the last. The target-file item appears only when a path is passed. Each
 * report replaces the log, a code without a row leaves the folder as it was, and a failure in
 * open, write or close leaves no log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fault_injector.h"
#include "platform/file.h"
#include "platform/win_constants.h"
#include "support/test_folder.h"
#include "update/error_reporter.h"
#include "update/error_texts.h"

namespace {

using testsupport::Bytes;
using update::CErrorReporter;
using update::ErrorTextTable;

// Copies the characters into the byte vector that ReadFileBytes returns, so expected text can be
// compared with raw file contents.
Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A literal that holds NUL bytes, kept whole.
template <size_t N>
std::string Raw(const char (&literal)[N]) {
  // N counts the literal's closing NUL, so N - 1 keeps every byte before it, embedded NULs
  // included; Raw("1014\0") has N = 6 and yields five bytes, 1014 and one NUL.
  return std::string(literal, N - 1);
}

// ---- the texts ----

struct TextsCase {
  int code;
  const char* error;
  const char* remedy;
};

class ErrorTexts : public testing::TestWithParam<TextsCase> {};

TEST_P(ErrorTexts, CodeGivesItsRowTexts) {
  const TextsCase& c = GetParam();
  const auto texts = ErrorTextTable::Find(c.code);
  ASSERT_TRUE(texts.has_value()) << c.code;
  EXPECT_EQ(std::string(texts->error), c.error) << c.code;
  EXPECT_EQ(std::string(texts->remedy), c.remedy) << c.code;
}

// Codes 2001, 2002, 2009 and 2016 all share these texts, so the cases below name them once.
constexpr const char* kMemoryError = "メモリ確保に失敗しました。";
constexpr const char* kMemoryRemedy = "他のアプリケーションを終了し，再度実行してください。";

// Each case becomes a test named by its code; the pairs 1002/1005, 1003/1006, 1004/1007 and
// 1008/1009 check that texts shared by two codes are found under each of them.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorTexts,
    testing::Values(
        TextsCase{1001, "QMPLHEAD.QPL作成時に失敗しました。",
                  "QMPLHEAD.QPLが壊れている可能性があります。削除してやり直してください。"},
        TextsCase{1002, "ファイル形式が異なります。", "ファイルが壊れている可能性があります。"},
        TextsCase{1005, "ファイル形式が異なります。", "ファイルが壊れている可能性があります。"},
        TextsCase{1003, "使用できない用紙情報です。", "環境から削除しておいてください。"},
        TextsCase{1006, "使用できない用紙情報です。", "環境から削除しておいてください。"},
        TextsCase{1004, "読込に失敗しました。", "ファイルが壊れている可能性があります。"},
        TextsCase{1007, "読込に失敗しました。", "ファイルが壊れている可能性があります。"},
        TextsCase{1008, "テンポラリファイルがオープンできません。",
                  "WindowsのTempフォルダ内のQPLTEMP*に該当するファイルを削除してください。"},
        TextsCase{1009, "テンポラリファイルがオープンできません。",
                  "WindowsのTempフォルダ内のQPLTEMP*に該当するファイルを削除してください。"},
        TextsCase{1010, "QPL情報ファイルがオープンできません。",
                  "ファイルが読込専用に設定，または不正にアクセスされてないか確認してください。"},
        TextsCase{1011, "QPL情報ファイル作成に失敗しました。",
                  "QPL情報ファイルが不正にアクセスされてないか確認してください。"},
        TextsCase{1012, "QPLファイルじゃないファイルがアップデートに選択されています。",
                  "QPLファイルを選択するようにしてください。"},
        TextsCase{1013, "QPLヘッダファイルがアップデートに選択されています。", "アップデートの対象になりません。"},
        TextsCase{1014, "QPL情報ファイル作成に失敗しました。",
                  "QPL情報ファイル，QPLTEMP*ファイルが不正にアクセスされていないか確認してください。"},
        TextsCase{1015, "QMPLHEAD.QPLがオープンできません。",
                  "QMPLHEAD.QPLが読込専用に設定，または不正にアクセスされてないか確認してください。"},
        TextsCase{1016, "用紙情報が大きすぎます。", "パッケージが壊れている可能性があります。入手し直してください。"},
        TextsCase{2001, kMemoryError, kMemoryRemedy}, TextsCase{2002, kMemoryError, kMemoryRemedy},
        TextsCase{2009, kMemoryError, kMemoryRemedy}, TextsCase{2016, kMemoryError, kMemoryRemedy}),
    [](const testing::TestParamInfo<TextsCase>& param) { return std::to_string(param.param.code); });

TEST(ErrorTextTable, CodesOutsideTheRangesHaveNoTexts) {
  // 1000 and 1017 sit just outside 1001 to 1016, and 2000 and 2017 just outside 2001 to 2016, next
  // to zero, a negative and a far code.
  for (const int code : {0, -1, 1, 1000, 1017, 1500, 2000, 2017, 9999}) EXPECT_FALSE(ErrorTextTable::Find(code)) << code;
}

TEST(ErrorTextTable, FullWidthPunctuationAndTheTwoNearlyEqualRemedies) {
  // "，" is 0x81 0x43 in code page 932; an ASCII comma must not appear.
  const std::string remedy1010(ErrorTextTable::Find(1010)->remedy);
  // In code page 932 a trail byte is never 0x2C, so any ',' found is a real ASCII comma and not
  // half of a double-byte character.
  EXPECT_NE(remedy1010.find("\x81\x43"), std::string::npos);
  EXPECT_EQ(remedy1010.find(','), std::string::npos);
  // 1011 says "されてないか", 1014 "されていないか".
  const std::string remedy1011(ErrorTextTable::Find(1011)->remedy);
  const std::string remedy1014(ErrorTextTable::Find(1014)->remedy);
  EXPECT_NE(remedy1011.find("されてないか"), std::string::npos);
  EXPECT_EQ(remedy1011.find("されていないか"), std::string::npos);
  EXPECT_NE(remedy1014.find("されていないか"), std::string::npos);
}

// ---- the log ----

class ErrorLog : public testing::Test {
 protected:
  std::string LogPath() const { return folder_ / "QMPLERR.LOG"; }
  testsupport::TestFolder folder_;
};

TEST_F(ErrorLog, RecordWithFileIsWrittenByteForByte) {
  CErrorReporter reporter(folder_.Path());
  // The path is present here, so the record has four items: ID, target file, error and remedy.
  reporter.Report(update::ErrorCode{1014}, std::string("C:\\Lib\\Paper\\QMPLA1.QPL"));
  // Labels in hex so that a half-width colon or a missing "ID" cannot slip by:
  // エ 83 47, ラ 83 89, ー 81 5B, ： 81 46.
  const std::string expected = Raw("\x83\x47\x83\x89\x81\x5B" "ID\x81\x46\0") + Raw("1014\0") + "\r\n" +
                               Raw("対象ファイル：\0") + Raw("C:\\Lib\\Paper\\QMPLA1.QPL\0") + "\r\n" +
                               Raw("エラー：\0") + Raw("QPL情報ファイル作成に失敗しました。\0") + "\r\n" +
                               Raw("対処方法：\0") +
                               Raw("QPL情報ファイル，QPLTEMP*ファイルが不正にアクセスされていないか確認してください。\0");
  EXPECT_EQ(testsupport::ReadFileBytes(LogPath()), ToBytes(expected));
}

TEST_F(ErrorLog, RecordWithoutFileHasNoFileItem) {
  CErrorReporter reporter(folder_.Path());
  // With nullopt the target-file item is left out whole, label included, rather than written with
  // an empty value.
  reporter.Report(update::ErrorCode{1015}, std::nullopt);
  const std::string expected = Raw("エラーID：\0") + Raw("1015\0") + "\r\n" + Raw("エラー：\0") +
                               Raw("QMPLHEAD.QPLがオープンできません。\0") + "\r\n" + Raw("対処方法：\0") +
                               Raw("QMPLHEAD.QPLが読込専用に設定，または不正にアクセスされてないか確認してください。\0");
  EXPECT_EQ(testsupport::ReadFileBytes(LogPath()), ToBytes(expected));
}

TEST_F(ErrorLog, SharedRowIsLoggedWithItsOwnCode) {
  CErrorReporter reporter(folder_.Path());
  // 1009 shares its texts with 1008, but the ID item must carry the code passed in, 1009.
  reporter.Report(update::ErrorCode{1009}, std::string("x"));
  // In "\0x\0" the octal escape stops at x, which is not an octal digit, so this is NUL, x, NUL:
  // the target path is the single letter x.
  const std::string expected = Raw("エラーID：\0") + Raw("1009\0") + "\r\n" + Raw("対象ファイル：\0x\0") + "\r\n" +
                               Raw("エラー：\0") + Raw("テンポラリファイルがオープンできません。\0") + "\r\n" +
                               Raw("対処方法：\0") +
                               Raw("WindowsのTempフォルダ内のQPLTEMP*に該当するファイルを削除してください。\0");
  EXPECT_EQ(testsupport::ReadFileBytes(LogPath()), ToBytes(expected));
}

TEST_F(ErrorLog, SecondReportReplacesTheFirstWhole) {
  CErrorReporter reporter(folder_.Path());
  // The long path makes the first record longer than the second, so any tail of it left behind
  // would show.
  reporter.Report(update::ErrorCode{1014}, std::string("C:\\a very long path that makes the first record longer\\QMPLA1.QPL"));
  reporter.Report(update::ErrorCode{2001}, std::nullopt);
  // BuildErrorLogRecord gives the exact bytes of a record, so the log must equal the second record
  // alone.
  EXPECT_EQ(testsupport::ReadFileBytes(LogPath()), *update::BuildErrorLogRecord(2001, std::nullopt));
  const Bytes log = testsupport::ReadFileBytes(LogPath());
  EXPECT_EQ(std::string(log.begin(), log.end()).find("QMPLA1"), std::string::npos);
}

TEST_F(ErrorLog, UnknownCodeWritesAndDeletesNothing) {
  testsupport::WriteFileText(LogPath(), "older log");
  CErrorReporter reporter(folder_.Path());
  // 1017 and 0 both lie outside the table, one with a path and one without; neither may touch the
  // older log.
  reporter.Report(update::ErrorCode{1017}, std::string("C:\\x.qpl"));
  reporter.Report(update::ErrorCode{0}, std::nullopt);
  EXPECT_EQ(testsupport::ReadFileBytes(LogPath()), ToBytes("older log"));
}

TEST_F(ErrorLog, UnknownCodeCreatesNoLog) {
  CErrorReporter reporter(folder_.Path());
  reporter.Report(update::ErrorCode{2017}, std::nullopt);
  EXPECT_FALSE(testsupport::FileExists(LogPath()));
}

struct LogFaultCase {
  const char* name;
  platform::FileOp op;
};

// Combines the folder fixture with a parameter, so each file operation gets its own instance of
// the fault test.
class ErrorLogFault : public ErrorLog, public testing::WithParamInterface<LogFaultCase> {};

// Whichever step fails, neither the new record in part nor the older log
// remains: the folder holds no log at all.
TEST_P(ErrorLogFault, LogThatCannotBeWrittenWholeIsDeleted) {
  testsupport::WriteFileText(LogPath(), "older log");
  // Armed only after the older log is written, so that write is not the one that fails; the
  // failure then hits the reporter's first call of the chosen operation.
  platform::FaultInjector::FailNth(GetParam().op, 1, platform::kErrorDiskFull, "QMPLERR");
  CErrorReporter reporter(folder_.Path());
  reporter.Report(update::ErrorCode{1014}, std::string("C:\\Paper\\QMPLA1.QPL"));
  EXPECT_EQ(platform::FaultInjector::Count(GetParam().op), 1);
  EXPECT_FALSE(testsupport::FileExists(LogPath()));
}

INSTANTIATE_TEST_SUITE_P(Ops, ErrorLogFault,
                         testing::Values(LogFaultCase{"Open", platform::FileOp::kOpen},
                                         LogFaultCase{"Write", platform::FileOp::kWrite},
                                         LogFaultCase{"Close", platform::FileOp::kClose}),
                         [](const testing::TestParamInfo<LogFaultCase>& param) { return param.param.name; });

TEST_F(ErrorLog, LaterReportAfterAFailedOneWritesNormally) {
  CErrorReporter reporter(folder_.Path());
  // Armed for one call, so only the first report's write fails and the second report runs as
  // normal.
  platform::FaultInjector::FailNth(platform::FileOp::kWrite, 1, platform::kErrorDiskFull, "QMPLERR");
  reporter.Report(update::ErrorCode{1010}, std::string("a"));
  reporter.Report(update::ErrorCode{1010}, std::string("a"));
  EXPECT_EQ(testsupport::ReadFileBytes(LogPath()), *update::BuildErrorLogRecord(1010, std::string("a")));
}

TEST(ErrorLogPath, BackslashIsAlwaysInserted) {
  EXPECT_EQ(update::ErrorLogPath("C:\\Lib\\Paper"), "C:\\Lib\\Paper\\QMPLERR.LOG");
  EXPECT_EQ(update::ErrorLogPath(""), "\\QMPLERR.LOG");  // the root of the current drive
}

}  // namespace
