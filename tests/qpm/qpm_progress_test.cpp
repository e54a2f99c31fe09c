// qpm's progress line: drawn on a terminal and wiped at the end, never
// written into a pipe or a file, and kept off by --quiet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "samples/sample_installation.h"
#include "platform/filesystem.h"
#include "qpm_runner.h"
#include "support/test_folder.h"

namespace {

using qpmtest::Native;
using qpmtest::QpmRun;

// What a terminal shows after these bytes: "\r" returns to the start of the
// line, "\n" starts a new one, anything else overwrites.
std::vector<std::string> Screen(const std::string& bytes) {
  std::vector<std::string> lines(1);
  size_t column = 0;
  for (char c : bytes) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else {
      std::string& line = lines.back();
      if (column < line.size())
        line[column] = c;
      else
        line += c;
      ++column;
    }
  }
  return lines;
}

bool Blank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

class QpmProgress : public testing::Test {
 protected:
  void SetUp() override {
    samples::SamplePaper installed;
    installed.name = "A-0";
    ASSERT_TRUE(samples::WriteSamplePaperFolder(paper_, {{"QMPLA1.QPL", {installed}}}));
    std::vector<samples::SamplePackageItem> items;
    for (const char* name : {"A-1", "A-2", "A-3"}) {
      samples::SamplePackageItem item;
      item.paper.name = name;
      item.productNumber = std::string("P") + name;
      item.memberName = std::string(name) + ".qps";
      items.push_back(item);
    }
    testsupport::WriteFileBytes(package_, samples::BuildSamplePackage(items));
  }

  std::vector<std::string> Apply(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"apply", Native(package_), "--paper-folder", Native(paper_)};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  testsupport::TestFolder root_;
  std::string paper_ = root_ / "Paper";
  std::string package_ = root_ / "papers.qpm";
};

TEST_F(QpmProgress, ATerminalSeesEachPaperThenABlankLine) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> expected;  // texts the line showed on the way
  };
  const std::vector<Case> cases = {
      {Apply(), {"apply: paper 1 of 3  PA-1  0:0", "apply: paper 3 of 3  PA-3"}},
      {Apply({"--dry-run"}), {"dry run: paper 2 of 3  PA-2"}},
      {{"extract", Native(package_), Native(root_ / "out")}, {"extract: paper 1 of 3  PA-1", "extract: paper 3 of 3"}},
      {{"pack", Native(root_ / "again.qpm"), Native(root_ / "out\\A-1.qps"), Native(root_ / "out\\A-2.qps")},
       {"pack: paper 1 of 2  A-1.qps", "pack: paper 2 of 2  A-2.qps"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const QpmRun run = qpmtest::RunQpmWithTerminal(c.args, root_.Path());
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    for (const std::string& text : c.expected) EXPECT_NE(run.err.find(text), std::string::npos) << run.err;
    const std::vector<std::string> screen = Screen(run.err);
    ASSERT_EQ(screen.size(), 1u) << "the line never moves down: " << run.err;
    EXPECT_TRUE(Blank(screen[0])) << "left on the terminal: " << screen[0];
  }
}

TEST_F(QpmProgress, NothingWithoutATerminalOrWithQuiet) {
  const QpmRun piped = qpmtest::RunQpm(Apply({"--dry-run"}), root_.Path());
  EXPECT_EQ(piped.exitCode, 0);
  EXPECT_EQ(piped.err, "");
  EXPECT_NE(piped.out.find("PA-3"), std::string::npos);
  for (const char* quiet : {"--quiet", "-q"}) {
    const QpmRun run = qpmtest::RunQpmWithTerminal(Apply({quiet}), root_.Path());
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.err, "") << quiet;
  }
}

}  // namespace
