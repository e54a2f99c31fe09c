#include "platform/posix/native_path.h"

#include <dirent.h>
#include <iconv.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/win_constants.h"
#include "text/sjis.h"

namespace platform::posix {
namespace {

// Converts with iconv; false when any byte cannot be taken. Code page 932
// and UTF-8 agree on ASCII, so most names never open a converter.
bool Convert(const char* to, const char* from, const std::string& in, std::string& out) {
  if (text::IsAscii(in)) {
    out = in;
    return true;
  }
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string result(in.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = result.data();
  size_t dstLeft = result.size();
  const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return false;
  result.resize(result.size() - dstLeft);
  out = std::move(result);
  return true;
}

std::string SjisToUtf8(const std::string& s) {
  std::string out;
  return Convert("UTF-8", "CP932", s, out) ? out : s;
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(std::string name) {
  for (char& c : name) c = FoldAscii(c);
  return name;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// A folder's names by their folded spelling, read once and kept while the
// folder is seen unchanged, or changed only by this process (which notes its
// own creations and deletions). Without it every new file costs a read of
// the whole folder, and filling a folder costs the square of its size.
struct FolderNames {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  off_t size = 0;
  nlink_t links = 0;
  std::unordered_map<std::string, std::string> byFolded;
};

constexpr size_t kFoldersKept = 16;

std::unordered_map<std::string, FolderNames>& KnownFolders() {
  static std::unordered_map<std::string, FolderNames> folders;
  return folders;
}

bool Unchanged(const FolderNames& names, const struct stat& st) {
  return names.device == st.st_dev && names.inode == st.st_ino && names.modified.tv_sec == st.st_mtim.tv_sec &&
         names.modified.tv_nsec == st.st_mtim.tv_nsec && names.size == st.st_size && names.links == st.st_nlink;
}

void Stamp(FolderNames& names, const struct stat& st) {
  names.device = st.st_dev;
  names.inode = st.st_ino;
  names.modified = st.st_mtim;
  names.size = st.st_size;
  names.links = st.st_nlink;
}

// The folder's kept names, read again when the folder has changed since
// (st is the folder's stat).
FolderNames* CurrentNames(const std::string& folder, const struct stat& st) {
  auto& known = KnownFolders();
  auto at = known.find(folder);
  if (at != known.end() && Unchanged(at->second, st)) return &at->second;
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(folder.c_str()), closedir);
  if (!d) return nullptr;
  if (at == known.end()) {
    if (known.size() >= kFoldersKept) known.clear();
    at = known.emplace(folder, FolderNames{}).first;
  }
  FolderNames& names = at->second;
  names.byFolded.clear();
  while (dirent* e = readdir(d.get())) names.byFolded.try_emplace(Folded(e->d_name), e->d_name);
  Stamp(names, st);
  return &names;
}

// The entry of folder (whose stat is st) that name names: its own spelling
// when it is there, else one that differs only in ASCII case. Nothing when
// the folder holds neither.
std::optional<std::string> FindInFolder(const std::string& folder, const struct stat& st, const std::string& name) {
  const FolderNames* names = CurrentNames(folder, st);
  if (!names) return Exists(folder + "/" + name) ? std::optional<std::string>(name) : std::nullopt;
  const auto found = names->byFolded.find(Folded(name));
  if (found == names->byFolded.end()) return std::nullopt;
  // A case-sensitive folder may hold both spellings: the exact one wins.
  if (found->second != name && Exists(folder + "/" + name)) return name;
  return found->second;
}

// Finds an entry of dir whose name equals name without regard to ASCII case.
std::string MatchInFolder(const std::string& dir, const std::string& name) {
  const std::string folder = dir.empty() ? "/" : dir;
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return name;
  return FindInFolder(folder, st, name).value_or(name);
}

// The folder and name of a native path; false for a path without a folder.
bool SplitNative(const std::string& path, std::string& folder, std::string& name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  folder = slash == 0 ? "/" : path.substr(0, slash);
  name = path.substr(slash + 1);
  return !name.empty();
}

std::string ResolveCase(const std::string& native, bool& listed) {
  listed = true;
  if (native.empty()) return native;
  // Most paths name an entry of a folder that exists as spelled: one look at
  // the folder answers from its kept names, whether the entry is there or not.
  std::string folder, name;
  if (SplitNative(native, folder, name) && name != "." && name != "..") {
    struct stat st;
    if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      const std::optional<std::string> found = FindInFolder(folder, st, name);
      listed = found.has_value();
      if (!found || *found == name) return native;
      return native.substr(0, native.size() - name.size()) + *found;
    }
  }
  if (Exists(native)) return native;
  std::string resolved;
  size_t start = 0;
  if (native[0] == '/') {
    start = 1;
  }
  while (start <= native.size()) {
    size_t end = native.find('/', start);
    if (end == std::string::npos) end = native.size();
    const std::string part = native.substr(start, end - start);
    if (!part.empty()) {
      std::string candidate = resolved + "/" + part;
      if (native[0] != '/' && resolved.empty()) candidate = part;
      if (!Exists(candidate) && part != "." && part != "..") {
        const std::string parent = resolved.empty() ? (native[0] == '/' ? "/" : ".") : resolved;
        const std::string match = MatchInFolder(parent, part);
        candidate = (native[0] != '/' && resolved.empty()) ? match : resolved + "/" + match;
      }
      resolved = candidate;
    }
    start = end + 1;
  }
  if (native.back() == '/') resolved += '/';
  return resolved;
}

// The kept names of a folder that this process has just changed, stamped
// with the folder as it is now; nothing when they are not kept (or the
// folder is gone, when they are dropped).
FolderNames* RestampedNames(const std::string& folder) {
  auto& known = KnownFolders();
  const auto at = known.find(folder);
  if (at == known.end()) return nullptr;
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) {
    known.erase(at);
    return nullptr;
  }
  Stamp(at->second, st);
  return &at->second;
}

}  // namespace

// A creation is noted right after the look-up that found the name missing,
// so the kept names were current just before it.
void NoteNameAdded(const std::string& nativePath) {
  std::string folder, name;
  if (!SplitNative(nativePath, folder, name)) return;
  if (FolderNames* names = RestampedNames(folder)) names->byFolded.try_emplace(Folded(name), name);
}

// The removal followed the look-up of its path, which made the folder's kept
// names current, so they stay current without the removed name.
void NoteNameRemoved(const std::string& nativePath) {
  auto& known = KnownFolders();
  known.erase(nativePath);  // a removed folder's own names
  std::string folder, name;
  if (!SplitNative(nativePath, folder, name)) return;
  FolderNames* names = RestampedNames(folder);
  if (!names) return;
  const auto entry = names->byFolded.find(Folded(name));
  if (entry != names->byFolded.end() && entry->second == name) names->byFolded.erase(entry);
}

void ForgetKnownFolders() { KnownFolders().clear(); }

std::string ToNativePath(const std::string& path, bool& listed) {
  std::string slashed;
  slashed.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (text::IsLeadByte(c) && i + 1 < path.size()) {
      slashed += path[i];
      slashed += path[++i];
    } else {
      slashed += c == '\\' ? '/' : path[i];
    }
  }
  return ResolveCase(SjisToUtf8(slashed), listed);
}

