#include <gtest/gtest.h>

#include "paperfiles/attachment_copier.h"
#include "paperfiles/definition_writer.h"
#include "platform/filesystem.h"
#include "support/test_folder.h"

namespace {

using paperfiles::CAttachmentCopier;
using testsupport::ListFolder;
using testsupport::ReadFileBytes;
using testsupport::WriteFileText;

class AttachmentCopierTest : public testing::Test {
 protected:
  AttachmentCopierTest() : emf_(paper_ / "emf"), jpg_(paper_ / "jpg") {}

  std::string Body(std::vector<paperfiles::AttachmentNames> attachments, std::string preview) {
    paperfiles::PaperBodyFields fields;
    fields.paperName = "X";
    fields.attachments = std::move(attachments);
    fields.previewName = std::move(preview);
    return paperfiles::BuildPaperBody(fields);
  }

  std::string Text(const std::string& path) {
    const auto bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
  }

  testsupport::TestFolder paper_;
  testsupport::TestFolder work_;
  std::string emf_;
  std::string jpg_;
};

TEST_F(AttachmentCopierTest, CopiesAttachmentsAndPreviewFromTheDefinitionFolder) {
  WriteFileText(work_ / "a.emf", "A");
  WriteFileText(work_ / "b.emf", "B");
  WriteFileText(work_ / "x.jpg", "X");
  CAttachmentCopier copier(emf_, jpg_, "", "");
  copier.CopyAttachments(Body({{"a.emf", "b.emf"}}, "x.jpg"), work_.Path());
  EXPECT_EQ(ListFolder(emf_), (std::vector<std::string>{"a.emf", "b.emf"}));
  EXPECT_EQ(ListFolder(jpg_), (std::vector<std::string>{"x.jpg"}));
  EXPECT_EQ(Text(emf_ + "\\b.emf"), "B");
  EXPECT_EQ(Text(jpg_ + "\\x.jpg"), "X");
}

TEST_F(AttachmentCopierTest, TakesFilesFromTheNamedSubfoldersAndOverwrites) {
  (void)platform::CreateDirectory(work_ / "emf");
  (void)platform::CreateDirectory(work_ / "jpg");
  WriteFileText(work_ / "a.emf", "wrong");
  WriteFileText(work_ / "emf\\a.emf", "A");
  WriteFileText(work_ / "emf\\b.emf", "B");
  WriteFileText(work_ / "jpg\\x.jpg", "X");
  CAttachmentCopier copier(emf_, jpg_ + "\\", "emf", "jpg");
  WriteFileText(emf_ + "\\a.emf", "old");
  copier.CopyAttachments(Body({{"a.emf", "b.emf"}}, "x.jpg"), work_.Path() + "\\");
  EXPECT_EQ(Text(emf_ + "\\a.emf"), "A");
  EXPECT_EQ(Text(emf_ + "\\b.emf"), "B");
  EXPECT_EQ(Text(jpg_ + "\\x.jpg"), "X");
}

TEST_F(AttachmentCopierTest, EmptyNamesCopyNothingAndMissingSourcesAreIgnored) {
  WriteFileText(work_ / "a.emf", "A");
  CAttachmentCopier copier(emf_, jpg_, "", "");
  copier.CopyAttachments(Body({{"a.emf", ""}, {"missing.emf", ""}}, "missing.jpg"), work_.Path());
  EXPECT_EQ(ListFolder(emf_), (std::vector<std::string>{"a.emf"}));
  EXPECT_TRUE(ListFolder(jpg_).empty());
}

// Records what the copier could not copy.
class RecordedFailures : public paperfiles::UncopiedFileSink {
 public:
  void FileNotCopied(const paperfiles::UncopiedFile& file) override { files.push_back(file); }
  std::vector<paperfiles::UncopiedFile> files;
};

// A failed copy fails nothing, but the sink hears of each one, with the
// source, the destination and the system's reason; a copy that worked is
// not told.
TEST_F(AttachmentCopierTest, TellsTheSinkOfEachFileItCouldNotCopy) {
  WriteFileText(work_ / "a.emf", "A");
  WriteFileText(work_ / "x.jpg", "X");
  RecordedFailures failures;
  CAttachmentCopier copier(emf_, jpg_, "", "", &failures);
  // The preview's place is taken by a folder: the copy cannot replace it.
  ASSERT_TRUE(platform::CreateDirectory(jpg_ + "\\x.jpg"));
  copier.CopyAttachments(Body({{"a.emf", "missing.emf"}}, "x.jpg"), work_.Path());
  ASSERT_EQ(failures.files.size(), 2u);
  EXPECT_EQ(failures.files[0].source, work_ / "missing.emf");
  EXPECT_EQ(failures.files[0].destination, emf_ + "\\missing.emf");
  EXPECT_EQ(failures.files[0].error, platform::kErrorFileNotFound);
  EXPECT_EQ(failures.files[1].destination, jpg_ + "\\x.jpg");
  EXPECT_NE(failures.files[1].error, platform::kErrorSuccess);
  EXPECT_EQ(Text(emf_ + "\\a.emf"), "A");
}

class UnsafeName : public AttachmentCopierTest, public testing::WithParamInterface<const char*> {};

TEST_P(UnsafeName, IsSkippedAndNothingOutsideTheFoldersIsTouched) {
  // A file the name would reach, one level up from the work folder.
  (void)platform::CreateDirectory(work_ / "inner");
  WriteFileText(work_ / "evil.emf", "E");
  WriteFileText(work_ / "inner\\evil.emf", "E");
  const std::string source = work_ / "inner";
  CAttachmentCopier copier(emf_, jpg_, "", "");
  copier.CopyAttachments(Body({{GetParam(), GetParam()}}, GetParam()), source);
  EXPECT_TRUE(ListFolder(emf_).empty());
  EXPECT_TRUE(ListFolder(jpg_).empty());
  EXPECT_EQ(ListFolder(paper_.Path()), (std::vector<std::string>{"emf", "jpg"}));
}

INSTANTIATE_TEST_SUITE_P(Names, UnsafeName,
                         testing::Values("..\\evil.emf", "../evil.emf", "c:evil.emf", "inner\\evil.emf", "..", ".",
                                         "\\evil.emf"));

TEST_F(AttachmentCopierTest, TrailByte5CInTheSourceFolderIsNoSeparator) {
  // "表" is 0x95 0x5C: the folder still needs its separating backslash.
  const std::string folder = work_ / "表";
  ASSERT_TRUE(platform::CreateDirectory(folder));
  WriteFileText(folder + "\\a.emf", "A");
  CAttachmentCopier copier(emf_, jpg_, "", "");
  copier.CopyAttachments(Body({{"a.emf", ""}}, ""), folder);
  EXPECT_EQ(ListFolder(emf_), (std::vector<std::string>{"a.emf"}));
}

TEST_F(AttachmentCopierTest, EnsureFoldersCreatesOneLevelOnly) {
  const std::string deep = paper_ / "no\\such";
  CAttachmentCopier copier(emf_, deep, "", "");
  EXPECT_TRUE(testsupport::FileExists(emf_));
  EXPECT_FALSE(testsupport::FileExists(deep));
  EXPECT_EQ(copier.EnsureFolders(1), paperfiles::CAttachmentCopier::FoldersResult::kMissing);

  CAttachmentCopier existing(emf_, emf_, "", "");
  EXPECT_EQ(existing.EnsureFolders(0), paperfiles::CAttachmentCopier::FoldersResult::kPresent);

  CAttachmentCopier lookOnly(emf_, jpg_, "", "");
  testsupport::RemoveTree(jpg_);
  EXPECT_EQ(lookOnly.EnsureFolders(0), paperfiles::CAttachmentCopier::FoldersResult::kMissing);
  EXPECT_FALSE(testsupport::FileExists(jpg_));
  EXPECT_EQ(lookOnly.EnsureFolders(1), paperfiles::CAttachmentCopier::FoldersResult::kPresent);
  EXPECT_TRUE(testsupport::FileExists(jpg_));
}

TEST_F(AttachmentCopierTest, FolderPathsTooLongForThePathBufferAreNotCreated) {
  const std::string longName(260 - paper_.Path().size(), 'n');
  const std::string tooLong = paper_ / longName;
  ASSERT_GE(tooLong.size(), 260u);
  CAttachmentCopier copier(emf_, tooLong, "", "");
  EXPECT_EQ(copier.EnsureFolders(1), paperfiles::CAttachmentCopier::FoldersResult::kMissing);
  EXPECT_FALSE(testsupport::FileExists(tooLong));
}

}  // namespace
