#pragma once
// Shared by the paper index suites: a fixed clock for header dates, a byte
// assembler for hand-made index images, the small one-maker index used
// throughout, and a text dump of a model for comparing two of them.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "paperfiles/paper_index.h"
#include "support/fixed_clock.h"

namespace indextest {

using Bytes = std::vector<uint8_t>;

using testsupport::FixedClock;

// Appends fields in file order; independent of the index writer.
class Assembler {
 public:
  Assembler& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Assembler& Raw(const Bytes& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  // L (with the zero) and the text with its zero.
  Assembler& Text(const std::string& s) {
    U32(static_cast<uint32_t>(s.size() + 1));
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
    return *this;
  }
  Assembler& Zeros(size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
  Bytes bytes;
};

inline void PatchU32(Bytes& b, size_t offset, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The header every index written on 17 May 2024 (UTC) carries.
inline Bytes IndexHeader(uint32_t totalSize) {
  Assembler a;
  a.Raw({'q', 'p', 'l'}).Zeros(15);
  a.Raw({1, 0, 1, 0x24, 0x05, 0x17}).U32(totalSize).Zeros(32);
  a.Raw({0x19, 0x89, 0x02, 0x22}).Zeros(64);
  return a.bytes;
}
inline const Bytes kWrittenStamp = {1, 0, 1, 0, 1, 0, 1, 0};
inline const Bytes kPaperVersion = {1, 0, 2, 0, 3, 0, 4, 0};

inline const char* const kMakerName = "エーワン";    // 8 bytes, L = 9
inline const char* const kFileName = "QMPLA1.QPL";    // L = 11
inline const char* const kPaperName = "ラベル";      // 6 bytes, L = 7
inline const char* const kCategoryName = "宛名";     // 4 bytes, L = 5

// The one-maker index: maker 3 with one file holding one paper (tally 0),
// one maker pair, one category pair, aux names "emf" and "jpg". 313 bytes.
inline Bytes OneMakerImage() {
  Assembler a;
  a.Raw(IndexHeader(313)).U32(313).Raw(kWrittenStamp);
  a.U32(152).U32(177).U32(198);
  a.U32(21).U32(1).U32(3).Text(kMakerName);
  a.U32(17).U32(1).U32(7).Text(kCategoryName);
  a.U32(111).Text("emf").Text("jpg").U32(1);
  a.U32(1);                                              // M
  a.U32(83).U32(3).Text(kMakerName).U32(1);              // maker entry: 4 + 83 bytes
  a.U32(58).Text(kFileName).U32(1);                      // file entry: 4 + 58 bytes
  a.U32(35).Text(kPaperName).U32(1234).U32(0).Raw(kPaperVersion).U32(5).U32(0);  // paper entry: 4 + 35 bytes
  return a.bytes;
}

// Offsets of fields in OneMakerImage.
namespace at {
inline constexpr size_t kMakersSize = 152, kMakersCount = 156, kMakerPairName = 164;
inline constexpr size_t kCategoriesSize = 177, kCategoriesCount = 181, kCategoryPairName = 189;
inline constexpr size_t kMainSize = 198, kAuxName1 = 202, kAuxName2 = 210, kTallyTotal = 218;
inline constexpr size_t kMakerEntryCount = 222, kMakerNameLength = 234, kFileCount = 247;
inline constexpr size_t kFileNameLength = 255, kPaperCount = 270, kPaperNameLength = 278;
inline constexpr size_t kEnd = 313;
}  // namespace at

inline std::unique_ptr<paperfiles::CPaperEntry> NewPaper(const std::string& name, uint32_t bodySize,
                                                         int32_t recordNumber, uint32_t revision, uint32_t tally) {
  auto paper = std::make_unique<paperfiles::CPaperEntry>();
  paper->name = name;
  paper->bodySize = bodySize;
  paper->recordNumber = recordNumber;
  std::copy(kPaperVersion.begin(), kPaperVersion.end(), paper->version.begin());
  paper->revision = revision;
  paper->tally = tally;
  return paper;
}

inline void AddPaper(paperfiles::CMakerFileEntry& file, std::unique_ptr<paperfiles::CPaperEntry> paper) {
  file.paperEntries.push_back(std::move(paper));
}

inline paperfiles::CMakerFileEntry& AddFile(paperfiles::CMakerEntry& maker, const std::string& name) {
  auto file = std::make_unique<paperfiles::CMakerFileEntry>();
  file->name = name;
  maker.fileEntries.push_back(std::move(file));
  return *maker.fileEntries.back();
}

// A maker entry without files, to fill before the index takes it.
inline std::unique_ptr<paperfiles::CMakerEntry> NewMaker(int32_t id, const std::string& name) {
  auto maker = std::make_unique<paperfiles::CMakerEntry>();
  maker->makerId = id;
  maker->name = name;
  return maker;
}

// The one file of OneMakerImage as the summary of its maker file, with
// papers papers: the one of OneMakerImage, then "ラベル用紙-1" and so on.
inline std::unique_ptr<paperfiles::CMakerFileEntry> OneMakerFile(int papers = 1) {
  auto file = std::make_unique<paperfiles::CMakerFileEntry>();
  file->name = kFileName;
  file->makerName = kMakerName;
  file->makerId = 3;
  AddPaper(*file, NewPaper(kPaperName, 1234, 0, 5, 0));
  for (int i = 1; i < papers; ++i) AddPaper(*file, NewPaper("ラベル用紙-" + std::to_string(i), 100, i, 1, 0));
  return file;
}

// Fills an empty index with the model of OneMakerImage (with more papers in
// its one file when papers is above 1).
inline void FillOneMaker(paperfiles::IndexModel& index, int papers = 1) {
  index.ListCategory(std::make_unique<paperfiles::CIdNamePair>(7, kCategoryName));
  EXPECT_EQ(index.SetAuxNames(std::string("emf"), std::string("jpg")), paperfiles::IndexModel::AuxNamesResult::kCopied);
  auto maker = NewMaker(3, kMakerName);  // the index lists (3, kMakerName) for it
  std::unique_ptr<paperfiles::CMakerFileEntry> file = OneMakerFile(papers);
  file->makerName.clear();  // as the index file keeps it
  file->makerId = 0;
  maker->fileEntries.push_back(std::move(file));
  index.AddMakerEntry(std::move(maker));
}

inline void DumpList(std::ostringstream& out, const char* what, const paperfiles::CIdNameList* list) {
  out << what;
  if (!list) {
    out << " none\n";
    return;
  }
  out << " count " << list->pairs.size() << ":";
  for (const auto& pair : list->pairs) out << " (" << pair->id << "," << pair->name << ")";
  out << "\n";
}

// Every field of the model, one line per record.
inline std::string Dump(const paperfiles::IndexModel& index) {
  std::ostringstream out;
  DumpList(out, "makers", index.Makers());
  DumpList(out, "categories", index.Categories());
  out << "aux " << index.AuxName1().value_or("<none>") << " " << index.AuxName2().value_or("<none>")
      << "\nmaker entries " << index.MakerEntries().size() << "\n";
  for (const auto& maker : index.MakerEntries()) {
    out << " maker " << maker->makerId << " " << maker->name << " files " << maker->fileEntries.size() << "\n";
    for (const auto& file : maker->fileEntries) {
      out << "  file " << file->name << " papers " << file->paperEntries.size() << " maker " << file->makerName << "/"
          << file->makerId;
      DumpList(out, " categories", file->categories.get());
      for (const auto& paper : file->paperEntries) {
        out << "   paper " << paper->name << " " << paper->bodySize << " " << paper->recordNumber << " v";
        for (uint8_t b : paper->version) out << " " << int(b);
        out << " r" << paper->revision << " t" << paper->tally << "\n";
      }
    }
  }
  return out.str();
}

}  // namespace indextest
