// Folders, search, attributes, times and temporary names on Linux. The DOS
// attributes that Linux lacks (hidden, system, archive) are kept in an
// extended attribute; read-only is the absence of write permission.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/backend.h"
#include "platform/fault_points.h"
#include "platform/filesystem.h"
#include "platform/posix/native_path.h"
#include "platform/posix/time_conversion.h"
#include "platform/process_slots.h"
#include "platform/temp_file_name.h"
#include "platform/win_constants.h"
#include "text/sjis.h"

namespace platform {
namespace {

constexpr const char* kDosAttributeName = "user.paperhelper.dosattrib";
constexpr uint32_t kStoredBits = kAttrHidden | kAttrSystem | kAttrArchive;

std::string& TempProblem() {
  static std::string problem;
  return problem;
}

uint32_t LastError() { return posix::ErrnoToWin32(errno); }

// The failure of an operation on path, from errno.
FileError LastErrorOn(const std::string& path) { return FileError(LastError(), path); }

uint32_t StoredBits(const std::string& native) {
  unsigned char value = 0;
  if (getxattr(native.c_str(), kDosAttributeName, &value, 1) == 1) return value & kStoredBits;
  return 0;
}

uint32_t AttributesOf(const std::string& native, const struct stat& st) {
  uint32_t attributes = StoredBits(native);
  if (S_ISDIR(st.st_mode)) attributes |= kAttrDirectory;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attributes |= kAttrReadOnly;
  return attributes ? attributes : kAttrNormal;
}

// The length of the character at the start of s (a lead byte and its trail
// byte are one character).
size_t CharLength(const char* s) {
  return text::IsLeadByte(static_cast<unsigned char>(s[0])) && s[1] != '\0' ? 2 : 1;
}

// Wildcard match without regard to case, one character at a time: "*" any
// run, "?" one character (one or two bytes). A trail byte is never taken for
// a letter, so "ア" (0x83 0x41) does not match "ヂ" (0x83 0x61).
bool Matches(const char* pattern, const char* name) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    const size_t nameLength = CharLength(name);
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
      continue;
    }
    const size_t patternLength = *pattern ? CharLength(pattern) : 0;
    if (*pattern == '?' ||
        (*pattern && text::EqualsNoCase(std::string_view(pattern, patternLength), std::string_view(name, nameLength)))) {
      pattern += *pattern == '?' ? 1 : patternLength;
      name += nameLength;
    } else if (star) {
      pattern = star + 1;
      resume += CharLength(resume);
      name = resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

// Flushes a folder, so that the names made, replaced or removed in it are on
// stable storage.
uint32_t SyncFolder(const std::string& nativeFolder) {
  const int fd = ::open(nativeFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  const int rc = fsync(fd);
  const uint32_t error = rc == 0 ? kErrorSuccess : LastError();
  ::close(fd);
  if (error == kErrorSuccess) FolderFlushed(nativeFolder);
  return error;
}

// Flushes the folder that holds the file, so that a rename in it is on
// stable storage.
uint32_t SyncFolderOf(const std::string& native) {
  const size_t slash = native.rfind('/');
  return SyncFolder(slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash)));
}

}  // namespace

std::vector<FindEntry> FindFiles(const std::string& pattern) {
  std::vector<FindEntry> found;
  const size_t slash = text::FindLastBackslash(pattern);
  const std::string folder = slash == std::string::npos ? "" : pattern.substr(0, slash);
  std::string namePattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  if (namePattern == "*.*") namePattern = "*";
  const std::string nativeFolder = folder.empty() && slash != std::string::npos
                                       ? std::string("/")
                                       : (folder.empty() ? std::string(".") : posix::ToNativePath(folder));
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(nativeFolder.c_str()), closedir);
  if (!dir) return found;
  while (dirent* e = readdir(dir.get())) {
    const std::string nativeName = e->d_name;
    if (nativeName == "." || nativeName == "..") continue;
    const std::string name = posix::FromNativeName(nativeName);
    if (!Matches(namePattern.c_str(), name.c_str())) continue;
    const std::string nativePath = nativeFolder + (nativeFolder.back() == '/' ? "" : "/") + nativeName;
    // A link is listed with what it points to, marked as a reparse point as
    // Windows marks its links, so that clean-ups can leave it alone.
    struct stat st;
    if (lstat(nativePath.c_str(), &st) != 0) continue;
    const bool link = S_ISLNK(st.st_mode);
    if (link && stat(nativePath.c_str(), &st) != 0) continue;
    const uint32_t attributes = AttributesOf(nativePath, st) | (link ? kAttrReparsePoint : 0);
    found.push_back({name, attributes, static_cast<uint64_t>(st.st_size), posix::ToFileTime(st.st_mtim)});
  }
  return found;
}

