#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "paperfiles/definition_writer.h"
#include "paperfiles/paper_body.h"
#include "paperfiles/paper_definition.h"
#include "platform/file.h"
#include "support/test_folder.h"
#include "platform/little_endian.h"

namespace {

using paperfiles::CPaperDefinition;
using testsupport::Bytes;

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

void PutU32(std::string& s, size_t offset, uint32_t v) {
  platform::WriteU32LE(reinterpret_cast<uint8_t*>(s.data()) + offset, v);
}

paperfiles::PaperBodyFields SampleFields() {
  paperfiles::PaperBodyFields fields;
  fields.paperName = "A-ONE 28171";
  fields.makerName = "ＮＥＣ";
  fields.makerId = -5;
  fields.categoryName = "名刺";
  fields.categoryId = 12;
  fields.revision = 3;
  fields.tally = 8;
  fields.attachments = {{"a.emf", "b.emf"}, {"c.emf", ""}};
  fields.previewName = "x.jpg";
  return fields;
}

class PaperDefinitionTest : public testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    const std::string path = folder_ / "paper.qps";
    testsupport::WriteFileBytes(path, ToBytes(bytes));
    return path;
  }
  std::string WriteVersion(uint16_t major, uint8_t minor) {
    return Write(paperfiles::BuildDefinitionFile(paperfiles::BuildPaperBody(SampleFields()),
                                                 paperfiles::MakePaperVersion(major, minor)));
  }
  testsupport::TestFolder folder_;
};

TEST_F(PaperDefinitionTest, LoadsTheVersionBodyAndFields) {
  const std::string body = paperfiles::BuildPaperBody(SampleFields());
  CPaperDefinition definition(Write(paperfiles::BuildDefinitionFile(body, paperfiles::MakePaperVersion(1, 3))));
  ASSERT_EQ(definition.Open(), paperfiles::CPaperDefinition::OpenResult::kLoaded);
  ASSERT_TRUE(definition.GetBody());
  EXPECT_EQ(*definition.GetBody(), body);
  EXPECT_EQ(definition.GetVersion(), paperfiles::MakePaperVersion(1, 3));
  EXPECT_EQ(definition.GetMakerName(), "ＮＥＣ");  // full-width, byte for byte
  EXPECT_EQ(definition.GetMakerId(), -5);
  EXPECT_EQ(definition.GetCategoryName(), "名刺");
  EXPECT_EQ(definition.GetCategoryId(), 12);
  EXPECT_EQ(definition.GetPath(), folder_ / "paper.qps");
  definition.Close();
}

struct VersionCase {
  uint16_t major;
  uint8_t minor;
  int result;
};

class DefinitionVersions : public PaperDefinitionTest, public testing::WithParamInterface<VersionCase> {};

TEST_P(DefinitionVersions, RefusesOnly1Point1And1Point2) {
  const VersionCase c = GetParam();
  CPaperDefinition definition(WriteVersion(c.major, c.minor));
  EXPECT_EQ(static_cast<int>(definition.Open()), c.result);
  EXPECT_EQ(definition.GetBody().has_value(), c.result == 1);
  definition.Close();
}

INSTANTIATE_TEST_SUITE_P(Cases, DefinitionVersions,
                         testing::Values(VersionCase{1, 1, 0}, VersionCase{1, 2, 0}, VersionCase{1, 0, 1},
                                         VersionCase{1, 3, 1}, VersionCase{2, 1, 1}, VersionCase{0, 9, 1},
                                         VersionCase{0x101, 1, 1}, VersionCase{2, 2, 1}));

TEST_F(PaperDefinitionTest, StampBytesThreeToSevenPlayNoPart) {
  for (const auto& [minor, result] : {std::pair<uint8_t, int>{1, 0}, {3, 1}}) {
    paperfiles::VersionStamp stamp = paperfiles::MakePaperVersion(1, minor);
    for (size_t i = 3; i < 8; ++i) stamp[i] = 0xFF;
    CPaperDefinition definition(Write(paperfiles::BuildDefinitionFile(paperfiles::BuildPaperBody(SampleFields()), stamp)));
    EXPECT_EQ(static_cast<int>(definition.Open()), result) << int(minor);
    definition.Close();
  }
}

