// qpm's contract with the scripts that call it, one table: for each command,
// each bad input (missing, a folder, empty, cut short, damaged, held by
// another program, read-only for a user who is not root) with the exit code
// it must give and, with --json, one document of the shape README gives, its
// "ok" in step with the exit code and its error code. For apply, repair and
// undo, the dry run must answer as the real run that follows it, and name as
// changes exactly what the real run then changes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "json_shape.h"
#include "platform/file.h"
#include "qpm_runner.h"
#include "samples/sample_installation.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using qpmtest::QpmRun;
using qpmtest::RunQpm;

// A folder any user may enter, for runs as a user who is not root: the
// test's own scratch folders are private to the user who runs the suite.
class Workspace {
 public:
  // mkdtemp replaces the XXXXXX in place and creates the folder with owner-only access. The
  // permissions are then widened to 755 so that a second user can enter it and read it.
  Workspace() {
    std::string pattern = (fs::temp_directory_path() / "qpm-contract-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    root_ = pattern;
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  }
  // Cases set modes to none or read-only. Adding owner rwx to every entry first lets remove_all
  // delete them. Errors are ignored so that the destructor never throws.
  ~Workspace() {
    // Write permission back everywhere, so that everything can go.
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_, ignored))
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
  }
  // The destructor deletes the folder, so a copy would remove it a second time under the original.
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // Native path of a name in it.
  std::string operator/(const std::string& name) const { return (root_ / name).string(); }
  // The same in the system's form, for the project's own writers.
  std::string System(const std::string& name) const { return root_.string() + "\\" + name; }

 private:
  fs::path root_;
};

// Every file below a folder, by relative path, for the dry run's changes.
qpmtest::FolderFiles Files(const std::string& nativeFolder) { return qpmtest::ReadFolderFiles(nativeFolder); }

// The product number and the member name both come from the paper's name. With files, each of the
// two attached files holds its own name's bytes, so "A-3.emf" contains the 7 bytes "A-3.emf".
samples::SamplePackageItem Item(const samples::SamplePaper& paper, bool withFiles) {
  samples::SamplePackageItem item;
  item.paper = paper;
  item.productNumber = paper.name;
  item.memberName = paper.name + ".qps";
  if (withFiles) {
    item.paper.attachments = {{paper.name + ".emf", ""}};
    item.paper.preview = paper.name + ".jpg";
    for (const std::string& name : {paper.name + ".emf", paper.name + ".jpg"})
      item.attachedFiles.push_back({name, std::vector<uint8_t>(name.begin(), name.end())});
  }
  return item;
}

// The installation and the package every case starts from: every paper of
// the package applies, one of them brings an attachment and a preview, one
// goes into a maker file that does not exist yet.
struct Fixture {
  // Declared first: members are initialised in declaration order, so the path members below can
  // use it, and it is destroyed after everything that refers to it.
  Workspace space;
  std::string temp = space / "temp";
  std::string paper = space / "Paper";
  std::string package = space / "papers.qpm";
  std::string index = space / "Paper/QMPLHEAD.QPL";
  std::string maker = space / "Paper/QMPLA1.QPL";
  std::string definition = space / "a.qps";
  std::string archive = space / "a.lzh";
  std::string out = space / "out";
  // Files held while qpm runs, as another program would hold them.
  std::vector<platform::File> holds;

  // Builds the starting state: a temp folder used as the working directory for runs, a paper
  // folder with two maker files (two papers and one paper), a three-item package, and a
  // definition.
  Fixture() {
    fs::create_directory(temp);
    using samples::MakeSamplePaper;
    if (!samples::WriteSamplePaperFolder(space.System("Paper"),
                                         {{"QMPLA1.QPL", {MakeSamplePaper("A-1", 1, 0), MakeSamplePaper("A-2", 1, 0)}},
                                          {"QMPLEC.QPL", {MakeSamplePaper("E-1", 1, 0, "エレコム", 5)}}}))
      throw std::runtime_error("the installation could not be written");
    const std::vector<uint8_t> bytes = samples::BuildSamplePackage(
        {Item(MakeSamplePaper("A-3", 1, 0), true), Item(MakeSamplePaper("E-2", 1, 0, "エレコム", 5), false),
         Item(MakeSamplePaper("K-1", 1, 0, "コクヨ", 7), false)});
    Write(package, std::string(bytes.begin(), bytes.end()));
    const std::vector<uint8_t> definitionBytes = samples::BuildSampleDefinition(MakeSamplePaper("D-1", 1, 0));
    Write(definition, std::string(definitionBytes.begin(), definitionBytes.end()));
    // The archive is made by qpm's own compress, so the expand cases read what qpm writes.
    // Throwing ends the case as a failure, because a constructor cannot use gtest's fatal
    // assertions.
    if (RunQpm({"compress", definition, archive}, temp).exitCode != 0) throw std::runtime_error("compress");
  }

