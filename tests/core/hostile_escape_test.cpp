// Hostile packages and indexes, and temporary folders that someone else
// prepared: each case runs the real extraction or update on disk and then
// looks at what lies outside the folders the run may write (a folder
// "outside" holding one precious file).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "package/compressed_member.h"
#include "package/package_writer.h"
#include "package/paper_package.h"
#include "paperfiles/maker_file.h"
#include "platform/filesystem.h"
#include "platform/posix/native_path.h"
#include "support/scoped_temp_path.h"
#include "support/scripted_message_boxes.h"
#include "support/test_folder.h"
#include "update/paper_updater.h"
#include "support/update_run_fixture.h"

namespace {

using testsupport::Bytes;
using paperfiles::CMakerFile;
using update::CPaperUpdater;
using Names = std::vector<std::string>;

constexpr uid_t kSomeoneElse = 65534;  // nobody
const Bytes kPrecious = {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'};
const Bytes kMemberBytes = {'m', 'e', 'm', 'b', 'e', 'r', '\r', '\n'};

std::string Native(const std::string& path) { return platform::posix::ToNativePath(path); }

void Link(const std::string& target, const std::string& link) {
  ASSERT_EQ(symlink(Native(target).c_str(), Native(link).c_str()), 0) << link;
}

// A scratch root with the folder "outside", which no run may touch, and a
// temporary folder of the run's own.
class Escape : public testing::Test {
 protected:
  Escape() {
    (void)platform::CreateDirectory(Outside());
    testsupport::WriteFileBytes(Victim(), kPrecious);
    (void)platform::CreateDirectory(Temp());
  }

  std::string Outside() const { return root_ / "outside"; }
  std::string Victim() const { return root_ / "outside\\victim.txt"; }
  std::string Temp() const { return root_ / "temp"; }
  std::string WorkFolder() const { return Temp() + "\\QPMTEMP"; }

  // Nothing outside was written, truncated, created or deleted.
  void ExpectOutsideUntouched() const {
    EXPECT_EQ(testsupport::ListFolder(Outside()), Names({"victim.txt"}));
    EXPECT_EQ(testsupport::ReadFileBytes(Victim()), kPrecious);
  }

  // A package with one item whose main member has this name.
  static Bytes PackageWithMember(const std::string& name, const std::string& target = "") {
    package::PackageItemSpec item;
    item.mainMember = package::CompressMember(name, kMemberBytes);
    item.productNumber = "P-1";
    item.targetFileName = target;
    return package::BuildPackage({item});
  }

  // Opens, reads, extracts and closes the package; answers ExtractMembers.
  // beforeClose runs between the extraction and Close.
  package::PackageResult ExtractAndClose(const Bytes& bytes, const std::function<void()>& beforeClose = {}) {
    const std::string path = root_ / "paper.qpm";
    testsupport::WriteFileBytes(path, bytes);
    package::CPaperPackage package(path);
    package::PaperList entries;
    EXPECT_EQ(package.Open(package::CPaperPackage::kModeRead), package::PackageResult::kDone);
    EXPECT_EQ(package.ReadContents(entries), package::PackageResult::kDone);
    const package::PackageResult result = package.ExtractMembers(&entries).result;
    if (beforeClose) beforeClose();
    (void)package.Close();
    return result;
  }

  testsupport::TestFolder root_;
  testsupport::ScopedTempPath tempPath_{Temp()};
  testsupport::ScriptedMessageBoxes boxes_;
};

// ---- links planted where work files are made ----

struct PlantedLinkCase {
  const char* name;
  const char* plantedAs;  // in the temporary folder
  bool dangling;          // points at a missing file outside, else at the victim
  bool viaPackage;        // a package member of that name, else a maker file's temporary copy
};

class PlantedLink : public Escape, public testing::WithParamInterface<PlantedLinkCase> {};

TEST_P(PlantedLink, NoWorkFileIsOpenedThroughIt) {
  const PlantedLinkCase& c = GetParam();
  if (c.viaPackage) (void)platform::CreateDirectory(WorkFolder());
  Link(c.dangling ? Outside() + "\\planted.txt" : Victim(), Temp() + "\\" + c.plantedAs);
  if (c.viaPackage) {
    EXPECT_EQ(ExtractAndClose(PackageWithMember("one.qps")), package::PackageResult::kFailed);
  } else {
    paperfiles::CMakerFile maker(root_ / "QMPLA1.QPL", 0);
    EXPECT_EQ(maker.Open(), paperfiles::MakerFileCode::kOk);
    // The copy took the next name, not the planted one.
    EXPECT_TRUE(testsupport::FileExists(Temp() + "\\qplTemp1"));
    maker.Close();
  }
  ExpectOutsideUntouched();
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlantedLink,
    testing::Values(PlantedLinkCase{"MemberLinkedToAFile", "QPMTEMP\\one.qps", false, true},
                    PlantedLinkCase{"MemberLinkedToAMissingFile", "QPMTEMP\\one.qps", true, true},
                    PlantedLinkCase{"TemporaryCopyLinkedToAFile", "qplTemp0", false, false},
                    PlantedLinkCase{"TemporaryCopyLinkedToAMissingFile", "qplTemp0", true, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- the work folder, or the temporary folder, is not the user's own ----

struct ForeignFolderCase {
  const char* name;
  bool temporaryFolder;  // the temporary folder itself, else its QPMTEMP
  std::function<void(const std::string& folder, const std::string& outside)> prepare;
};

void MakeLinkTo(const std::string& folder, const std::string& outside) { Link(outside, folder); }
void MakeOwnedBySomeoneElse(const std::string& folder, const std::string&) {
  (void)platform::CreateDirectory(folder);
  ASSERT_EQ(chown(Native(folder).c_str(), kSomeoneElse, kSomeoneElse), 0);
}
void MakeWorldWritable(const std::string& folder, const std::string&) {
  (void)platform::CreateDirectory(folder);
  ASSERT_EQ(chmod(Native(folder).c_str(), 01777), 0);
}
void MakeGroupWritable(const std::string& folder, const std::string&) {
  (void)platform::CreateDirectory(folder);
  ASSERT_EQ(chmod(Native(folder).c_str(), 0770), 0);
}
void MakeAFile(const std::string& folder, const std::string&) { testsupport::WriteFileBytes(folder, {'x'}); }

class ForeignFolder : public Escape, public testing::WithParamInterface<ForeignFolderCase> {};

TEST_P(ForeignFolder, IsRefusedWithAMessageAndNothingIsWrittenOrDeleted) {
  const ForeignFolderCase& c = GetParam();
  if (std::string(c.name).find("SomeoneElse") != std::string::npos && geteuid() != 0)
    GTEST_SKIP() << "giving a folder to another user needs root";
  const std::string folder = c.temporaryFolder ? root_ / "shared" : WorkFolder();
  c.prepare(folder, Outside());
  if (c.temporaryFolder) tempPath_.Point(folder);

  EXPECT_EQ(ExtractAndClose(PackageWithMember("one.qps")), package::PackageResult::kFailed);
  ASSERT_EQ(boxes_.Calls().size(), 1u);
  EXPECT_NE(boxes_.Calls()[0].text.find(platform::DisplayPath(folder)), std::string::npos) << boxes_.Calls()[0].text;
  ExpectOutsideUntouched();
  // What was there stays as it was: nothing was added to it, and it was not removed.
  struct stat st;
  EXPECT_EQ(lstat(Native(folder).c_str(), &st), 0);
  if (S_ISDIR(st.st_mode)) {
    EXPECT_TRUE(testsupport::ListFolder(folder).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ForeignFolder,
    testing::Values(ForeignFolderCase{"WorkFolderIsALink", false, MakeLinkTo},
                    ForeignFolderCase{"WorkFolderOwnedBySomeoneElse", false, MakeOwnedBySomeoneElse},
                    ForeignFolderCase{"WorkFolderWorldWritable", false, MakeWorldWritable},
                    ForeignFolderCase{"WorkFolderGroupWritable", false, MakeGroupWritable},
                    ForeignFolderCase{"WorkFolderIsAFile", false, MakeAFile},
                    ForeignFolderCase{"TemporaryFolderIsALink", true, MakeLinkTo},
                    ForeignFolderCase{"TemporaryFolderOwnedBySomeoneElse", true, MakeOwnedBySomeoneElse},
                    ForeignFolderCase{"TemporaryFolderWorldWritable", true, MakeWorldWritable}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Escape, CloseEmptiesNoFolderThatTheWorkFolderWasSwappedFor) {
  // Between extraction and Close the work folder becomes a link to outside.
  ASSERT_EQ(ExtractAndClose(PackageWithMember("one.qps"),
                            [&] {
                              testsupport::RemoveTree(WorkFolder());
                              Link(Outside(), WorkFolder());
                            }),
            package::PackageResult::kDone);
  ExpectOutsideUntouched();
}

TEST_F(Escape, CloseLeavesALinkInTheWorkFolderAndWhatItPointsTo) {
  ASSERT_EQ(ExtractAndClose(PackageWithMember("one.qps"), [&] { Link(Victim(), WorkFolder() + "\\victim.txt"); }), package::PackageResult::kDone);
  ExpectOutsideUntouched();
  EXPECT_EQ(testsupport::ListFolder(WorkFolder()), Names({"victim.txt"}));  // the link, left alone
}

// The platform's own temporary folder below TMPDIR.
class OwnTemporaryFolder : public Escape {
 protected:
  OwnTemporaryFolder() {
    const char* old = std::getenv("TMPDIR");
    if (old) oldTmpdir_ = old;
    setenv("TMPDIR", Native(root_.Path()).c_str(), 1);
    tempPath_.Point("");
  }
  ~OwnTemporaryFolder() override {
    if (oldTmpdir_) {
      setenv("TMPDIR", oldTmpdir_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  std::string Own() const { return root_ / ("paperhelper-" + std::to_string(geteuid())); }

  std::optional<std::string> oldTmpdir_;
};

TEST_F(OwnTemporaryFolder, IsMadeForTheUserAlone) {
  EXPECT_EQ(platform::GetTempPath(), Own() + "\\");
  struct stat st;
  ASSERT_EQ(lstat(Native(Own()).c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(platform::TempPathProblem(), "");
}

TEST_F(OwnTemporaryFolder, PreparedBySomeoneElseItIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  const std::vector<std::function<void(const std::string&, const std::string&)>> preparations = {
      MakeLinkTo, MakeOwnedBySomeoneElse, MakeWorldWritable, MakeAFile};
  for (const auto& prepare : preparations) {
    struct stat st;
    if (lstat(Native(Own()).c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        testsupport::RemoveTree(Own());
      } else {
        unlink(Native(Own()).c_str());
      }
    }
    prepare(Own(), Outside());
    EXPECT_EQ(platform::GetTempPath(), "");
    EXPECT_NE(platform::TempPathProblem().find(platform::DisplayPath(Own())), std::string::npos);
    EXPECT_EQ(ExtractAndClose(PackageWithMember("one.qps")), package::PackageResult::kFailed);
    ExpectOutsideUntouched();
  }
}

// ---- a lead byte followed by a slash ----

TEST_F(Escape, ALeadByteNeverTakesASlashIntoAMemberName) {
  // "a\x81" is a link to outside: "a\x81/b" would land in it.
  const std::string folder = root_ / "out";
  (void)platform::CreateDirectory(folder);
  Link(Outside(), folder + "\\a\x81");
  for (const std::string& name : {std::string("a\x81/b"), std::string("a\x81:b"), std::string("\x81/victim.txt")}) {
    const std::string path = root_ / "paper.qpm";
    testsupport::WriteFileBytes(path, PackageWithMember(name));
    package::CPaperPackage package(path);
    package::PaperList entries;
    ASSERT_EQ(package.Open(package::CPaperPackage::kModeRead), package::PackageResult::kDone);
    ASSERT_EQ(package.ReadContents(entries), package::PackageResult::kDone);
    // As "qpm extract" does: the member straight into a folder of the user's choice.
    EXPECT_FALSE(package.Items()[0]->mainMember.Extract(*package.PackageFile(), folder + "\\").Extracted());
    EXPECT_EQ(package.ExtractMembers(&entries).result, package::PackageResult::kFailed);
    (void)package.Close();
    ExpectOutsideUntouched();
  }
}

TEST(NativeNames, AConvertedNameNeverHoldsASeparator) {
  // U+00A5 is 0x5C in code page 932; U+FF3C is a double-byte character.
  EXPECT_EQ(platform::posix::FromNativeName("a\xC2\xA5" "b").find('\\'), std::string::npos);
  EXPECT_EQ(platform::posix::FromNativeName("a\xEF\xBC\xBC" "b"), std::string("a\x81\x5F" "b"));
}

// ---- device names, in each place a name becomes a file ----

class DeviceName : public Escape, public testing::WithParamInterface<std::string> {};

TEST_P(DeviceName, IsNoMemberName) {
  EXPECT_EQ(ExtractAndClose(PackageWithMember(GetParam())), package::PackageResult::kFailed);
  ExpectOutsideUntouched();
  EXPECT_FALSE(testsupport::FileExists(WorkFolder() + "\\" + GetParam()));
}

class UpdateEscape : public testing::Test, public updatetest::PaperFolder {
 protected:
  UpdateEscape() {
    (void)platform::CreateDirectory(Outside());
    testsupport::WriteFileBytes(Outside() + "\\victim.txt", kPrecious);
  }
  std::string Outside() const { return root_ / "outside"; }
  void ExpectOutsideUntouched() const {
    EXPECT_EQ(testsupport::ListFolder(Outside()), Names({"victim.txt"}));
    EXPECT_EQ(testsupport::ReadFileBytes(Outside() + "\\victim.txt"), kPrecious);
    // Nothing new beside the paper folder either.
    EXPECT_EQ(testsupport::ListFolder(root_.Path()), Names({"Paper", "outside", "temp", "work"}));
    for (const char* name : {"evil", "evil.QPL"}) EXPECT_FALSE(testsupport::FileExists(root_ / "..\\" + name));
  }
  // Applies one paper with attachment files; answers Apply.
  paperfiles::CMakerFile::AddResult ApplyPaper(const updatetest::Paper& paper, const std::string& target) {
    const std::string definition = WriteDefinition("d.qps", paper);
    for (const auto& [first, second] : paper.attachments)
      for (const std::string& name : {first, second})
        if (!name.empty()) testsupport::WriteFileText(work_ + "\\" + name, "attachment");
    if (!paper.preview.empty()) testsupport::WriteFileText(work_ + "\\" + paper.preview, "preview");
    update::CPaperUpdater updater;
    EXPECT_EQ(updater.Begin(paper_), update::BeginResult::kReady);
    EXPECT_EQ(updater.SetSourceSubfolders(std::string(), std::string()), update::UpdateResult::kSucceeded);
    const paperfiles::CMakerFile::AddResult result = updater.Apply(definition, target);
    (void)updater.Finish();
    return result;
  }
  static updatetest::Paper NewPaper() {
    updatetest::Paper paper;
    paper.name = "A-2";
    return paper;
  }
};

class DeviceTarget : public UpdateEscape, public testing::WithParamInterface<std::string> {};

TEST_P(DeviceTarget, IsNoMakerFile) {
  WriteIndex({{"エーワン", 3, {"QMPLA1.QPL"}}});
  EXPECT_EQ(ApplyPaper(NewPaper(), GetParam()), paperfiles::CMakerFile::AddResult::kAddFailed);
  EXPECT_FALSE(testsupport::FileExists(PaperPath(GetParam())));
  ExpectOutsideUntouched();
}

class DeviceAttachment : public UpdateEscape, public testing::WithParamInterface<std::string> {};

TEST_P(DeviceAttachment, IsNotCopied) {
  WriteIndex({{"エーワン", 3, {"QMPLA1.QPL"}}});
  updatetest::Paper paper = NewPaper();
  paper.attachments = {{GetParam(), "b.emf"}};
  paper.preview = GetParam();
  EXPECT_EQ(ApplyPaper(paper, "QMPLA1.QPL"), paperfiles::CMakerFile::AddResult::kAdded);
  EXPECT_EQ(testsupport::ListFolder(PaperPath("emf")), Names({"b.emf"}));
  EXPECT_TRUE(testsupport::ListFolder(PaperPath("jpg")).empty());
  ExpectOutsideUntouched();
}

const auto kDeviceNames = testing::Values("CON", "nul", "Aux.qps", "PRN.QPL", "COM1", "com9.jpg", "LPT9.txt", "lpt1");
const auto DeviceCaseName = [](const testing::TestParamInfo<std::string>& info) {
  std::string name;
  for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
};
INSTANTIATE_TEST_SUITE_P(Table, DeviceName, kDeviceNames, DeviceCaseName);
INSTANTIATE_TEST_SUITE_P(Table, DeviceTarget, kDeviceNames, DeviceCaseName);
INSTANTIATE_TEST_SUITE_P(Table, DeviceAttachment, kDeviceNames, DeviceCaseName);

// ---- names the index gives: maker files and auxiliary folders ----

constexpr auto kApplied = paperfiles::CMakerFile::AddResult::kAdded;
constexpr auto kNotApplied = paperfiles::CMakerFile::AddResult::kAddFailed;

struct IndexNameCase {
  const char* name;
  std::string makerFile;
  std::string aux1, aux2;
  paperfiles::CMakerFile::AddResult result;  // of Apply
};

class IndexName : public UpdateEscape, public testing::WithParamInterface<IndexNameCase> {};

TEST_P(IndexName, StaysInsideThePaperFolder) {
  const IndexNameCase& c = GetParam();
  WriteIndex({{"エーワン", 3, {c.makerFile}}}, c.aux1, c.aux2);
  updatetest::Paper paper = NewPaper();
  paper.attachments = {{"a.emf", ""}};
  paper.preview = "x.jpg";
  EXPECT_EQ(ApplyPaper(paper, ""), c.result);
  ExpectOutsideUntouched();
}

INSTANTIATE_TEST_SUITE_P(
    Table, IndexName,
    testing::Values(IndexNameCase{"MakerFileUpTwoFolders", "..\\..\\evil.QPL", "emf", "jpg", kNotApplied},
                    IndexNameCase{"MakerFileUpOneFolder", "..\\evil.QPL", "emf", "jpg", kNotApplied},
                    IndexNameCase{"MakerFileIntoOutside", "..\\outside\\victim.txt", "emf", "jpg", kNotApplied},
                    IndexNameCase{"MakerFileWithASlash", "../evil.QPL", "emf", "jpg", kNotApplied},
                    IndexNameCase{"MakerFileADevice", "CON", "emf", "jpg", kNotApplied},
                    IndexNameCase{"AuxFolderUpOneFolder", "QMPLA1.QPL", "..\\outside", "jpg", kApplied},
                    IndexNameCase{"AuxFolderUpTwoFolders", "QMPLA1.QPL", "emf", "..\\..\\evil", kApplied},
                    IndexNameCase{"AuxFolderADevice", "QMPLA1.QPL", "emf", "NUL", kApplied}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
