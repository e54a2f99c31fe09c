// Folders, search, attributes, times and temporary names on Windows: the ANSI
// functions, so Shift-JIS paths go to the system unchanged.
#include "platform/win32/windows_api.h"

#include <vector>

#include "platform/fault_points.h"
#include "platform/filesystem.h"
#include "platform/process_slots.h"
#include "platform/win32/filetime_conversion.h"
#include "platform/win_constants.h"
#include "text/sjis.h"

namespace platform {
namespace {

// Closes a search or file handle when the scope ends.
class ScopedFind {
 public:
  explicit ScopedFind(HANDLE handle) : handle_(handle) {}
  ~ScopedFind() {
    if (handle_ != INVALID_HANDLE_VALUE) ::FindClose(handle_);
  }
  ScopedFind(const ScopedFind&) = delete;
  ScopedFind& operator=(const ScopedFind&) = delete;
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Opens a file only to read or write its time stamps. Attribute access takes
// part in no sharing check, so a file held open exclusively still answers.
// The last error's answer on path.
FileError LastErrorOn(const std::string& path) { return FileError(::GetLastError(), path); }

HANDLE OpenForTimes(const std::string& path, DWORD access) {
  return ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::vector<FindEntry> FindFiles(const std::string& pattern) {
  std::vector<FindEntry> found;
  WIN32_FIND_DATAA data;
  ScopedFind search(::FindFirstFileA(pattern.c_str(), &data));
  if (!search.Valid()) return found;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    FindEntry entry;
    entry.name = name;
    entry.attributes = data.dwFileAttributes;
    entry.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    entry.lastWriteTime = win32::FromFiletime(data.ftLastWriteTime);
    found.push_back(std::move(entry));
  } while (::FindNextFileA(search.Get(), &data));
  return found;
}

Status CanListFolder(const std::string& folder) {
  WIN32_FIND_DATAA data;
  const HANDLE find =
      ::FindFirstFileA((text::EndsWithBackslash(folder) ? folder + "*" : folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? Status() : Status(FileError(error, folder));
  }
  ::FindClose(find);
  return {};
}

Status DeleteFile(const std::string& path) {
  ChangePoint(path);
  if (const uint32_t error = InjectedFault(FileOp::kDelete, path)) return FileError(error, path);
  if (!::DeleteFileA(path.c_str())) return LastErrorOn(path);
  return {};
}

Status CreateDirectory(const std::string& path) {
  ChangePoint(path);
  if (const uint32_t error = InjectedFault(FileOp::kCreateDirectory, path)) return FileError(error, path);
  if (!::CreateDirectoryA(path.c_str(), nullptr)) return LastErrorOn(path);
  return {};
}

Status RemoveDirectory(const std::string& path) {
  if (!::RemoveDirectoryA(path.c_str())) return LastErrorOn(path);
  return {};
}

namespace {

// The placed file flushed with its metadata: the replacement's content was
// flushed before, and this puts the name change on the disk as well.
uint32_t FlushPlacedFile(const std::string& target) {
  const HANDLE file = ::CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ::GetLastError();
  const uint32_t error = ::FlushFileBuffers(file) ? kErrorSuccess : ::GetLastError();
  ::CloseHandle(file);
  return error;
}

// ReplaceFile without its fault point: 0 or the error.
uint32_t PutInPlace(const std::string& replacement, const std::string& target) {
  const DWORD old = ::GetFileAttributesA(target.c_str());
  if (old == INVALID_FILE_ATTRIBUTES) {
    // Nothing to replace: a move, on the disk when the call returns.
    if (!::MoveFileExA(replacement.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return ::GetLastError();
    return kErrorSuccess;
  }
  if (old & FILE_ATTRIBUTE_DIRECTORY) return ERROR_ACCESS_DENIED;
  // The replacement takes the old file's hidden, system and archive
  // attributes first, so the name never shows a file without them.
  const DWORD kept = old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
  if (!::SetFileAttributesA(replacement.c_str(), kept ? kept : FILE_ATTRIBUTE_NORMAL)) return ::GetLastError();
  // ReplaceFileA keeps the replaced file's identity, which a move would give
  // up for the new file's: its security descriptor, short name, creation
  // time and streams. Where one of them cannot be merged (a file system
  // without them) the content is replaced all the same.
  if (::ReplaceFileA(target.c_str(), replacement.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                     nullptr))
    return FlushPlacedFile(target);
  const DWORD error = ::GetLastError();
  // With no backup named, this error means the old file is gone and the
  // replacement still has its own name: it is put in place, never left
  // where the next run would take it for a leftover.
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT && ::GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES &&
      ::MoveFileExA(replacement.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
    return kErrorSuccess;
  return error;
}

}  // namespace

// NTFS keeps names in its journal, which the flush of a file in the folder
// or a write-through move writes: a folder has nothing of its own to flush.
Status FlushFolder(const std::string& folder) {
  ChangePoint(folder);
  if (const uint32_t error = InjectedFault(FileOp::kFlush, folder)) return FileError(error, folder);
  const DWORD attributes = ::GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrorOn(folder);
  return AnswerOn((attributes & FILE_ATTRIBUTE_DIRECTORY) ? kErrorSuccess : kErrorDirectory, folder);
}

Status ReplaceFile(const std::string& replacement, const std::string& target, FolderFlush /*flush*/) {
  ChangePoint(target);
  if (const uint32_t error = InjectedFault(FileOp::kReplace, target)) return FileError(error, target);
  return AnswerOn(PutInPlace(replacement, target), target);
}

Status CreateHardLink(const std::string& existing, const std::string& link) {
  ChangePoint(link);
  if (const uint32_t error = InjectedFault(FileOp::kLink, link)) return FileError(error, link);
  if (!::CreateHardLinkA(link.c_str(), existing.c_str(), nullptr)) return LastErrorOn(link);
  return {};
}

std::optional<uint32_t> GetFileAttributes(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return attributes;
}

Status SetFileAttributes(const std::string& path, uint32_t attributes) {
  ChangePoint(path);
  if (const uint32_t error = InjectedFault(FileOp::kSetAttributes, path)) return FileError(error, path);
  if (!::SetFileAttributesA(path.c_str(), attributes)) return LastErrorOn(path);
  return {};
}

Expected<FileTimes> GetFileTimes(const std::string& path) {
  ScopedHandle file(OpenForTimes(path, FILE_READ_ATTRIBUTES));
  if (!file.Valid()) return LastErrorOn(path);
  FILETIME creation, lastAccess, lastWrite;
  if (!::GetFileTime(file.Get(), &creation, &lastAccess, &lastWrite)) return LastErrorOn(path);
  FileTimes times;
  times.creation = win32::FromFiletime(creation);
  times.lastAccess = win32::FromFiletime(lastAccess);
  times.lastWrite = win32::FromFiletime(lastWrite);
  return times;
}

Status SetFileTimes(const std::string& path, const FileTimes& times) {
  ChangePoint(path);
  if (const uint32_t error = InjectedFault(FileOp::kSetTimes, path)) return FileError(error, path);
  ScopedHandle file(OpenForTimes(path, FILE_WRITE_ATTRIBUTES));
  if (!file.Valid()) return LastErrorOn(path);
  const FILETIME creation = win32::ToFiletime(times.creation);
  const FILETIME lastAccess = win32::ToFiletime(times.lastAccess);
  const FILETIME lastWrite = win32::ToFiletime(times.lastWrite);
  if (!::SetFileTime(file.Get(), &creation, &lastAccess, &lastWrite)) return LastErrorOn(path);
  return {};
}

std::string GetTempPath() {
  const std::string& chosen = CurrentProcessSlots().tempFolder;
  if (!chosen.empty()) return chosen;
  std::vector<char> buffer(MAX_PATH + 1);
  DWORD length = ::GetTempPathA(static_cast<DWORD>(buffer.size()), buffer.data());
  if (length >= buffer.size()) {  // the answer is the size needed
    buffer.resize(length + 1);
    length = ::GetTempPathA(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length >= buffer.size()) return std::string();
  }
  return std::string(buffer.data(), length);
}

std::string GetTempPathIfPresent() { return GetTempPath(); }  // the user's own, always there

std::string TempPathProblem() { return std::string(); }

FolderProblem PreparePrivateFolder(const std::string& folder, bool create) {
  // The temporary folder is the user's own on Windows; what is left to
  // refuse is a work folder that leads elsewhere.
  if (create && !::CreateDirectoryA(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
    return FolderProblem::kUnavailable;
  // Without a trailing backslash the answer is the link's own.
  const std::string bare = text::EndsWithBackslash(folder) ? folder.substr(0, folder.size() - 1) : folder;
  const DWORD attributes = ::GetFileAttributesA(bare.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FolderProblem::kUnavailable;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FolderProblem::kLink;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return FolderProblem::kNotFolder;
  return FolderProblem::kNone;
}

std::string DisplayPath(const std::string& path) { return path; }

Expected<std::string> GetTempFileName(const std::string& folder, const std::string& prefix, unsigned unique) {
  const std::string base = text::EndsWithBackslash(folder) ? folder : folder + "\\";
  if (unique == 0) {
    ChangePoint(base);
    if (const uint32_t error = InjectedFault(FileOp::kTempName, base)) return FileError(error, base);
  }
  char buffer[MAX_PATH];
  if (::GetTempFileNameA(folder.c_str(), prefix.c_str(), unique, buffer) == 0) return LastErrorOn(base);
  return std::string(buffer);
}

}  // namespace platform
