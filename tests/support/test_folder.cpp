#include "support/test_folder.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"

namespace testsupport {
namespace {

// A test cannot go on: the helper stops it, saying why.
void Require(const platform::Status& status, const std::string& what) {
  if (!status) throw std::runtime_error(what + ": " + status.Error().Describe());
}

}  // namespace

TestFolder::TestFolder() {
  const std::string temp = platform::GetTempPath();
  // GetTempFileName reserves a unique name by creating an empty file; the
  // folder takes that name plus ".d", and the file keeps it reserved (another
  // test process could otherwise take the name between a delete and a create).
  // A folder left by a killed run may already hold a free name: its
  // reservation is kept until another name is found, so it is not offered again.
  std::vector<std::string> taken;
  platform::Status made = platform::FileError(platform::kErrorAlreadyExists, temp);
  for (int attempt = 0; attempt < 64 && made.Code() == platform::kErrorAlreadyExists; ++attempt) {
    if (!reserved_.empty()) taken.push_back(reserved_);
    const platform::Expected<std::string> reserved = platform::GetTempFileName(temp, "tst", 0);
    if (!reserved) {
      made = reserved;
      break;
    }
    reserved_ = *reserved;
    path_ = reserved_ + ".d";
    made = platform::CreateDirectory(path_);
  }
  for (const std::string& name : taken) (void)platform::DeleteFile(name);
  Require(made, "no test folder can be made in " + temp);
}

TestFolder::~TestFolder() {
  RemoveTree(path_);
  (void)platform::DeleteFile(reserved_);
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  platform::File file;
  platform::Status status = file.Open(path, platform::OpenMode::kCreate, platform::ShareMode::kExclusive);
  if (status && !bytes.empty()) status = file.Write(bytes.data(), bytes.size());
  if (status) status = file.Close();
  Require(status, "cannot write " + path);
}

void WriteFileText(const std::string& path, const std::string& text) {
  WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

Bytes ReadFileBytes(const std::string& path) {
  platform::File file;
  Require(file.Open(path, platform::OpenMode::kRead, platform::ShareMode::kDenyNone), "cannot read " + path);
  const platform::Expected<uint64_t> length = file.Length();
  Require(length, "cannot read " + path);
  Bytes bytes(static_cast<size_t>(*length));
  if (!bytes.empty()) {
    const platform::Expected<size_t> read = file.Read(bytes.data(), bytes.size());
    Require(read, "cannot read " + path);
    bytes.resize(*read);
  }
  Require(file.Close(), "cannot read " + path);
  return bytes;
}

bool FileExists(const std::string& path) { return platform::GetFileAttributes(path).has_value(); }

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  for (const platform::FindEntry& entry : platform::FindFiles(folder + "\\*.*")) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

void RemoveTree(const std::string& folder) {
  for (const platform::FindEntry& entry : platform::FindFiles(folder + "\\*.*")) {
    const std::string path = folder + "\\" + entry.name;
    if (entry.attributes & platform::kAttrReparsePoint) {
      (void)platform::DeleteFile(path);  // the link only, never what it leads to
    } else if (entry.attributes & platform::kAttrDirectory) {
      RemoveTree(path);
    } else {
      (void)platform::SetFileAttributes(path, platform::kAttrNormal);
      (void)platform::DeleteFile(path);
    }
  }
  (void)platform::RemoveDirectory(folder);
}

void CopyTree(const std::string& from, const std::string& to) {
  (void)platform::CreateDirectory(to);
  for (const platform::FindEntry& entry : platform::FindFiles(from + "\\*.*")) {
    if (entry.attributes & platform::kAttrReparsePoint) continue;
    if (entry.attributes & platform::kAttrDirectory) {
      CopyTree(from + "\\" + entry.name, to + "\\" + entry.name);
    } else {
      WriteFileBytes(to + "\\" + entry.name, ReadFileBytes(from + "\\" + entry.name));
    }
  }
}

}  // namespace testsupport
