#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "env/command_line_info.h"
#include "env/command_line_split.h"

namespace {

using Arguments = std::vector<std::string>;

struct SplitCase {
  const char* name;
  std::string line;
  Arguments expected;
};

class CommandLineSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, GivesTheArgumentsOfTheCRunTime) {
  EXPECT_EQ(env::SplitCommandLine(GetParam().line), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineSplit,
    testing::Values(
        SplitCase{"Empty", "", {""}},
        SplitCase{"ProgramOnly", "VURIDEDE.EXE", {"VURIDEDE.EXE"}},
        SplitCase{"QuotedProgramWithSpaces", "\"C:\\Program Files\\VURIDEDE.EXE\" /i",
                  {"C:\\Program Files\\VURIDEDE.EXE", "/i"}},
        // The program name keeps its backslashes even before a quote.
        SplitCase{"ProgramNameTakesNoEscapes", "C:\\x\\p.exe\\\"a b", {"C:\\x\\p.exe\\\"a", "b"}},
        SplitCase{"SpacesAndTabsSeparate", "p  a\t b   ", {"p", "a", "b"}},
        SplitCase{"QuotedPathWithSpaces", "p \"C:\\My Papers\\new set.qpm\"", {"p", "C:\\My Papers\\new set.qpm"}},
        SplitCase{"QuotesGroupInsideAnArgument", "p a\"b c\"d e", {"p", "ab cd", "e"}},
        SplitCase{"EmptyQuotedArgument", "p \"\" a", {"p", "", "a"}},
        SplitCase{"BackslashesNotBeforeAQuoteAreLiteral", "p a\\\\b\\", {"p", "a\\\\b\\"}},
        SplitCase{"EvenBackslashesBeforeAQuote", "p a\\\\\"b c\"", {"p", "a\\b c"}},
        SplitCase{"OddBackslashesBeforeAQuote", "p a\\\"b c", {"p", "a\"b", "c"}},
        // Two quotes inside a quoted part: one literal quote, and the quoted
        // part ends there.
        SplitCase{"DoubledQuoteInsideQuotes", "p \"a\"\"b\" c", {"p", "a\"b c"}},
        // "表" is 0x95 0x5C: its trail byte before the closing quote is no
        // backslash, so the quote closes and "y" is an argument of its own.
        SplitCase{"TrailByteIsNoBackslash", "p \"C:\\表\" y", {"p", "C:\\表", "y"}},
        SplitCase{"TrailByteInProgramName", "\"C:\\表\\p.exe\" a", {"C:\\表\\p.exe", "a"}}),
    [](const testing::TestParamInfo<SplitCase>& param) { return std::string(param.param.name); });

struct ParseCase {
  const char* name;
  std::string arguments;  // after the program name
  int expectedRegister;
  std::string expectedFileName;
};

class CommandLineParse : public testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParse, ChoosesTheRunModeAndThePackagePath) {
  env::CPaperHelperCmdLineInfo info;
  env::ParseCommandLine(info, env::SplitCommandLine("VURIDEDE.EXE " + GetParam().arguments));
  EXPECT_EQ(info.m_bRegister, GetParam().expectedRegister);
  EXPECT_EQ(info.m_strFileName, GetParam().expectedFileName);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineParse,
    testing::Values(ParseCase{"NoArgument", "", 0, ""},
                    ParseCase{"SlashLowerI", "/i", 1, ""},
                    ParseCase{"DashLowerI", "-i", 1, ""},
                    ParseCase{"SlashUpperI", "/I", 1, ""},
                    ParseCase{"DashUpperI", "-I", 1, ""},
                    ParseCase{"Install", "/install", 0, ""},
                    ParseCase{"ISuffixed", "/i2", 0, ""},
                    ParseCase{"DoubleSlashI", "//i", 0, ""},
                    ParseCase{"RegisterWithPath", "/i C:\\dl\\a.qpm", 1, "C:\\dl\\a.qpm"},
                    ParseCase{"PathThenRegister", "C:\\dl\\a.qpm -I", 1, "C:\\dl\\a.qpm"},
                    ParseCase{"PrintSwitchAlone", "/p", 0, ""},
                    ParseCase{"FrameworkSwitchesThenPath", "/dde /Embedding -Automation /pt a.qpm", 0, "a.qpm"},
                    ParseCase{"TwoPathsFirstWins", "first.qpm second.qpm", 0, "first.qpm"},
                    ParseCase{"QuotedPathWithSpaces", "\"C:\\My Papers\\new set.qpm\"", 0,
                              "C:\\My Papers\\new set.qpm"},
                    ParseCase{"DashPathIsASwitch", "-paper.qpm", 0, ""},
                    ParseCase{"SlashPathIsASwitch", "/paper.qpm", 0, ""},
                    ParseCase{"SwitchLikePathThenPath", "-paper.qpm real.qpm", 0, "real.qpm"},
                    ParseCase{"EmptyArgumentDoesNotHoldThePlace", "\"\" a.qpm", 0, "a.qpm"}),
    [](const testing::TestParamInfo<ParseCase>& param) { return std::string(param.param.name); });

TEST(CommandLineInfo, FrameworkSwitchesAreKeptByTheBaseClass) {
  env::CPaperHelperCmdLineInfo info;
  env::ParseCommandLine(info, {"p.exe", "/Embedding", "/pt", "a.qpm", "printer"});
  EXPECT_EQ(info.m_nShellCommand, env::CCommandLineInfo::FilePrintTo);
  EXPECT_TRUE(info.m_bRunEmbedded);
  EXPECT_FALSE(info.m_bShowSplash);
  EXPECT_EQ(info.m_strFileName, "a.qpm");
  EXPECT_EQ(info.m_strPrinterName, "printer");
  EXPECT_EQ(info.m_bRegister, 0);
}

TEST(CommandLineInfo, ParseParamSeesFlagAndLastAsTheFrameworkHandsThem) {
  struct Recorder : env::CCommandLineInfo {
    struct Call {
      std::string param;
      bool flag, last;
    };
    std::vector<Call> calls;
    void ParseParam(const std::string& p, bool f, bool l) override { calls.push_back({p, f, l}); }
  } recorder;
  env::ParseCommandLine(recorder, {"p.exe", "-i", "a b", "/", "x"});
  ASSERT_EQ(recorder.calls.size(), 4u);
  EXPECT_EQ(recorder.calls[0].param, "i");
  EXPECT_TRUE(recorder.calls[0].flag);
  EXPECT_EQ(recorder.calls[1].param, "a b");
  EXPECT_FALSE(recorder.calls[1].flag);
  EXPECT_EQ(recorder.calls[2].param, "");
  EXPECT_TRUE(recorder.calls[2].flag);
  EXPECT_FALSE(recorder.calls[2].last);
  EXPECT_EQ(recorder.calls[3].param, "x");
  EXPECT_TRUE(recorder.calls[3].last);
}

}  // namespace
