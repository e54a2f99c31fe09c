#pragma once
// A paper folder on disk for update runs: the index, maker files and
// definition files are made with the project's own writers, and read back
// with its own readers. The temporary folder is pointed at a folder of the
// test's own so that left-over temporary copies can be seen.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "samples/sample_installation.h"
#include "paperfiles/paper_body.h"
#include "support/scoped_temp_path.h"
#include "support/test_folder.h"

namespace updatetest {

// A paper of the update tests: version 1.4 unless a test says otherwise.
struct Paper : samples::SamplePaper {
  Paper() { minor = 4; }
};

inline Paper Named(const std::string& name, const std::string& maker, int32_t makerId) {
  Paper paper;
  paper.name = name;
  paper.maker = maker;
  paper.makerId = makerId;
  return paper;
}

// A maker entry of the index as the host application lists it.
struct IndexMaker {
  std::string name;
  int32_t id = 0;
  std::vector<std::string> files;
};

// What an index on disk says: per maker its files, per file its papers.
struct IndexView {
  std::vector<std::string> makers;                               // maker entries in order
  std::map<std::string, std::vector<std::string>> filesOfMaker;  // maker name -> file names
  std::map<std::string, std::vector<std::string>> papersOfFile;  // file name -> paper names
  std::vector<int32_t> makerIds;                                 // makers list
  std::vector<int32_t> categoryIds;                              // categories list
};

class PaperFolder {
 public:
  PaperFolder();
  PaperFolder(const PaperFolder&) = delete;
  PaperFolder& operator=(const PaperFolder&) = delete;

  // QMPLHEAD.QPL with the auxiliary folder names "emf" and "jpg" unless
  // others are given.
  void WriteIndex(const std::vector<IndexMaker>& makers, const std::string& aux1 = "emf",
                  const std::string& aux2 = "jpg");
  void WriteMakerFile(const std::string& fileName, const std::vector<Paper>& papers);
  // A definition file in the work folder; answers its path.
  std::string WriteDefinition(const std::string& fileName, const Paper& paper);

  // The paper names a maker file holds, in file order; nullopt when it is
  // missing or cannot be read whole.
  std::optional<std::vector<std::string>> PapersIn(const std::string& fileName);
  std::optional<IndexView> ReadIndex();
  // qplTemp files in the temporary folder.
  std::vector<std::string> TempLeftovers();

  std::string PaperPath(const std::string& name) const { return paper_ + "\\" + name; }
  std::string IndexPath() const { return PaperPath("QMPLHEAD.QPL"); }
  std::string LogPath() const { return PaperPath("QMPLERR.LOG"); }
  // The log record the reporter writes for this code and file.
  static testsupport::Bytes LogRecord(int code, const std::optional<std::string>& filePath = std::nullopt);
  // A log record as it must lie on disk, written out without the reporter:
  // "エラーID：" and the code, "対象ファイル：" and the file when there is
  // one, "エラー：" and the error, "対処方法：" and the remedy; every label and
  // value ends with a NUL, and CR LF stands between the items.
  static testsupport::Bytes ExpectedLog(const std::string& code, const std::optional<std::string>& filePath,
                                        const std::string& error, const std::string& remedy);

  testsupport::TestFolder root_;
  std::string paper_ = root_ / "Paper";  // the paper folder
  std::string work_ = root_ / "work";    // where definitions and their attachment files lie
  std::string temp_ = root_ / "temp";    // the temporary folder of the run
  testsupport::ScopedTempPath tempPath_{temp_ + "\\"};
};

std::string BodyOf(const Paper& paper);

}  // namespace updatetest