Status CanListFolder(const std::string& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(posix::ToNativePath(folder).c_str()), closedir);
  if (!dir) return LastErrorOn(folder);
  return {};
}

Status DeleteFile(const std::string& path) {
  ChangePoint(path);
  if (const uint32_t error = InjectedFault(FileOp::kDelete, path)) return FileError(error, path);
  const std::string native = posix::ToNativePath(path);
  // Every open of the file class holds a lock, and Windows refuses to delete
  // a file that is open: a lock we cannot take means someone has it open.
  // The probe's own open answers what the file is, without a look first.
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct stat st;
  if (fd < 0 ? lstat(native.c_str(), &st) != 0 : fstat(fd, &st) != 0) {
    const FileError error = LastErrorOn(path);
    if (fd >= 0) ::close(fd);
    return error;
  }
  uint32_t refusal = kErrorSuccess;
  if (S_ISDIR(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    refusal = kErrorAccessDenied;  // a folder, or read-only
  } else if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    refusal = kErrorSharingViolation;
  }
  // Closed before the unlink: the last close of an unlinked file waits for
  // the file system to free it.
  if (fd >= 0) ::close(fd);
  if (refusal != kErrorSuccess) return FileError(refusal, path);
  if (unlink(native.c_str()) != 0) return LastErrorOn(path);
  posix::NoteNameRemoved(native);
  return {};
}

Status CreateDirectory(const std::string& path) {
  ChangePoint(path);
  if (const uint32_t error = InjectedFault(FileOp::kCreateDirectory, path)) return FileError(error, path);
  const std::string native = posix::ToNativePath(path);
  if (mkdir(native.c_str(), 0755) == 0) {
    posix::NoteNameAdded(native);
    return {};
  }
  if (errno == ENOENT) return FileError(kErrorPathNotFound, path);
  return LastErrorOn(path);
}

Status RemoveDirectory(const std::string& path) {
  const std::string native = posix::ToNativePath(path);
  if (rmdir(native.c_str()) != 0) return LastErrorOn(path);
  posix::NoteNameRemoved(native);
  return {};
}

Status ReplaceFile(const std::string& replacement, const std::string& target, FolderFlush flush) {
  ChangePoint(target);
  if (const uint32_t error = InjectedFault(FileOp::kReplace, target)) return FileError(error, target);
  const std::string from = posix::ToNativePath(replacement);
  const std::string to = posix::ToNativePath(target);
  struct stat old;
  if (stat(to.c_str(), &old) == 0) {
    if (S_ISDIR(old.st_mode)) return FileError(kErrorAccessDenied, target);
    // The replacement takes the old file's owner and group where this
    // process may give them (an unprivileged one keeps its own), then its
    // permissions and DOS attributes. What a new file cannot take over: the
    // old inode (hard links to it keep the old content), access control lists
    // and other extended attributes, and the birth time.
    if (chown(from.c_str(), old.st_uid, old.st_gid) != 0 && errno != EPERM) return LastErrorOn(target);
    if (chmod(from.c_str(), old.st_mode & 07777) != 0) return LastErrorOn(target);
    unsigned char stored = 0;
    if (getxattr(to.c_str(), kDosAttributeName, &stored, 1) == 1)
      setxattr(from.c_str(), kDosAttributeName, &stored, 1, 0);  // kept where the file system can
  }
  if (rename(from.c_str(), to.c_str()) != 0) return LastErrorOn(target);
  return AnswerOn(flush == FolderFlush::kNow ? SyncFolderOf(to) : kErrorSuccess, target);
}

Status CreateHardLink(const std::string& existing, const std::string& link) {
  ChangePoint(link);
  if (const uint32_t error = InjectedFault(FileOp::kLink, link)) return FileError(error, link);
  const std::string from = posix::ToNativePath(existing);
  const std::string to = posix::ToNativePath(link);
  // link() names the file itself, never what a symbolic link points at.
  if (::link(from.c_str(), to.c_str()) != 0) return LastErrorOn(link);
  posix::NoteNameAdded(to);
  return {};
}

Status FlushFolder(const std::string& folder) {
  ChangePoint(folder);
  if (const uint32_t error = InjectedFault(FileOp::kFlush, folder)) return FileError(error, folder);
  std::string native = posix::ToNativePath(folder);
  if (native.size() > 1 && native.back() == '/') native.pop_back();
  return AnswerOn(SyncFolder(native), folder);
}

std::optional<uint32_t> GetFileAttributes(const std::string& path) {
  const std::string native = posix::ToNativePath(path);
  struct stat st;
  if (stat(native.c_str(), &st) != 0) return std::nullopt;
  return AttributesOf(native, st);
}

