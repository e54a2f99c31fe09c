// The history's manifest is read back from disk, where anything may have
// written it: it reads back exactly what was written, and a manifest that is
// cut short, has a byte changed, or names a file outside the paper folder is
// refused with a reason, never half believed. The names an entry gives the
// files it keeps say which file each stands for, and nothing else parses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sha256.h"
#include "update/history_manifest.h"
#include "update/history_store.h"

namespace {

using update::HistoryFile;
using update::HistoryManifest;
using update::HistoryPaper;
using update::HistoryRun;

platform::FileDigest Digest(const std::string& bytes) { return platform::DigestOf(bytes.data(), bytes.size()); }

HistoryManifest Sample() {
  HistoryManifest manifest;
  manifest.number = 7;
  HistoryRun stopped;
  stopped.kind = HistoryRun::Kind::kPackage;
  stopped.interrupted = true;
  stopped.time = 133500000000000000ull;
  stopped.package = "A.qpm";
  stopped.packageDigest = platform::Sha256Of("A", 1);
  HistoryRun finishing;
  finishing.kind = HistoryRun::Kind::kRepair;
  finishing.time = 133500000000000001ull;
  manifest.runs = {stopped, finishing};
  manifest.papers = {{HistoryPaper::Change::kAdded, "QMPLA1.QPL", "A-28173 宛名ラベル 44面"},
                     {HistoryPaper::Change::kReplaced, "QMPLEC.QPL", "EC-200"},
                     {HistoryPaper::Change::kLeft, "QMPLA1.QPL", "A-28172"}};
  manifest.files = {{"", "QMPLHEAD.QPL", Digest("old index"), Digest("new index")},
                    {"", "QMPLKO.QPL", std::nullopt, Digest("new maker file")},
                    {"emf", "A28173.emf", Digest("old picture"), Digest("new picture")}};
  return manifest;
}

// The bytes of a manifest with its closing digest made to fit them again, so
// that what the reader meets is the damage alone.
std::vector<uint8_t> Resealed(std::vector<uint8_t> bytes) {
  bytes.resize(bytes.size() - 32);
  const platform::Sha256Digest check = platform::Sha256Of(bytes.data(), bytes.size());
  bytes.insert(bytes.end(), check.begin(), check.end());
  return bytes;
}

TEST(HistoryManifest, ReadsBackWhatWasWritten) {
  const HistoryManifest manifest = Sample();
  const update::ManifestReading reading = update::ReadManifest(update::WriteManifest(manifest));
  ASSERT_TRUE(reading.manifest) << reading.problem;
  EXPECT_EQ(*reading.manifest, manifest);
  EXPECT_EQ(reading.manifest->KeptBytes(), std::string("old index").size() + std::string("old picture").size());
  EXPECT_EQ(update::RelativePath(manifest.files[2]), "emf\\A28173.emf");
}

TEST(HistoryManifest, EveryCutAndEveryChangedByteIsRefused) {
  const std::vector<uint8_t> bytes = update::WriteManifest(Sample());
  for (size_t length = 0; length < bytes.size(); ++length) {
    const update::ManifestReading reading =
        update::ReadManifest(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length)));
    EXPECT_FALSE(reading.manifest) << "cut to " << length;
    EXPECT_FALSE(reading.problem.empty());
  }
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::vector<uint8_t> changed = bytes;
    changed[at] ^= 0x20;
    EXPECT_FALSE(update::ReadManifest(changed).manifest) << "byte " << at;
  }
}

struct Damage {
  const char* name;
  void (*spoil)(HistoryManifest&);
  const char* problem;
};

class HistoryManifestDamage : public testing::TestWithParam<Damage> {};

// A manifest whose closing digest fits, but that says what no run writes.
TEST_P(HistoryManifestDamage, IsRefusedWithItsReason) {
  HistoryManifest manifest = Sample();
  GetParam().spoil(manifest);
  const update::ManifestReading reading = update::ReadManifest(update::WriteManifest(manifest));
  EXPECT_FALSE(reading.manifest);
  EXPECT_NE(reading.problem.find(GetParam().problem), std::string::npos) << reading.problem;
}