  static void Write(const std::string& path, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the next step.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  static void Cut(const std::string& path) {
    const std::string bytes = qpmtest::Slurp(path);
    // Keeps the first four fifths. For example, a 1000-byte file becomes 800 bytes, a 4-byte file
    // becomes 3 bytes, and 0 bytes stays 0.
    Write(path, bytes.substr(0, bytes.size() * 4 / 5));
  }
  void Hold(const std::string& path) {
    // The File stays in holds, so the exclusive hold lasts as long as the fixture, which spans
    // both qpm runs of a case.
    platform::File& file = holds.emplace_back();
    if (!file.Open(path, platform::OpenMode::kRead, platform::ShareMode::kExclusive))
      throw std::runtime_error("cannot hold " + path);
  }
  // Everything below the workspace becomes the unprivileged user's, so that
  // the modes the case then sets are what stands in that user's way.
  void GiveToUnprivilegedUser() {
    std::string reason;
    const std::optional<qpmtest::UnprivilegedUser> user = qpmtest::FindUnprivilegedUser(reason);
    // Does nothing unless such a user exists and the suite runs as root, because only root can
    // change ownership. Cases marked unprivileged are skipped earlier when no user is found.
    if (!user || geteuid() != 0) return;
    // Covers the entries below the workspace, not the workspace itself. lchown changes a symlink
    // itself rather than its target.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(space / ""))
      if (lchown(entry.path().c_str(), user->uid, user->gid) != 0) throw std::runtime_error("lchown");
  }
  std::string Replace(const std::string& word) const {
    // Pointers to members, so one static table serves every fixture.
    static const std::map<std::string, std::string Fixture::*> kWords = {
        {"PKG", &Fixture::package}, {"PAPER", &Fixture::paper},    {"INDEX", &Fixture::index},
        {"MAKER", &Fixture::maker}, {"DEF", &Fixture::definition}, {"LZH", &Fixture::archive},
        {"OUT", &Fixture::out}};
    const auto it = kWords.find(word);
    // Unknown words come back unchanged. For example, "--json" stays as it is, while "PKG" becomes
    // this fixture's package path.
    return it == kWords.end() ? word : this->*(it->second);
  }
};

// Replaces all permission bits rather than adding to them.
void Chmod(const std::string& path, fs::perms perms) { fs::permissions(path, perms); }
// Mode 555: the folder can be listed and entered, but nothing can be created or removed in it.
constexpr fs::perms kReadOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
// Mode 444.
constexpr fs::perms kReadOnlyFile = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

using Setup = std::function<void(Fixture&)>;

const Setup kNothing = [](Fixture&) {};
Setup Removed(std::string Fixture::*path) {
  return [path](Fixture& f) { fs::remove(f.*path); };
}
// Leaves an empty folder at the file's path, so the path exists but is not a file.
Setup AFolder(std::string Fixture::*path) {
  return [path](Fixture& f) {
    fs::remove(f.*path);
    fs::create_directory(f.*path);
  };
}
Setup Emptied(std::string Fixture::*path) {
  return [path](Fixture& f) { Fixture::Write(f.*path, ""); };
}
Setup CutShort(std::string Fixture::*path) {
  return [path](Fixture& f) { Fixture::Cut(f.*path); };
}
Setup Damaged(std::string Fixture::*path) {
  // 300 bytes that are present and not empty but not in any format qpm reads.
  return [path](Fixture& f) { Fixture::Write(f.*path, std::string(300, 'x')); };
}
Setup Held(std::string Fixture::*path) {
  return [path](Fixture& f) { f.Hold(f.*path); };
}
Setup Unreadable(std::string Fixture::*path) {
  return [path](Fixture& f) {
    f.GiveToUnprivilegedUser();
    // Ownership moves first, because the run as the unprivileged user is what mode none must stop;
    // root would pass it.
    Chmod(f.*path, fs::perms::none);
  };
}
// The paper folder and its files may not be written (mode 555 and 444).
const Setup kReadOnlyPaperFolder = [](Fixture& f) {
  f.GiveToUnprivilegedUser();
  // Only the folder's direct entries change. A subfolder becomes 555, but the files inside it keep
  // their modes.
  for (const fs::directory_entry& entry : fs::directory_iterator(f.paper))
    Chmod(entry.path(), entry.is_directory() ? kReadOnlyFolder : kReadOnlyFile);
  Chmod(f.paper, kReadOnlyFolder);
};
// The paper folder refuses new files; its files may be written (rewritten
// in place).
const Setup kNoNewFiles = [](Fixture& f) {
  f.GiveToUnprivilegedUser();
  // Only the folder's mode changes, so existing files stay writable in place, but no file can be
  // created in or removed from the folder.
  Chmod(f.paper, kReadOnlyFolder);
};
// The attachment folder refuses the copy.
const Setup kAttachmentFolderRefuses = [](Fixture& f) {
  f.GiveToUnprivilegedUser();
  // Only the emf subfolder refuses writes, so the preview can still be copied into jpg.
  Chmod(f.paper + "/emf", kReadOnlyFolder);
};
const Setup kIndexReadOnlyWithoutIndex = [](Fixture& f) {
  // The index goes first, so a repair must create it in a folder that refuses new files.
  fs::remove(f.index);
  kReadOnlyPaperFolder(f);
};
Setup AsUser() {
  // Only the ownership changes, so the run differs from the default only by its user.
  return [](Fixture& f) { f.GiveToUnprivilegedUser(); };
}
// The package applied first, so that the history holds its run; then more.
Setup Applied(Setup then = kNothing) {
  // The apply runs as the suite's user before `then`, so the first history entry exists before the
  // case's own change is made.
  return [then](Fixture& f) {
    if (RunQpm({"apply", f.package, "--paper-folder", f.paper}, f.temp).exitCode != 0)
      throw std::runtime_error("apply");
    then(f);
  };
}
const Setup kRunNotFinished = [](Fixture& f) {
  // Leaves a run file in the paper folder, as a run stopped before it finished would leave one,
  // naming the maker file it was working on.
  Fixture::Write(f.paper + "/QPLRUN.DAT", "paper helper run 1\r\nQMPLA1.QPL\r\n");
};
// 00000001 is the entry made by the single run that Applied performs.
const Setup kManifestCut = [](Fixture& f) { Fixture::Cut(f.paper + "/QPLHIST/00000001/MANIFEST"); };
// One appended byte, so the maker file no longer matches what the apply left.
const Setup kMakerFileChanged = [](Fixture& f) { std::ofstream(f.maker, std::ios::binary | std::ios::app) << "x"; };
const Setup kHistoryUnreadable = [](Fixture& f) {
  f.GiveToUnprivilegedUser();
  // Mode none on the history folder, so the unprivileged run cannot even list it.
  Chmod(f.paper + "/QPLHIST", fs::perms::none);
};

// One row of the table, given to the parameterised test.
struct ContractCase {
  const char* name;
  std::vector<std::string> command;  // PKG, PAPER, ... stand for the fixture's paths
  Setup setup;
  // 0 for success, 1 for a failure, 2 for a usage error.
  int exitCode;
  const char* error;  // the JSON error code; nullptr: none ("ok": true)
  // Runs qpm as the unprivileged user; the case is skipped when there is none.
  bool unprivileged = false;
  // With nullptr, stdout is not parsed, and `error` is checked only against stderr.
  const char* shape = nullptr;  // the command's shape in README, when it prints JSON
};

std::vector<ContractCase> Cases() {
  // Short names for the member pointers, so the table's setups stay on one line each.
  const auto P = &Fixture::package;
  const auto I = &Fixture::index;
  const auto M = &Fixture::maker;
  // One case a line.
  // clang-format off
  std::vector<ContractCase> cases = {
      // list and inspect read a package.
      {"list: whole", {"list", "PKG", "--json"}, kNothing, 0, nullptr, false, "list"},
      {"list: missing", {"list", "PKG", "--json"}, Removed(P), 1, "missing", false, "list"},
      {"list: a folder", {"list", "PKG", "--json"}, AFolder(P), 1, "not_a_file", false, "list"},
      {"list: empty", {"list", "PKG", "--json"}, Emptied(P), 1, "empty", false, "list"},
      {"list: cut short", {"list", "PKG", "--json"}, CutShort(P), 1, "cut", false, "list"},
      {"list: damaged", {"list", "PKG", "--json"}, Damaged(P), 1, "damaged", false, "list"},
      {"list: held", {"list", "PKG", "--json"}, Held(P), 1, "held", false, "list"},
      {"list: unreadable", {"list", "PKG", "--json"}, Unreadable(P), 1, "unreadable", true, "list"},
      {"list: usage", {"list", "--json"}, kNothing, 2, "usage", false, "list"},
      {"inspect: package", {"inspect", "PKG", "--json"}, kNothing, 0, nullptr, false, "inspect"},
      {"inspect: index", {"inspect", "INDEX", "--json"}, kNothing, 0, nullptr, false, "inspect"},
      {"inspect: maker file", {"inspect", "MAKER", "--json"}, kNothing, 0, nullptr, false, "inspect"},
      {"inspect: definition", {"inspect", "DEF", "--json"}, kNothing, 0, nullptr, false, "inspect"},
      {"inspect: missing", {"inspect", "PKG", "--json"}, Removed(P), 1, "missing", false, "inspect"},
      {"inspect: a folder", {"inspect", "PKG", "--json"}, AFolder(P), 1, "not_a_file", false, "inspect"},
      {"inspect: empty", {"inspect", "PKG", "--json"}, Emptied(P), 1, "empty", false, "inspect"},
      {"inspect: cut package", {"inspect", "PKG", "--json"}, CutShort(P), 1, "cut", false, "inspect"},
      {"inspect: damaged", {"inspect", "PKG", "--json"}, Damaged(P), 1, "unknown_kind", false, "inspect"},
      {"inspect: cut index", {"inspect", "INDEX", "--json"}, CutShort(I), 1, "damaged", false, "inspect"},
      {"inspect: held index", {"inspect", "INDEX", "--json"}, Held(I), 1, "held", false, "inspect"},
      {"inspect: unreadable", {"inspect", "INDEX", "--json"}, Unreadable(I), 1, "unreadable", true, "inspect"},
      // apply: the package, the paper folder and its files.
      {"apply: whole", {"apply", "PKG", "--paper-folder", "PAPER", "--json"}, kNothing, 0, nullptr, false, "apply"},
      {"apply: missing package", {"apply", "PKG", "--paper-folder", "PAPER", "--json"}, Removed(P), 1, "missing", false, "apply"},
      {"apply: package a folder", {"apply", "PKG", "--paper-folder", "PAPER", "--json"}, AFolder(P), 1, "not_a_file", false, "apply"},
      {"apply: empty package", {"apply", "PKG", "--paper-folder", "PAPER", "--json"}, Emptied(P), 1, "empty", false, "apply"},
      {"apply: cut package", {"apply", "PKG", "--paper-folder", "PAPER", "--json"}, CutShort(P), 1, "not_applied", false, "apply"},
      {"apply: damaged package", {"apply", "PKG", "--paper-folder", "PAPER", "--json"}, Damaged(P), 1, "damaged", false, "apply"},
      {"apply: held package", {"apply", "PKG", "--paper-folder", "PAPER", "--json"}, Held(P), 1, "held", false, "apply"},
      {"apply: missing folder", {"apply", "PKG", "--paper-folder", "PAPER", "--json"}, [](Fixture& f) { fs::remove_all(f.paper); }, 1, "missing", false, "apply"},
      {"apply: folder a file", {"apply", "PKG", "--paper-folder", "PAPER", "--json"}, [](Fixture& f) { fs::remove_all(f.paper); Fixture::Write(f.paper, "x"); }, 1, "not_a_folder", false, "apply"},
      {"apply: no index", {"apply", "PKG", "--paper-folder", "PAPER", "--json"}, Removed(I), 1, "run_failed", false, "apply"},
      {"apply: cut index", {"apply", "PKG", "--paper-folder", "PAPER", "--json"}, CutShort(I), 1, "run_failed", false, "apply"},
      {"apply: held index", {"apply", "PKG", "--paper-folder", "PAPER", "--json"}, Held(I), 1, "run_failed", false, "apply"},
      {"apply: held maker file", {"apply", "PKG", "--paper-folder", "PAPER", "--json"}, Held(M), 1, "run_failed", false, "apply"},
      {"apply: read-only folder", {"apply", "PKG", "--paper-folder", "PAPER", "--json"}, kReadOnlyPaperFolder, 1, "run_failed", true, "apply"},
      {"apply: no new files", {"apply", "PKG", "--paper-folder", "PAPER", "--json"}, kNoNewFiles, 1, "run_failed", true, "apply"},
      {"apply: attachment folder refuses", {"apply", "PKG", "--paper-folder", "PAPER", "--json"}, kAttachmentFolderRefuses, 1, "not_copied", true, "apply"},
      {"apply: as a user", {"apply", "PKG", "--paper-folder", "PAPER", "--json"}, AsUser(), 0, nullptr, true, "apply"},
      {"apply: exclude names nothing", {"apply", "PKG", "--paper-folder", "PAPER", "--exclude", "NONE", "--json"}, kNothing, 2, "usage", false, "apply"},
      // check and repair: the paper folder.
      {"check: whole", {"check", "--paper-folder", "PAPER", "--json"}, kNothing, 0, nullptr, false, "check"},
      {"check: missing folder", {"check", "--paper-folder", "PAPER", "--json"}, [](Fixture& f) { fs::remove_all(f.paper); }, 1, "missing", false, "check"},
      {"check: folder a file", {"check", "--paper-folder", "PKG", "--json"}, kNothing, 1, "not_a_folder", false, "check"},
      {"check: no index", {"check", "--paper-folder", "PAPER", "--json"}, Removed(I), 1, "index_missing", false, "check"},
      {"check: cut index", {"check", "--paper-folder", "PAPER", "--json"}, CutShort(I), 1, "index_unreadable", false, "check"},
      {"check: held index", {"check", "--paper-folder", "PAPER", "--json"}, Held(I), 1, "index_unreadable", false, "check"},
      {"check: damaged maker file", {"check", "--paper-folder", "PAPER", "--json"}, Damaged(M), 1, "unreadable_maker_files", false, "check"},
      {"check: read-only folder", {"check", "--paper-folder", "PAPER", "--json"}, kReadOnlyPaperFolder, 0, nullptr, true, "check"},
      {"repair: no index", {"repair", "--paper-folder", "PAPER", "--json"}, Removed(I), 0, nullptr, false, "repair"},
      {"repair: missing folder", {"repair", "--paper-folder", "PAPER", "--json"}, [](Fixture& f) { fs::remove_all(f.paper); }, 1, "missing", false, "repair"},
      {"repair: folder a file", {"repair", "--paper-folder", "PKG", "--json"}, kNothing, 1, "not_a_folder", false, "repair"},
      {"repair: held index", {"repair", "--paper-folder", "PAPER", "--json"}, Held(I), 1, "index_busy", false, "repair"},
      {"repair: damaged maker file", {"repair", "--paper-folder", "PAPER", "--json"}, Damaged(M), 1, "unreadable_maker_files", false, "repair"},
      {"repair: read-only folder without index", {"repair", "--paper-folder", "PAPER", "--json"}, kIndexReadOnlyWithoutIndex, 1, "index_busy", true, "repair"},
      {"repair: aux folders not plain", {"repair", "--paper-folder", "PAPER", "--aux-folders", "..,jpg", "--json"}, kNothing, 2, "usage", false, "repair"},
      // history and undo: the history of the paper folder.
      {"history: none yet", {"history", "--paper-folder", "PAPER", "--json"}, kNothing, 0, nullptr, false, "history"},
      {"history: after a run", {"history", "--paper-folder", "PAPER", "--json"}, Applied(), 0, nullptr, false, "history"},
      {"history: missing folder", {"history", "--paper-folder", "PAPER", "--json"}, [](Fixture& f) { fs::remove_all(f.paper); }, 1, "missing", false, "history"},
      {"history: folder a file", {"history", "--paper-folder", "PKG", "--json"}, kNothing, 1, "not_a_folder", false, "history"},
      {"history: unreadable", {"history", "--paper-folder", "PAPER", "--json"}, Applied(kHistoryUnreadable), 1, "history_unreadable", true, "history"},
      {"history: usage", {"history", "--json"}, kNothing, 2, "usage", false, "history"},
      {"undo: after a run", {"undo", "--paper-folder", "PAPER", "--json"}, Applied(), 0, nullptr, false, "undo"},
      {"undo: as a user", {"undo", "--paper-folder", "PAPER", "--json"}, Applied(AsUser()), 0, nullptr, true, "undo"},
      {"undo: nothing to undo", {"undo", "--paper-folder", "PAPER", "--json"}, kNothing, 1, "nothing_to_undo", false, "undo"},
      {"undo: no such run", {"undo", "--paper-folder", "PAPER", "--to", "9", "--json"}, Applied(), 1, "no_such_entry", false, "undo"},
      {"undo: maker file changed since", {"undo", "--paper-folder", "PAPER", "--json"}, Applied(kMakerFileChanged), 1, "changed_since", false, "undo"},
      {"undo: damaged manifest", {"undo", "--paper-folder", "PAPER", "--json"}, Applied(kManifestCut), 1, "damaged_history", false, "undo"},
      {"undo: run not finished", {"undo", "--paper-folder", "PAPER", "--json"}, Applied(kRunNotFinished), 1, "interrupted_run", false, "undo"},
      {"undo: held index", {"undo", "--paper-folder", "PAPER", "--json"}, Applied(Held(I)), 1, "index_busy", false, "undo"},
      {"undo: read-only folder", {"undo", "--paper-folder", "PAPER", "--json"}, Applied(kReadOnlyPaperFolder), 1, "write_failed", true, "undo"},
      {"undo: history unreadable", {"undo", "--paper-folder", "PAPER", "--json"}, Applied(kHistoryUnreadable), 1, "history_unreadable", true, "undo"},
      {"undo: missing folder", {"undo", "--paper-folder", "PAPER", "--json"}, [](Fixture& f) { fs::remove_all(f.paper); }, 1, "missing", false, "undo"},
      {"undo: usage", {"undo", "--paper-folder", "PAPER", "--to", "0", "--json"}, kNothing, 2, "usage", false, "undo"},
      // The commands without JSON: the exit code, and a message on stderr.
      {"extract: whole, folders made", {"extract", "PKG", "OUT/a/b"}, kNothing, 0, nullptr},
      {"extract: missing", {"extract", "PKG", "OUT"}, Removed(P), 1, "missing"},
      {"extract: cut", {"extract", "PKG", "OUT"}, CutShort(P), 1, "cut"},
      {"extract: folder a file", {"extract", "PKG", "DEF"}, kNothing, 1, "not_a_folder"},
      {"expand: whole", {"expand", "LZH", "OUT"}, kNothing, 0, nullptr},
      {"expand: missing", {"expand", "LZH", "OUT"}, Removed(&Fixture::archive), 1, "missing"},
      {"expand: cut", {"expand", "LZH", "OUT"}, CutShort(&Fixture::archive), 1, "cut"},
      {"compress: missing", {"compress", "OUT", "LZH"}, kNothing, 1, "missing"},
      {"pack: whole", {"pack", "OUT", "DEF", "--product", "a.qps=P-1"}, kNothing, 0, nullptr},
      {"pack: missing definition", {"pack", "OUT", "OUT"}, kNothing, 1, "missing"},
      {"pack: damaged definition", {"pack", "OUT", "DEF"}, Damaged(&Fixture::definition), 1, "damaged"},
      {"pack: assignment without =", {"pack", "OUT", "DEF", "--product", "a.qps"}, kNothing, 2, "usage"},
      {"pack: product names nothing", {"pack", "OUT", "DEF", "--product", "b.qps=P-1"}, kNothing, 2, "usage"},
      {"pack: target a device", {"pack", "OUT", "DEF", "--target", "a.qps=CON"}, kNothing, 2, "usage"},
      {"pack: target leaves the folder", {"pack", "OUT", "DEF", "--target", "a.qps=../x.QPL"}, kNothing, 2, "usage"},
  };
  // clang-format on
  return cases;
}

const qpmtest::JsonShapes& ReadmeShapes() {
  // Parsed from the README once, on the first call, and shared by every case.
  // PAPERHELPER_SOURCE_DIR is a string literal joined to the file name.
  static const qpmtest::JsonShapes shapes(qpmtest::ShapesInReadme(qpmtest::Slurp(PAPERHELPER_SOURCE_DIR "/README.md")));
  return shapes;
}

std::vector<std::string> Arguments(const Fixture& fixture, const std::vector<std::string>& command) {
  std::vector<std::string> args;
  for (const std::string& word : command) {
    // "OUT/a/b": a fixture path with more after it.
    const size_t slash = word.find('/');
    // Only the text before the first slash is looked up. "OUT/a/b" becomes the out path plus
    // "/a/b", while "a.qps=../x.QPL" keeps its whole text, because "a.qps=.." is no placeholder.
    args.push_back(fixture.Replace(word.substr(0, slash)) + (slash == std::string::npos ? "" : word.substr(slash)));
  }
  return args;
}

// A document as a script reads it: without what only a dry run tells (and
// the changes, which an undo tells for real too).
json AsRealRun(json document) {
  // Everything else, the error included, must match between the dry run and the real run.
  document.erase("dry_run");
  document.erase("changes");
  return document;
}

std::map<std::string, std::string> ChangesOf(const json& document) {
  std::map<std::string, std::string> changes;
  // A path listed twice keeps its last action. A document without "changes" gives an empty map.
  if (document.contains("changes"))
    for (const json& change : document["changes"]) changes[change["path"]] = change["action"];
  return changes;
}

// gtest prints a parameter through this overload, so failures name the case instead of dumping its
// bytes.
void PrintTo(const ContractCase& c, std::ostream* os) { *os << c.name; }

class QpmContract : public testing::TestWithParam<ContractCase> {};

TEST_P(QpmContract, AnswersAsScriptsRelyOn) {
  const ContractCase& c = GetParam();
  std::string reason;
  if (c.unprivileged && !qpmtest::FindUnprivilegedUser(reason)) GTEST_SKIP() << reason;
  Fixture fixture;
  // A setup may throw, for example when the preparing apply fails. The case then fails before qpm
  // runs.
  c.setup(fixture);
  const std::vector<std::string> args = Arguments(fixture, c.command);
  // Only the commands that write get a dry run, and not for usage errors.
  const bool dryRunToo =
      (c.command[0] == "apply" || c.command[0] == "repair" || c.command[0] == "undo") && c.exitCode != 2;

  QpmRun dry;
  qpmtest::FolderFiles before;
  if (dryRunToo) {
    std::vector<std::string> dryArgs = args;
    dryArgs.push_back("--dry-run");
    // The snapshot is taken before the dry run, so the same snapshot checks both that the dry run
    // wrote nothing and what the real run changed.
    before = Files(fixture.paper);
    dry = RunQpm(dryArgs, fixture.temp, c.unprivileged);
    EXPECT_EQ(Files(fixture.paper), before) << "the dry run wrote in the paper folder";
  }
  // The real run starts from the state the dry run saw, because the dry run wrote nothing, so the
  // dry run's answer must predict this one.
  const QpmRun run = RunQpm(args, fixture.temp, c.unprivileged);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;

  if (c.shape == nullptr) {
    // No JSON: the reason is on stderr, and named.
    const std::string error = c.error ? c.error : "";
    if (!error.empty()) {
      EXPECT_FALSE(run.err.empty()) << "no reason given";
    }
    if (error == "cut") {
      EXPECT_NE(run.err.find("cut short"), std::string::npos) << run.err;
    }
    if (error == "missing") {
      // "o such file" matches both "No such file" and "no such file", whichever case the message
      // starts with.
      EXPECT_NE(run.err.find("o such file"), std::string::npos) << run.err;
    }
    return;
  }
  json document;
  // parse throws on any text before or after a single document, so a second document or stray
  // output fails here.
  ASSERT_NO_THROW(document = json::parse(run.out)) << "not one JSON document: " << run.out << run.err;
  EXPECT_EQ(ReadmeShapes().Mismatch(document, c.shape), "") << document.dump(1);
  // For example, exit code 0 must come with "ok": true, and 1 or 2 with false.
  EXPECT_EQ(document["ok"], run.exitCode == 0) << document.dump(1);
  if (c.error) {
    EXPECT_EQ(document["error"]["code"], c.error) << document.dump(1);
    // get<std::string> also throws unless the message is a string.
    EXPECT_FALSE(document["error"]["message"].get<std::string>().empty());
  } else {
    // On success the error field must be present as null, not missing or filled in.
    EXPECT_TRUE(document["error"].is_null()) << document.dump(1);
  }
  if (!dryRunToo) return;
  EXPECT_EQ(dry.exitCode, run.exitCode) << dry.out << dry.err;
  json dryDocument;
  ASSERT_NO_THROW(dryDocument = json::parse(dry.out)) << dry.out << dry.err;
  EXPECT_EQ(ReadmeShapes().Mismatch(dryDocument, c.shape), "") << dryDocument.dump(1);
  // The dry run must give the same answer as the real run, apart from its flag and its change
  // list.
  EXPECT_EQ(AsRealRun(dryDocument), AsRealRun(document)) << "the dry run answered otherwise";
  // Only documents that report papers, files or entries are held to the change list. It must name
  // exactly the paths that differ between the snapshot and the folder after the real run, with
  // their actions.
  if (document.contains("papers") || document.contains("files") || document.contains("entries")) {
    EXPECT_EQ(dryDocument["dry_run"], true);
    EXPECT_EQ(ChangesOf(dryDocument), qpmtest::ChangesBetween(before, Files(fixture.paper)));
  }
}

// gtest needs test names made of letters, digits and underscores, so every other character becomes
// '_'. For example, "list: cut short" becomes "list__cut_short".
INSTANTIATE_TEST_SUITE_P(Table, QpmContract, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ContractCase>& param) {
                           std::string name;
                           for (const char c : std::string(param.param.name))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// Each case fails what it should: a cut package names the member and why,
// an uncopied attachment names its file and the system's reason.
TEST(QpmContractDetail, ReasonsNameTheMemberAndTheFile) {
  {
    Fixture fixture;
    // Cutting off the last fifth truncates the package inside its final member, K-1.qps, the third
    // item.
    Fixture::Cut(fixture.package);
    const QpmRun run = RunQpm({"apply", fixture.package, "--paper-folder", fixture.paper, "--json"}, fixture.temp);
    const json document = json::parse(run.out);
    // The papers follow the package's order, so the last entry belongs to the cut member.
    const json& last = document["papers"].back();
    EXPECT_EQ(last["result"], "failed");
    EXPECT_EQ(last["extraction"]["reason"], "cut") << last.dump();
    EXPECT_EQ(last["extraction"]["member"], "K-1.qps");
  }
  std::string reason;
  // Skips only the rest of the test; the cut-package checks above have already run.
  if (!qpmtest::FindUnprivilegedUser(reason)) GTEST_SKIP() << reason;
  Fixture fixture;
  kAttachmentFolderRefuses(fixture);
  // Without --json, the reasons are printed as text on stderr.
  const QpmRun text = RunQpm({"apply", fixture.package, "--paper-folder", fixture.paper}, fixture.temp, true);
  EXPECT_EQ(text.exitCode, 1);
  EXPECT_NE(text.err.find("emf/A-3.emf was not copied from "), std::string::npos) << text.err;
  EXPECT_NE(text.err.find(": Permission denied"), std::string::npos) << text.err;
  // The count covers both attachments and previews; here only the emf file failed.
  EXPECT_NE(text.err.find("1 attachment or preview file was not copied"), std::string::npos) << text.err;
  // The preview went where it may.
  EXPECT_TRUE(fs::exists(fixture.paper + "/jpg/A-3.jpg"));
}

}  // namespace
