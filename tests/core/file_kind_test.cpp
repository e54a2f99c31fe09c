// Telling the system's files apart by their leading bytes, on files made by
// the system's own writers and on bytes that are none of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "paperfiles/file_kind.h"
#include "samples/sample_installation.h"
#include "support/test_folder.h"

namespace {

using paperfiles::FileKind;
using samples::MakeSamplePaper;
using testsupport::Bytes;

// A file of an installed paper folder ("QMPLA1.QPL", "QMPLHEAD.QPL").
Bytes InstalledFile(const std::string& name) {
  testsupport::TestFolder root;
  EXPECT_TRUE(samples::WriteSamplePaperFolder(
      root / "Paper", {{"QMPLA1.QPL", {MakeSamplePaper("A-1", 1, 0), MakeSamplePaper("A-2", 1, 1)}}}));
  return testsupport::ReadFileBytes(root / ("Paper\\" + name));
}

Bytes Package() {
  return samples::BuildSamplePackage({{MakeSamplePaper("A-1", 1, 0), "A-1", "A-1.qps", "", {}}});
}

Bytes Leading(Bytes bytes, size_t count) {
  bytes.resize(std::min(bytes.size(), count));
  return bytes;
}

struct KindCase {
  const char* name;
  std::function<Bytes()> bytes;
  FileKind kind;
};

class FileKindDetection : public testing::TestWithParam<KindCase> {};

TEST_P(FileKindDetection, AnswersTheKind) {
  EXPECT_EQ(paperfiles::DetectFileKind(GetParam().bytes()), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileKindDetection,
    testing::Values(
        KindCase{"Package", Package, FileKind::kPackage},
        KindCase{"Definition", [] { return samples::BuildSampleDefinition(MakeSamplePaper("A-1", 1, 0)); },
                 FileKind::kDefinition},
        KindCase{"MakerFile", [] { return InstalledFile("QMPLA1.QPL"); }, FileKind::kMakerFile},
        KindCase{"Index", [] { return InstalledFile("QMPLHEAD.QPL"); }, FileKind::kIndex},
        // The index's section offsets are checked only with both section sizes.
        KindCase{"IndexCutBeforeTheCategoriesSize", [] { return Leading(InstalledFile("QMPLHEAD.QPL"), 159); },
                 FileKind::kMakerFile},
        KindCase{"IndexCutAfterTheCategoriesSize", [] { return Leading(InstalledFile("QMPLHEAD.QPL"), 160); },
                 FileKind::kIndex},
        KindCase{"PrologueOnly", [] { return Leading(Package(), 136); }, FileKind::kPackage},
        KindCase{"ShorterThanAPrologue", [] { return Leading(InstalledFile("QMPLA1.QPL"), 135); },
                 FileKind::kTooShort},
        KindCase{"Empty", [] { return Bytes{}; }, FileKind::kTooShort},
        KindCase{"Garbage", [] { return Bytes(300, 0xA5); }, FileKind::kUnknown},
        // The tag must be the whole zero-terminated text.
        KindCase{"LongerTag",
                 [] {
                   Bytes bytes = Package();
                   bytes[3] = 'x';
                   return bytes;
                 },
                 FileKind::kUnknown}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
