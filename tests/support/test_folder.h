#pragma once
// Test helpers shared by every suite and the fuzz targets: a scratch folder
// that is removed when the test ends, and whole-file reads and writes through
// the platform layer. Paths are in the system's form (Shift-JIS,
// backslashes). What cannot be done throws std::runtime_error, naming the
// file error: in a test, that fails the test.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

class TestFolder {
 public:
  // A new empty folder below the temporary folder.
  TestFolder();
  ~TestFolder();  // removes the folder and everything in it
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  // The folder's path, without a trailing backslash.
  const std::string& Path() const { return path_; }
  // Path() + "\" + name.
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string reserved_;  // the temporary file that reserves the name
  std::string path_;
};

// Creates (or replaces) a file with these bytes; creates no folders.
void WriteFileBytes(const std::string& path, const Bytes& bytes);
void WriteFileText(const std::string& path, const std::string& text);
// The whole file.
Bytes ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
// Names (not paths) of the entries of a folder, sorted.
std::vector<std::string> ListFolder(const std::string& folder);
// Removes a folder and its contents (no error when it is missing).
void RemoveTree(const std::string& folder);
// Copies every file and folder below from into to (made when missing).
void CopyTree(const std::string& from, const std::string& to);

}  // namespace testsupport
