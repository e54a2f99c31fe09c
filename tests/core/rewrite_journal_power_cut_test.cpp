// A file rewritten in place, cut by a power cut at every step (see
// PowerCutRecorder): once the interrupted rewrites are put back, the file
// holds its old bytes or its new ones, never a mix. The new content is
// shorter than the old and takes several writes, so a file cut off in the
// middle of its rewrite would show; it must never be left so without a
// journal that a later run can find.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paperfiles/rewrite_journal.h"
#include "platform/fault_injector.h"
#include "platform/filesystem.h"
#include "support/posix/power_cut_recorder.h"
#include "support/scoped_temp_path.h"
#include "support/test_folder.h"

namespace {

using testsupport::Bytes;

Bytes Pattern(size_t size, uint8_t seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
  return bytes;
}

TEST(RewriteInPlacePowerCut, TheFileIsOldOrNewOnceTheJournalIsPutBack) {
  testsupport::TestFolder root;
  const std::string paper = root / "Paper";
  const std::string temp = root / "temp";
  testsupport::ScopedTempPath tempPath(temp + "\\");
  const std::string target = paper + "\\QMPLA1.QPL";
  const std::string content = temp + "\\content";
  const Bytes before = Pattern(300 * 1024, 1);
  const Bytes after = Pattern(200 * 1024, 2);

  const auto prepare = [&] {
    for (const std::string& folder : {paper, temp}) {
      testsupport::RemoveTree(folder);
      ASSERT_TRUE(platform::CreateDirectory(folder));
    }
    testsupport::WriteFileBytes(target, before);
    testsupport::WriteFileBytes(content, after);
  };
  platform::ScopedFaultReset reset;
  prepare();
  platform::Status rewritten;
  const std::vector<testsupport::PowerCut> cuts = testsupport::PowerCutRecorder::Trace(
      root.Path(), [&] { rewritten = paperfiles::RewriteInPlace(content, target); });
  ASSERT_TRUE(rewritten);
  ASSERT_EQ(testsupport::ReadFileBytes(target), after);
  ASSERT_GT(cuts.size(), 5u);

  bool sawOld = false;
  bool sawNew = false;
  for (const testsupport::PowerCut& cut : cuts) {
    SCOPED_TRACE(cut.Describe());
    testsupport::PowerCutRecorder::Restore(root.Path(), cut.tree);
    paperfiles::RestoreInterruptedRewrites(paper);
    const Bytes now = testsupport::ReadFileBytes(target);
    EXPECT_TRUE(now == before || now == after) << "a file of " << now.size() << " bytes, neither old nor new";
    sawOld = sawOld || now == before;
    sawNew = sawNew || now == after;
    if (HasFailure()) break;
  }
  EXPECT_TRUE(sawOld);
  EXPECT_TRUE(sawNew);
}

}  // namespace
