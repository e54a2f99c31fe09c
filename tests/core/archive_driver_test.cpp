// ExpandArchiveData: archive bytes in memory to expanded bytes in memory
// through the "QMA"/"QMB" work files, with a message for every failure (the
// package shows it: package_extraction_test.cpp) and no work file left
// behind, telling the caller's progress.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/extraction_driver.h"
#include "archive/process_archive_reader.h"
#include "archive/lha_encoder.h"
#include "archive/lha_entry_writer.h"
#include "platform/fault_injector.h"
#include "platform/filesystem.h"
#include "platform/message_box.h"
#include "platform/process_slots.h"
#include "platform/win_constants.h"
#include "support/scoped_temp_path.h"
#include "support/scripted_message_boxes.h"
#include "support/test_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using platform::FileOp;

Bytes Data() {
  Bytes out(20000);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i * i >> 5);
  return out;
}

Bytes Archive(const Bytes& data = Data()) { return archive::EncodeLhaArchive(data, {"d.qps", 0, archive::LhaMethod::kLh5}); }

class ExpandArchive : public testing::Test {
 protected:
  void SetUp() override { platform::SetApplicationName("VURIDEDE"); }
  void TearDown() override { archive::SetMaxOriginalSize(archive::kDefaultMaxOriginalSize); }
  archive::ArchiveExpansion Expand(const Bytes& archived) {
    return archive::ExpandArchiveData(archived.data(), archived.size());
  }
  // The work-file path the call used, read from its message.
  std::string Temp() const { return folder_.Path() + "\\"; }

  testsupport::TestFolder folder_;
  testsupport::ScopedTempPath tempPath_{folder_.Path()};
  testsupport::ScriptedMessageBoxes boxes_;
  platform::ScopedFaultReset faults_;
};

TEST_F(ExpandArchive, GivesTheExpandedBytesAndLeavesNoWorkFile) {
  const archive::ArchiveExpansion out = Expand(Archive());
  ASSERT_TRUE(out.bytes.has_value());
  EXPECT_EQ(*out.bytes, Data());
  EXPECT_TRUE(out.failureMessage.empty());
  EXPECT_TRUE(boxes_.Calls().empty());
  EXPECT_TRUE(testsupport::ListFolder(folder_.Path()).empty());
}

TEST_F(ExpandArchive, AnArchiveThatExpandsToNothingGivesAnEmptyBuffer) {
  const archive::ArchiveExpansion out = Expand({0});
  ASSERT_TRUE(out.bytes.has_value());
  EXPECT_TRUE(out.bytes->empty());
  EXPECT_TRUE(boxes_.Calls().empty());
  EXPECT_TRUE(testsupport::ListFolder(folder_.Path()).empty());
}

TEST_F(ExpandArchive, FindsTheNameBehindAFolderWhoseTrailByteIsABackslash) {
  const std::string folder = folder_ / "\x83\x5C";  // "ソ": its trail byte is 0x5C
  ASSERT_TRUE(platform::CreateDirectory(folder));
  tempPath_.Point(folder);
  const archive::ArchiveExpansion out = Expand(Archive());
  ASSERT_TRUE(out.bytes.has_value());
  EXPECT_EQ(*out.bytes, Data());
  EXPECT_TRUE(testsupport::ListFolder(folder).empty());
}

TEST_F(ExpandArchive, TellsItsProgressAfterEveryBlock) {
  std::vector<uint64_t> told;
  const Bytes archived = Archive();
  const archive::ArchiveExpansion out =
      archive::ExpandArchiveData(archived.data(), archived.size(), [&](uint64_t n) { told.push_back(n); });
  ASSERT_TRUE(out.bytes.has_value());
  EXPECT_EQ(told, (std::vector<uint64_t>{8192, 16384, 20000}));
}

