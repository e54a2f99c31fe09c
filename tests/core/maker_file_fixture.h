#pragma once
// Shared set-up of the maker file suites: a paper folder, a temporary folder
// of the test's own (so every "qplTemp" file can be seen), a fixed clock, and
// helpers that write definition and maker files with the project's builders.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "paperfiles/definition_writer.h"
#include "paperfiles/maker_file.h"
#include "paperfiles/maker_file_layout.h"
#include "platform/fault_injector.h"
#include "platform/file_time.h"
#include "platform/win_constants.h"
#include "platform/filesystem.h"
#include "support/fixed_clock.h"
#include "support/scoped_temp_path.h"
#include "support/test_folder.h"
#include "platform/little_endian.h"

namespace makertest {

using testsupport::Bytes;

inline Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline std::string ToString(const Bytes& b) { return std::string(b.begin(), b.end()); }

inline uint32_t U32At(const Bytes& bytes, size_t offset) { return platform::ReadU32LE(bytes.data() + offset); }

struct Paper {
  std::string name;
  uint16_t major = 1;
  uint8_t minor = 0;
  uint32_t revision = 0;
  uint32_t padding = 0;
};

inline paperfiles::PaperBodyFields FieldsOf(const Paper& paper) {
  paperfiles::PaperBodyFields fields;
  fields.paperName = paper.name;
  fields.makerName = "エーワン";
  fields.makerId = 3;
  fields.categoryName = "宛名";
  fields.categoryId = 7;
  fields.revision = paper.revision;
  fields.paddingSize = paper.padding;
  return fields;
}

inline paperfiles::MakerFileRecord RecordOf(const Paper& paper) {
  paperfiles::MakerFileRecord record;
  record.version = paperfiles::MakePaperVersion(paper.major, paper.minor);
  record.revision = paper.revision;
  record.body = paperfiles::BuildPaperBody(FieldsOf(paper));
  return record;
}

// The papers of a maker file as (name, major, minor, revision), in file order.
struct StoredPaper {
  std::string name;
  uint16_t major;
  uint8_t minor;
  uint32_t revision;
  bool operator==(const StoredPaper&) const = default;
};

inline std::vector<StoredPaper> PapersIn(const Bytes& file) {
  std::vector<StoredPaper> papers;
  const uint32_t count = platform::ReadU32LE(file.data() + paperfiles::kMakerCountOffset);
  size_t at = paperfiles::MakerFilePrefixSize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t size = U32At(file, at + 12);
    const std::string body(file.begin() + static_cast<long>(at) + 16, file.begin() + static_cast<long>(at + 16 + size));
    papers.push_back({paperfiles::BodyText(body, paperfiles::kBodyPaperNameOffset),
                      platform::ReadU16LE(file.data() + at), file[at + 2], U32At(file, at + 8)});
    at += 16 + size;
  }
  return papers;
}

// Every offset table entry and both total sizes agree with the records.
inline void ExpectConsistentLayout(const Bytes& file) {
  const uint32_t count = platform::ReadU32LE(file.data() + paperfiles::kMakerCountOffset);
  const size_t prefix = paperfiles::MakerFilePrefixSize(count);
  size_t at = prefix;
  for (uint32_t k = 0; k <= count; ++k) {
    EXPECT_EQ(U32At(file, paperfiles::kMakerOffsetTableOffset + 4 * k), at - prefix) << "offset " << k;
    if (k < count) at += 16 + U32At(file, at + 12);
  }
  EXPECT_EQ(file.size(), at);
  EXPECT_EQ(U32At(file, paperfiles::kHeaderSizeFieldOffset), file.size());
  EXPECT_EQ(U32At(file, paperfiles::kMakerTotalSizeOffset), file.size());
}

class MakerFileTest : public testing::Test {
 protected:
  std::string MakerPath() const { return paperFolder_ / "QMPLA1.QPL"; }

  void WriteMakerFile(const std::vector<Paper>& papers) {
    std::vector<paperfiles::MakerFileRecord> records;
    for (const Paper& paper : papers) records.push_back(RecordOf(paper));
    testsupport::WriteFileBytes(MakerPath(), ToBytes(paperfiles::BuildMakerFile(records)));
  }

  // Writes a definition file into the work folder and answers its path.
  std::string WriteDefinition(const Paper& paper, const std::string& fileName = "") {
    const std::string name = fileName.empty() ? "d" + std::to_string(definitionCount_++) + ".qps" : fileName;
    const std::string path = workFolder_ / name;
    const std::string body = paperfiles::BuildPaperBody(FieldsOf(paper));
    testsupport::WriteFileBytes(path, ToBytes(paperfiles::BuildDefinitionFile(body, paperfiles::MakePaperVersion(paper.major, paper.minor))));
    return path;
  }

  // Loads the definition of a paper and adds it; answers AddPaper's result.
  paperfiles::CMakerFile::AddResult Add(paperfiles::CMakerFile& maker, const Paper& paper) {
    paperfiles::CPaperDefinition definition(WriteDefinition(paper));
    EXPECT_EQ(definition.Open(), paperfiles::CPaperDefinition::OpenResult::kLoaded);
    const paperfiles::CMakerFile::AddResult result = maker.AddPaper(definition);
    definition.Close();
    return result;
  }

  Bytes MakerBytes() const { return testsupport::ReadFileBytes(MakerPath()); }
  std::vector<std::string> TempFiles() const { return testsupport::ListFolder(tempFolder_.Path()); }

  testsupport::FixedClock clock_{2024, 5, 17};
  testsupport::TestFolder paperFolder_;
  testsupport::TestFolder workFolder_;
  testsupport::TestFolder tempFolder_;
  testsupport::ScopedTempPath tempPath_{tempFolder_.Path() + "\\"};
  int definitionCount_ = 0;
};

}  // namespace makertest