TEST_F(PaperDefinitionTest, RefusesShortFilesWrongTagsAndHugeBodies) {
  const std::string valid = paperfiles::BuildDefinitionFile(paperfiles::BuildPaperBody(SampleFields()),
                                                            paperfiles::MakePaperVersion(1, 0));
  std::string upper = valid;
  upper[0] = 'Q', upper[1] = 'P', upper[2] = 'S';
  std::string longer = valid;
  longer[3] = 's';
  std::string huge = valid;
  PutU32(huge, 136, paperfiles::kMaxDefinitionBodySize + 1);
  std::string largest = valid;
  PutU32(largest, 136, paperfiles::kMaxDefinitionBodySize);
  using Result = paperfiles::CPaperDefinition::OpenResult;
  const std::tuple<const char*, std::string, Result> cases[] = {
      {"136 bytes", valid.substr(0, 136), Result::kNotLoaded},  {"empty", "", Result::kNotLoaded},
      {"QPS", upper, Result::kNotLoaded},                       {"qpss", longer, Result::kNotLoaded},
      {"huge body", huge, Result::kBodyTooLarge},               {"largest body", largest, Result::kLoaded}};
  for (const auto& [what, bytes, result] : cases) {
    CPaperDefinition definition(Write(bytes));
    EXPECT_EQ(definition.Open(), result) << what;
    EXPECT_EQ(definition.GetBody().has_value(), result == Result::kLoaded) << what;
    definition.Close();
  }
  CPaperDefinition missing(folder_ / "none.qps");
  EXPECT_EQ(missing.Open(), paperfiles::CPaperDefinition::OpenResult::kNotLoaded);
}

TEST_F(PaperDefinitionTest, MissingPartOfTheBodyIsZero) {
  std::string body = paperfiles::BuildPaperBody(SampleFields());
  const uint32_t claimed = static_cast<uint32_t>(body.size()) + 100;
  PutU32(body, 0, claimed);
  CPaperDefinition definition(Write(paperfiles::BuildDefinitionFile(body, paperfiles::MakePaperVersion(1, 0))));
  ASSERT_EQ(definition.Open(), paperfiles::CPaperDefinition::OpenResult::kLoaded);
  ASSERT_EQ(definition.GetBody()->size(), claimed);
  EXPECT_EQ(definition.GetBody()->substr(0, body.size()), body);
  EXPECT_EQ(definition.GetBody()->substr(body.size()), std::string(100, '\0'));
  definition.Close();

  // Even the size field itself may be cut: 137 bytes give a one-byte size.
  const std::string cut = paperfiles::BuildDefinitionFile(std::string(1, '\x05'), paperfiles::MakePaperVersion(1, 0));
  CPaperDefinition tiny(Write(cut));
  ASSERT_EQ(tiny.Open(), paperfiles::CPaperDefinition::OpenResult::kLoaded);
  EXPECT_EQ(*tiny.GetBody(), std::string("\x05\0\0\0\0", 5));
  tiny.Close();
}

TEST_F(PaperDefinitionTest, FileHeldByAnotherOpenerCannotBeOpened) {
  const std::string path = WriteVersion(1, 0);
  platform::File holder;
  ASSERT_TRUE(holder.Open(path, platform::OpenMode::kRead, platform::ShareMode::kDenyNone));
  CPaperDefinition definition(path);
  EXPECT_EQ(definition.Open(), paperfiles::CPaperDefinition::OpenResult::kNotLoaded);
  ASSERT_TRUE(holder.Close());
  EXPECT_EQ(definition.Open(), paperfiles::CPaperDefinition::OpenResult::kLoaded);
  // While it is open here, nobody else gets it.
  platform::File other;
  EXPECT_EQ(other.Open(path, platform::OpenMode::kRead, platform::ShareMode::kDenyNone).Code(),
            platform::kErrorSharingViolation);
  definition.Close();
}

// Bodies whose offsets point outside them read as absent fields.
struct HostileBodyCase {
  const char* what;
  std::function<void(std::string&)> damage;
  std::string paperName;
  size_t attachmentCount;
};