Status SetFileAttributes(const std::string& path, uint32_t attributes) {
  ChangePoint(path);
  if (const uint32_t error = InjectedFault(FileOp::kSetAttributes, path)) return FileError(error, path);
  const std::string native = posix::ToNativePath(path);
  struct stat st;
  if (stat(native.c_str(), &st) != 0) return LastErrorOn(path);
  mode_t mode = st.st_mode & 07777;
  if (attributes & kAttrReadOnly)
    mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
  else
    mode |= S_IWUSR;
  if (chmod(native.c_str(), mode) != 0) return LastErrorOn(path);
  const unsigned char stored = static_cast<unsigned char>(attributes & kStoredBits);
  setxattr(native.c_str(), kDosAttributeName, &stored, 1, 0);  // kept where the file system can
  return {};
}

Expected<FileTimes> GetFileTimes(const std::string& path) {
  const std::string native = posix::ToNativePath(path);
  struct statx sx;
  if (statx(AT_FDCWD, native.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return LastErrorOn(path);
  return posix::ToFileTimes(sx);
}

Status SetFileTimes(const std::string& path, const FileTimes& times) {
  ChangePoint(path);
  if (const uint32_t error = InjectedFault(FileOp::kSetTimes, path)) return FileError(error, path);
  const std::string native = posix::ToNativePath(path);
  const timespec both[2] = {posix::ToTimespec(times.lastAccess), posix::ToTimespec(times.lastWrite)};
  if (utimensat(AT_FDCWD, native.c_str(), both, 0) != 0) return LastErrorOn(path);
  return {};
}

namespace {

std::string TempPath(bool makeOurOwn) {
  std::string folder = CurrentProcessSlots().tempFolder;
  const bool own = folder.empty();
  if (own) {
    const char* env = std::getenv("TMPDIR");
    std::string native = env && *env ? env : "/tmp";
    if (native.back() != '/') native += '/';
    native += "paperhelper-" + std::to_string(geteuid()) + "/";
    folder = posix::FromNativePath(native);
  }
  // A folder set for testing is checked as found; our own is made when missing.
  const FolderProblem problem = PreparePrivateFolder(folder, own && makeOurOwn);
  TempProblem() = FolderProblemText(problem, folder);
  return problem == FolderProblem::kNone ? folder : std::string();
}

}  // namespace

std::string GetTempPath() { return TempPath(true); }

std::string GetTempPathIfPresent() { return TempPath(false); }

std::string TempPathProblem() { return TempProblem(); }

FolderProblem PreparePrivateFolder(const std::string& folder, bool create) {
  std::string native = posix::ToNativePath(folder);
  // "link/" would name what the link points to.
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  struct stat st;
  if (lstat(native.c_str(), &st) != 0) {
    // Made only when missing: the folder is there on every call but the first.
    if (!create) return FolderProblem::kUnavailable;
    if (mkdir(native.c_str(), 0700) == 0) {
      posix::NoteNameAdded(native);
    } else if (errno != EEXIST) {
      return FolderProblem::kUnavailable;
    }
    if (lstat(native.c_str(), &st) != 0) return FolderProblem::kUnavailable;
  }
  if (S_ISLNK(st.st_mode)) return FolderProblem::kLink;
  if (!S_ISDIR(st.st_mode)) return FolderProblem::kNotFolder;
  if (st.st_uid != geteuid()) return FolderProblem::kOtherOwner;
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return FolderProblem::kWritableByOthers;
  return FolderProblem::kNone;
}

std::string DisplayPath(const std::string& path) {
  std::string shown = path;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (text::IsLeadByte(static_cast<unsigned char>(shown[i]))) {
      ++i;
    } else if (shown[i] == '\\') {
      shown[i] = '/';
    }
  }
  return shown;
}

Expected<std::string> GetTempFileName(const std::string& folder, const std::string& prefix, unsigned unique) {
  if (unique != 0) return TempFileNameFor(TempNameBase(folder), prefix, unique);
  std::string made;
  const SystemError error = CreateFreeTempName(
      folder, prefix,
      [](const std::string& candidate) -> SystemError {
        const std::string native = posix::ToNativePath(candidate);
        const int fd = ::open(native.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) {
          if (errno == EEXIST) return kErrorFileExists;
          return errno == ENOENT || errno == ENOTDIR ? kErrorDirectory : LastError();
        }
        ::close(fd);
        posix::NoteNameAdded(native);
        return kErrorSuccess;
      },
      made);
  if (error != kErrorSuccess) return FileError(error, TempNameBase(folder));
  return made;
}

namespace backend {

void ForgetProcessState() {
  TempProblem().clear();
  posix::ForgetKnownFolders();
}

}  // namespace backend
}  // namespace platform