TEST_F(ExpandArchive, ANestedCallIsRefusedSilently) {
  const Bytes archived = Archive();
  archive::ArchiveExpansion nested{Bytes{1}, "not called"};
  bool called = false;
  const archive::ArchiveExpansion out = archive::ExpandArchiveData(archived.data(), archived.size(), [&](uint64_t) {
    if (called) return;
    called = true;
    nested = archive::ExpandArchiveData(archived.data(), archived.size());
  });
  ASSERT_TRUE(called);
  EXPECT_FALSE(nested.bytes.has_value());
  EXPECT_TRUE(nested.failureMessage.empty());
  ASSERT_TRUE(out.bytes.has_value());
  EXPECT_EQ(*out.bytes, Data());
  EXPECT_TRUE(boxes_.Calls().empty());
}

// Each failure: how to provoke it, and the message it answers (%A stands
// for the archive work file, %B for the output work file, %T for the
// temporary folder).
struct FailureCase {
  const char* name;
  std::function<Bytes()> archive;
  std::function<void()> arrange;
  std::string message;
};

Bytes BadChecksum() {
  Bytes a = Archive();
  ++a[1];
  return a;
}

Bytes Method(const char* method) {
  archive::LhaRawEntry raw;
  raw.method = method;
  raw.body = Bytes(4, 0);
  raw.originalSize = 4;
  Bytes out = archive::WriteLhaEntry(raw);
  out.push_back(0);
  return out;
}

Bytes BadTable() {
  archive::LhaRawEntry raw;
  raw.body = Bytes(8, 0);  // a block of no codes
  raw.originalSize = 100;
  Bytes out = archive::WriteLhaEntry(raw);
  out.push_back(0);
  return out;
}

Bytes BadCrc() {
  Bytes a = Archive();
  const size_t h = a[0];
  a[2 + h - 5] ^= 0x10;
  a[1] = static_cast<uint8_t>(a[1] + 0x10);
  return a;
}

Bytes BrokenExtendedHeader() {
  Bytes a = archive::EncodeLhaArchive(Data(), {"x", 0, archive::LhaMethod::kLh0});
  const size_t h = a[0];
  a[2 + h - 2] = 1;
  ++a[1];
  return a;
}

Bytes CutStored() {
  Bytes a = archive::EncodeLhaArchive(Data(), {"x", 0, archive::LhaMethod::kLh0});
  a.resize(a.size() - 500);
  return a;
}

void Nothing() {}

const FailureCase kFailures[] = {
    {"HeaderChecksum", BadChecksum, Nothing, "ファイル %A を %B に変換中に予期しないエラー(20000004)が発生しました。"},
    {"UnknownMethod", [] { return Method("-lh6-"); }, Nothing,
     "ファイル %A を %B に変換中に予期しないエラー(20000005)が発生しました。"},
    {"BadTable", BadTable, Nothing, "圧縮ファイル %A が壊れています。"},
    {"CrcMismatch", BadCrc, Nothing, "展開ファイル %B のチェックサムが一致しません。"},
    {"BrokenExtendedHeader", BrokenExtendedHeader, Nothing,
     "圧縮ファイル %A の圧縮ファイルのヘッダサムが壊れています。"},
    {"StoredDataCut", CutStored, Nothing, "圧縮ファイル %A のシークに失敗しました。"},
    {"TooLarge", [] { return Archive(); }, [] { archive::SetMaxOriginalSize(100); }, "メモリが不足しています。"},
    {"ArchiveNameFails", [] { return Archive(); },
     [] { platform::FaultInjector::FailNth(FileOp::kTempName, 1, platform::kErrorAccessDenied); },
     "%T に作業用の一時ファイルが作成できません。"},
    {"OutputNameFails", [] { return Archive(); },
     [] { platform::FaultInjector::FailNth(FileOp::kTempName, 2, platform::kErrorAccessDenied); },
     "%T に作業用の一時ファイルが作成できません。"},
    {"ArchiveWriteFails", [] { return Archive(); },
     [] { platform::FaultInjector::FailNth(FileOp::kWrite, 1, platform::kErrorDiskFull, "QMA"); },
     "%A に書き込めません。"},
    {"ArchiveRewindFails", [] { return Archive(); },
     [] { platform::FaultInjector::FailNth(FileOp::kSeek, 1, platform::kErrorAccessDenied, "QMA"); },
     "圧縮ファイル %A にアクセスできません。"},
    {"ArchiveReadFails", [] { return Archive(); },
     [] { platform::FaultInjector::FailNth(FileOp::kRead, 1, platform::kErrorReadFault, "QMA"); },
     "圧縮ファイル %A の読み込みに失敗しました。"},
    {"OutputRewindFails", [] { return Archive(); },
     [] { platform::FaultInjector::FailNth(FileOp::kSeek, 1, platform::kErrorAccessDenied, "QMB"); },
     "展開ファイル %B のオープンに失敗しました。"},
    {"OutputWriteFails", [] { return Archive(); },
     [] { platform::FaultInjector::FailNth(FileOp::kWrite, 1, platform::kErrorDiskFull, "QMB"); },
     "ファイル %A を %B に変換中に予期しないエラー(1000000B)が発生しました。"},
    {"OutputStampFails", [] { return Archive(); },
     [] { platform::FaultInjector::FailNth(FileOp::kSetTimes, 1, platform::kErrorAccessDenied, "QMB"); },
     "ファイル %A を %B に変換中に予期しないエラー(10000008)が発生しました。"},
    {"OutputEndNotFound", [] { return Archive(); },
     [] { platform::FaultInjector::FailNth(FileOp::kSeek, 2, platform::kErrorAccessDenied, "QMB"); },
     "ファイル %B を開けません。"},
    {"OutputReadBackFails", [] { return Archive(); },
     [] { platform::FaultInjector::FailNth(FileOp::kRead, 1, platform::kErrorReadFault, "QMB"); },
     "ファイル %B を読み込めません。"},
    {"TempFolderTooLong", [] { return Archive(); },
     [] { platform::CurrentProcessSlots().tempFolder = "\\" + std::string(270, 'x') + "\\"; },
     "作業用の一時ディレクトリが取得できません。\n" +
         platform::FolderProblemText(platform::FolderProblem::kUnavailable, "\\" + std::string(270, 'x') + "\\")},
};

