// What the history of a paper folder needs of the backend of this build:
// SHA-256 from the system's library (nettle, CNG), a second name for a file
// that keeps showing the old bytes after the file is replaced, and file
// digests taken on a thread of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/fault_injector.h"
#include "platform/file.h"
#include "platform/file_hasher.h"
#include "platform/filesystem.h"
#include "platform/sha256.h"
#include "platform/win_constants.h"
#include "support/test_folder.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TestFolder;
using testsupport::WriteFileText;

std::string Text(const testsupport::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct Vector {
  const char* name;
  std::string message;
  const char* digest;
};

// FIPS 180-4's examples (NIST's "SHA256.pdf") and the empty message.
class Sha256Vectors : public testing::TestWithParam<Vector> {};

TEST_P(Sha256Vectors, MatchTheStandardsExamplesWholeAndInPieces) {
  const Vector& v = GetParam();
  EXPECT_EQ(platform::ToHex(platform::Sha256Of(v.message.data(), v.message.size())), v.digest);
  // Fed in uneven pieces, across the 64-byte blocks; a second message on
  // the same object starts afresh.
  platform::Sha256 hash;
  hash.Update("spoil", 5);
  (void)hash.Finish();
  for (size_t at = 0; at < v.message.size(); at += 7)
    hash.Update(v.message.data() + at, std::min<size_t>(7, v.message.size() - at));
  EXPECT_EQ(platform::ToHex(hash.Finish()), v.digest);
}

INSTANTIATE_TEST_SUITE_P(
    Fips, Sha256Vectors,
    testing::Values(Vector{"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
                    Vector{"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
                    Vector{"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                           "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
                    Vector{"MillionA", std::string(1000000, 'a'),
                           "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}),
    [](const testing::TestParamInfo<Vector>& param) { return param.param.name; });

TEST(HardLink, KeepsTheOldBytesWhenTheFileIsReplacedWhole) {
  TestFolder folder;
  const std::string file = folder / "QMPLA1.QPL";
  const std::string kept = folder / "kept";
  WriteFileText(file, "old bytes");
  ASSERT_TRUE(platform::CreateHardLink(file, kept));
  WriteFileText(folder / "new", "new bytes");
  ASSERT_TRUE(platform::ReplaceFile(folder / "new", file));
  EXPECT_EQ(Text(ReadFileBytes(file)), "new bytes");
  EXPECT_EQ(Text(ReadFileBytes(kept)), "old bytes");
  // A name in use is never taken over.
  EXPECT_EQ(platform::CreateHardLink(file, kept).Code(), platform::kErrorAlreadyExists);
  EXPECT_EQ(Text(ReadFileBytes(kept)), "old bytes");
}

TEST(HardLink, SeesTheNewBytesWhenTheFileIsWrittenOver) {
  // Why a file rewritten in place is copied rather than linked.
  TestFolder folder;
  const std::string file = folder / "QMPLA1.QPL";
  WriteFileText(file, "old bytes");
  ASSERT_TRUE(platform::CreateHardLink(file, folder / "kept"));
  WriteFileText(file, "new bytes");
  EXPECT_EQ(Text(ReadFileBytes(folder / "kept")), "new bytes");
}

TEST(FileHasher, DigestsMatchTheFilesAndTheLatestJobCounts) {
  TestFolder folder;
  std::vector<std::string> paths;
  for (int i = 0; i < 8; ++i) {
    paths.push_back(folder / ("f" + std::to_string(i)));
    WriteFileText(paths.back(), std::string(static_cast<size_t>(i) * 100000 + 1, static_cast<char>('a' + i)));
  }
  platform::FileHasher hasher;
  for (const std::string& path : paths) hasher.Queue(path);
  WriteFileText(paths[0], "changed");
  hasher.WaitFor(paths[0]);
  hasher.Queue(paths[0]);  // the file changed: hashed again
  for (const std::string& path : paths) {
    const std::string bytes = Text(ReadFileBytes(path));
    const std::optional<platform::Expected<platform::FileDigest>> digest = hasher.Take(path);
    ASSERT_TRUE(digest && *digest) << path;
    EXPECT_EQ(**digest, platform::DigestOf(bytes.data(), bytes.size())) << path;
    EXPECT_EQ(**digest, *platform::HashFile(path)) << path;
  }
  EXPECT_FALSE(hasher.Take(paths[1]).has_value());  // taken already
  // A missing file is named with the system's reason.
  hasher.Queue(folder / "missing");
  const auto missing = hasher.Take(folder / "missing");
  ASSERT_TRUE(missing.has_value());
  ASSERT_FALSE(*missing);
  EXPECT_EQ(missing->Code(), platform::kErrorFileNotFound);
}

TEST(FileHasher, AnInjectedReadFaultIsAnsweredForThatFileOnly) {
  platform::ScopedFaultReset reset;
  TestFolder folder;
  WriteFileText(folder / "alpha.bin", "a");
  WriteFileText(folder / "beta.bin", "b");
  platform::FaultInjector::FailFrom(platform::FileOp::kRead, 1, platform::kErrorReadFault, "alpha.bin");
  platform::FileHasher hasher;
  hasher.Queue(folder / "alpha.bin");
  hasher.Queue(folder / "beta.bin");
  EXPECT_EQ(hasher.Take(folder / "alpha.bin")->Code(), platform::kErrorReadFault);
  EXPECT_TRUE(*hasher.Take(folder / "beta.bin"));
}

}  // namespace