INSTANTIATE_TEST_SUITE_P(
    Table, HistoryManifestDamage,
    testing::Values(Damage{"FolderPart", [](HistoryManifest& m) { m.files[0].name = "..\\QMPLHEAD.QPL"; }, "leads out"},
                    Damage{"DotDotFolder", [](HistoryManifest& m) { m.files[2].folder = ".."; }, "leads out"},
                    Damage{"DriveFolder", [](HistoryManifest& m) { m.files[2].folder = "C:"; }, "leads out"},
                    Damage{"NestedFolder", [](HistoryManifest& m) { m.files[2].folder = "emf\\deep"; }, "leads out"},
                    Damage{"Device", [](HistoryManifest& m) { m.files[1].name = "CON"; }, "leads out"},
                    Damage{"EmptyName", [](HistoryManifest& m) { m.files[1].name = ""; }, "leads out"},
                    Damage{"NamedTwice", [](HistoryManifest& m) { m.files[1].name = "qmplhead.qpl"; }, "named twice"},
                    Damage{"NeitherBeforeNorAfter",
                           [](HistoryManifest& m) { m.files[0].before.reset(), m.files[0].after.reset(); }, "neither"}),
    [](const testing::TestParamInfo<Damage>& param) { return param.param.name; });

TEST(HistoryManifest, CountsAndFieldsThatCannotBeAreRefused) {
  const std::vector<uint8_t> bytes = update::WriteManifest(Sample());
  // The run count sits right after the magic (8), the sealed flag (1) and the number (4).
  std::vector<uint8_t> huge = bytes;
  huge[13] = 0xFF, huge[14] = 0xFF, huge[15] = 0xFF, huge[16] = 0x7F;
  EXPECT_NE(update::ReadManifest(Resealed(huge)).problem.find("count"), std::string::npos);
  std::vector<uint8_t> flag = bytes;
  flag[8] = 2;
  EXPECT_NE(update::ReadManifest(Resealed(flag)).problem.find("flag"), std::string::npos);
  std::vector<uint8_t> longer = bytes;
  longer.insert(longer.end() - 32, 0);
  EXPECT_NE(update::ReadManifest(Resealed(longer)).problem.find("after its end"), std::string::npos);
}

struct KeptName {
  const char* name;
  bool parses;
  bool made;
  const char* folder;
  const char* file;
};

class EntryFileNames : public testing::TestWithParam<KeptName> {};

TEST_P(EntryFileNames, ParseToTheFileTheyKeep) {
  const KeptName& c = GetParam();
  const std::optional<update::EntryFile> parsed = update::ParseEntryFileName(c.name);
  ASSERT_EQ(parsed.has_value(), c.parses);
  if (!parsed) return;
  EXPECT_EQ(parsed->made, c.made);
  EXPECT_EQ(parsed->folder, c.folder);
  EXPECT_EQ(parsed->name, c.file);
  EXPECT_EQ(update::EntryFileName(parsed->folder, parsed->name, parsed->made), c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EntryFileNames,
    testing::Values(KeptName{"O00QMPLA1.QPL", true, false, "", "QMPLA1.QPL"},
                    KeptName{"N03emfa.emf", true, true, "emf", "a.emf"},
                    KeptName{"O03emfO03emf", true, false, "emf", "O03emf"},
                    KeptName{"O0Bdeep-folderx", true, false, "deep-folder", "x"},
                    KeptName{"MANIFEST", false, false, "", ""}, KeptName{"RUNNOTE", false, false, "", ""},
                    KeptName{"O00", false, false, "", ""},
                    KeptName{"O03emf", false, false, "", ""},                // a folder and no name
                    KeptName{"O0gemfa.emf", false, false, "", ""},           // not hexadecimal
                    KeptName{"O02..a.emf", false, false, "", ""},            // ".." is no folder
                    KeptName{"O00QMPLA1.QPL.qphnew", false, false, "", ""},  // a replacement a cut left
                    KeptName{"X00QMPLA1.QPL", false, false, "", ""}),
    [](const testing::TestParamInfo<KeptName>& param) {
      std::string name;
      for (const char c : std::string(param.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(EntryFolderNames, AreEightDigitsAndNothingElse) {
  EXPECT_EQ(update::EntryFolderName(42), "00000042");
  EXPECT_EQ(update::EntryNumber("00000042"), 42u);
  for (const char* other : {"0000042", "000000042", "00000000", "0000004x", "00000042.gone", ""})
    EXPECT_FALSE(update::EntryNumber(other).has_value()) << other;
}

}  // namespace