class ExpandFailure : public ExpandArchive, public testing::WithParamInterface<FailureCase> {};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

TEST_P(ExpandFailure, AnswersItsMessageAndLeavesNoWorkFile) {
  const Bytes archived = GetParam().archive();
  GetParam().arrange();
  const archive::ArchiveExpansion expansion = Expand(archived);
  EXPECT_FALSE(expansion.bytes.has_value());
  EXPECT_TRUE(boxes_.Calls().empty());  // the caller shows it
  const std::string& text = expansion.failureMessage;
  // The work-file names are the system's choice: find them in the text.
  std::string expected = Replace(GetParam().message, "%T", platform::DisplayPath(Temp()));
  const size_t qma = text.find("QMA");
  const size_t qmb = text.find("QMB");
  auto pathAt = [&](size_t at) {
    const size_t end = text.find(".TMP", at);
    return end == std::string::npos ? std::string() : platform::DisplayPath(Temp()) + text.substr(at, end + 4 - at);
  };
  if (expected.find("%A") != std::string::npos) {
    ASSERT_NE(qma, std::string::npos) << text;
    expected = Replace(expected, "%A", pathAt(qma));
  }
  if (expected.find("%B") != std::string::npos) {
    ASSERT_NE(qmb, std::string::npos) << text;
    expected = Replace(expected, "%B", pathAt(qmb));
  }
  EXPECT_EQ(text, expected);
  platform::FaultInjector::Reset();
  EXPECT_TRUE(testsupport::ListFolder(folder_.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Archive, ExpandFailure, testing::ValuesIn(kFailures),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A message longer than the system's 1024-byte buffer is cut to what it holds.
TEST(ResultCodeMessage, IsCutToTheSystemsMessageBuffer) {
  const std::string longPath(2000, 'a');
  const std::string message =
      archive::ResultCodeMessage(archive::ArchiveError::kArchiveReadFailed, longPath, "out.bin");
  const std::string whole = "圧縮ファイル " + platform::DisplayPath(longPath) + " の読み込みに失敗しました。";
  ASSERT_GT(whole.size(), 1023u);
  EXPECT_EQ(message, whole.substr(0, 1023));
}

}  // namespace
