// The process error mode around an archive extraction: critical errors fail
// back to the reader while it runs, and the caller's mode comes back on
// every path, a failed one included.
#include <gtest/gtest.h>

#include "platform/win32/windows_api.h"

#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/process_archive_reader.h"
#include "archive/lha_encoder.h"
#include "support/test_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(size_t n) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>('a' + (i * 7 + i / 13) % 26);
  return out;
}

// Three blocks' worth of text: the reader tells its progress after each block.
Bytes GoodArchive() { return archive::EncodeLhaArchive(Text(3 * 8192 + 1), {"a.txt", 0, archive::LhaMethod::kLh5}); }

// The good entry, then one whose header checksum is wrong.
Bytes ArchiveFailingAfterAGoodEntry() {
  Bytes out = GoodArchive();
  out.pop_back();
  Bytes bad = archive::EncodeLhaArchive(Text(10), {"b.txt", 0, archive::LhaMethod::kLh0});
  bad[1] ^= 0xFF;
  out.insert(out.end(), bad.begin(), bad.end());
  return out;
}

struct ErrorModeCase {
  const char* name;
  Bytes archive;  // empty: no archive file at all
  archive::ArchiveError result;
  bool tellsProgress;
};

class ArchiveErrorMode : public testing::TestWithParam<ErrorModeCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(archive::AllocArchiveBuffers());
    callersMode_ = ::SetErrorMode(kCallersMode);
  }
  void TearDown() override {
    archive::FreeArchiveBuffers();
    ::SetErrorMode(callersMode_);
  }
  static constexpr UINT kCallersMode = SEM_NOGPFAULTERRORBOX;
  UINT callersMode_ = 0;
  testsupport::TestFolder folder_;
};

TEST_P(ArchiveErrorMode, CriticalErrorsFailWhileItRunsAndTheCallersModeComesBack) {
  const ErrorModeCase& c = GetParam();
  const std::string archivePath = folder_ / "in.lzh";
  if (!c.archive.empty()) testsupport::WriteFileBytes(archivePath, c.archive);
  std::vector<UINT> modesWhileRunning;

  EXPECT_EQ(archive::ExtractArchive(folder_.Path(), "out.txt", archivePath,
                                    [&](uint64_t) { modesWhileRunning.push_back(::GetErrorMode()); }),
            c.result);

  EXPECT_EQ(::GetErrorMode(), kCallersMode);
  EXPECT_EQ(modesWhileRunning.empty(), !c.tellsProgress);
  for (UINT mode : modesWhileRunning) EXPECT_EQ(mode, static_cast<UINT>(SEM_FAILCRITICALERRORS));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ArchiveErrorMode,
    testing::Values(ErrorModeCase{"Expanded", GoodArchive(), archive::ArchiveError::kOk, true},
                    ErrorModeCase{"FailsAfterAGoodEntry", ArchiveFailingAfterAGoodEntry(),
                                  archive::ArchiveError::kArchiveHeaderChecksum, true},
                    ErrorModeCase{"NoArchive", {}, archive::ArchiveError::kArchiveNoTimeStamp, false}),
    [](const testing::TestParamInfo<ErrorModeCase>& p) { return std::string(p.param.name); });

}  // namespace