std::string ToNativePath(const std::string& path) {
  bool listed = false;
  return ToNativePath(path, listed);
}

std::string FromNativeName(const std::string& name) {
  std::string out;
  if (!Convert("CP932", "UTF-8", name, out)) return name;
  // "¥" becomes 0x5C in code page 932: a name must not turn into a path.
  if (text::ContainsPathCharacter(out) && !text::ContainsPathCharacter(name)) return name;
  return out;
}

std::string FromNativePath(const std::string& path) {
  std::string sjis = FromNativeName(path);
  for (char& c : sjis)
    if (c == '/') c = '\\';
  return sjis;
}

uint32_t ErrnoToWin32(int error) {
  switch (error) {
    case 0: return kErrorSuccess;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kErrorAccessDenied;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case ENOMEM: return kErrorNotEnoughMemory;
    case EEXIST: return kErrorAlreadyExists;
    case ENOTEMPTY: return kErrorDirNotEmpty;
    case ENOSPC:
    case EDQUOT: return kErrorDiskFull;
    case ENAMETOOLONG: return kErrorFilenameTooLong;
    case EWOULDBLOCK: return kErrorSharingViolation;
    case EINVAL: return kErrorInvalidParameter;
    case EBADF: return kErrorInvalidHandle;
    case EIO: return kErrorWriteFault;
    default: return kErrorAccessDenied;
  }
}

}  // namespace platform::posix