std::vector<HostileBodyCase> HostileBodies() {
  using paperfiles::kBodyAttachmentTableOffset;
  using paperfiles::kBodyPaperNameOffset;
  return {
      {"name offset past the end", [](std::string& b) { PutU32(b, kBodyPaperNameOffset, 0xFFFFFFF0); }, "", 2},
      {"name without its zero", [](std::string& b) { PutU32(b, kBodyPaperNameOffset, static_cast<uint32_t>(b.size() - 1)); b.back() = 'x'; }, "", 2},
      {"table past the end", [](std::string& b) { PutU32(b, kBodyAttachmentTableOffset, 0xFFFFFFFC); }, "A-ONE 28171", 0},
      {"count far beyond the table",
       [](std::string& b) {
         // Only two slots fit before the end, and the entries they name do not.
         PutU32(b, paperfiles::kBodyAttachmentCountOffset, 0x7FFFFFFF);
         PutU32(b, kBodyAttachmentTableOffset, static_cast<uint32_t>(b.size() - 8));
       },
       "A-ONE 28171", 0},
      {"negative count", [](std::string& b) { PutU32(b, paperfiles::kBodyAttachmentCountOffset, 0x80000000); }, "A-ONE 28171", 0},
      {"entry past the end",
       [](std::string& b) {
         const uint32_t table = platform::ReadU32LE(reinterpret_cast<const uint8_t*>(b.data()) + kBodyAttachmentTableOffset);
         PutU32(b, table, 0xFFFFFF00);
       },
       "A-ONE 28171", 1},
      {"body cut to 8 bytes", [](std::string& b) { b.resize(8); }, "", 0},
  };
}

class HostileBody : public testing::TestWithParam<HostileBodyCase> {};

TEST_P(HostileBody, ReadsOnlyInsideTheBody) {
  std::string body = paperfiles::BuildPaperBody(SampleFields());
  GetParam().damage(body);
  // A copy of exactly the body's size, so a read past it is caught.
  const std::string exact(body);
  EXPECT_EQ(paperfiles::BodyText(exact, paperfiles::kBodyPaperNameOffset), GetParam().paperName);
  const auto attachments = paperfiles::BodyAttachments(exact);
  EXPECT_EQ(attachments.size(), GetParam().attachmentCount);
  // A field cut off by the end of the body reads as 0.
  EXPECT_EQ(paperfiles::BodyU32(exact.substr(0, 86), paperfiles::kBodyRevisionOffset), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileBody, testing::ValuesIn(HostileBodies()));

TEST(PaperBody, BuilderPutsEveryFieldWhereTheReaderLooks) {
  const std::string body = paperfiles::BuildPaperBody(SampleFields());
  EXPECT_EQ(paperfiles::BodyU32(body, 0), body.size());
  EXPECT_EQ(paperfiles::BodyText(body, paperfiles::kBodyPaperNameOffset), "A-ONE 28171");
  EXPECT_EQ(paperfiles::BodyText(body, paperfiles::kBodyMakerNameOffset), "ＮＥＣ");
  EXPECT_EQ(paperfiles::BodyI32(body, paperfiles::kBodyMakerIdOffset), -5);
  EXPECT_EQ(paperfiles::BodyText(body, paperfiles::kBodyCategoryNameOffset), "名刺");
  EXPECT_EQ(paperfiles::BodyI32(body, paperfiles::kBodyCategoryIdOffset), 12);
  EXPECT_EQ(paperfiles::BodyU32(body, paperfiles::kBodyRevisionOffset), 3u);
  EXPECT_EQ(paperfiles::BodyU32(body, paperfiles::kBodyTallyOffset), 8u);
  EXPECT_EQ(paperfiles::BodyText(body, paperfiles::kBodyPreviewNameOffset), "x.jpg");
  const auto attachments = paperfiles::BodyAttachments(body);
  ASSERT_EQ(attachments.size(), 2u);
  EXPECT_EQ(attachments[0].first, "a.emf");
  EXPECT_EQ(attachments[0].second, "b.emf");
  EXPECT_EQ(attachments[1].first, "c.emf");
  EXPECT_EQ(attachments[1].second, "");
}

}  // namespace
