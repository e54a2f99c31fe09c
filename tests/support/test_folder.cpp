#include "support/test_folder.h"

#include <algorithm>
#include <cstdio>

#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"

namespace testsupport {

TestFolder::TestFolder() {
  const std::string temp = platform::GetTempPath();
  // GetTempFileName reserves a unique name by creating an empty file; the
  // folder takes that name plus ".d", and the file keeps it reserved (another
  // test process could otherwise take the name between a delete and a create).
  // A folder left by a killed run may already hold a free name: its
  // reservation is kept until another name is found, so it is not offered again.
  std::vector<std::string> taken;
  uint32_t error = platform::kErrorAlreadyExists;
  for (int attempt = 0; attempt < 64 && error == platform::kErrorAlreadyExists; ++attempt) {
    if (!reserved_.empty()) taken.push_back(reserved_);
    if (platform::GetTempFileName(temp, "tst", 0, reserved_) != 0) {
      error = platform::kErrorPathNotFound;
      path_ = temp;
      break;
    }
    path_ = reserved_ + ".d";
    error = platform::CreateDirectory(path_);
  }
  for (const std::string& name : taken) (void)platform::DeleteFile(name);
  if (error != 0) throw platform::FileError(error, path_);
}

TestFolder::~TestFolder() {
  RemoveTree(path_);
  (void)platform::DeleteFile(reserved_);
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  platform::File file;
  file.Open(path, platform::OpenMode::kCreate, platform::ShareMode::kExclusive);
  if (!bytes.empty()) file.Write(bytes.data(), bytes.size());
  file.Close();
}

void WriteFileText(const std::string& path, const std::string& text) {
  WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

Bytes ReadFileBytes(const std::string& path) {
  platform::File file;
  file.Open(path, platform::OpenMode::kRead, platform::ShareMode::kDenyNone);
  Bytes bytes(static_cast<size_t>(file.Length()));
  if (!bytes.empty()) bytes.resize(file.Read(bytes.data(), bytes.size()));
  file.Close();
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

}  // namespace testsupport
