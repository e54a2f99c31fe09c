#include "platform/posix/native_path.h"

#include <dirent.h>
#include <iconv.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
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

bool EqualsFoldedAscii(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Finds an entry of dir whose name equals name without regard to ASCII case.
std::string MatchInFolder(const std::string& dir, const std::string& name) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.empty() ? "/" : dir.c_str()), closedir);
  if (!d) return name;
  while (dirent* e = readdir(d.get())) {
    if (EqualsFoldedAscii(e->d_name, name)) return e->d_name;
  }
  return name;
}

std::string ResolveCase(const std::string& native) {
  if (native.empty() || Exists(native)) return native;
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
        const std::string folder = resolved.empty() ? (native[0] == '/' ? "/" : ".") : resolved;
        const std::string match = MatchInFolder(folder, part);
        candidate = (native[0] != '/' && resolved.empty()) ? match : resolved + "/" + match;
      }
      resolved = candidate;
    }
    start = end + 1;
  }
  if (native.back() == '/') resolved += '/';
  return resolved;
}

}  // namespace

std::string ToNativePath(const std::string& path) {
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
  return ResolveCase(SjisToUtf8(slashed));
}

std::string FromNativeName(const std::string& name) {
  std::string out;
  return Convert("CP932", "UTF-8", name, out) ? out : name;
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
