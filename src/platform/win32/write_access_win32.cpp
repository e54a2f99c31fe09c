// Write access on Windows: asked by opening a handle with the rights a write
// needs (which changes nothing), and refused on a copy with the read-only
// attribute (files) or an access entry that denies this user (folders).
#include "platform/win32/windows_api.h"

#include <aclapi.h>

#include <vector>

#include "platform/filesystem.h"
#include "platform/write_access.h"

namespace platform {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// What a run does in a folder: adds files and folders, deletes and renames.
constexpr DWORD kFolderChanges = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD;

bool IsFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// This process's user, as a security identifier in buffer.
PSID CurrentUser(std::vector<BYTE>& buffer) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  DWORD size = 0;
  (void)::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  buffer.resize(size);
  const BOOL got = size != 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
  ::CloseHandle(token);
  return got ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid : nullptr;
}

SystemError DenyFolderChanges(const std::string& path) {
  std::vector<BYTE> user;
  PSID sid = CurrentUser(user);
  if (!sid) return ::GetLastError();
  PACL old = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD error = ::GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &old,
                                        nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return error;
  EXPLICIT_ACCESS_A deny = {};
  deny.grfAccessPermissions = kFolderChanges;
  deny.grfAccessMode = DENY_ACCESS;
  deny.grfInheritance = NO_INHERITANCE;
  deny.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  deny.Trustee.TrusteeType = TRUSTEE_IS_USER;
  deny.Trustee.ptstrName = static_cast<LPSTR>(sid);
  PACL denying = nullptr;
  error = ::SetEntriesInAclA(1, &deny, old, &denying);
  if (error == ERROR_SUCCESS) {
    error = ::SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, denying, nullptr);
    ::LocalFree(denying);
  }
  ::LocalFree(descriptor);
  return error;
}

// The folder's own entries dropped: it has what it inherits, as when it was
// made.
SystemError InheritOnly(const std::string& path) {
  alignas(DWORD) BYTE buffer[sizeof(ACL) + 16];
  PACL empty = reinterpret_cast<PACL>(buffer);
  if (!::InitializeAcl(empty, sizeof buffer, ACL_REVISION)) return ::GetLastError();
  return ::SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                 empty, nullptr);
}

}  // namespace

bool MayWrite(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (!folder && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return false;
  // The rights alone are asked for, shared with every other opener: a file
  // that another program holds still answers what this user may do.
  HANDLE handle = ::CreateFileA(path.c_str(), folder ? kFolderChanges : FILE_WRITE_DATA, kShareAll, nullptr,
                                OPEN_EXISTING, folder ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return ::GetLastError() != ERROR_ACCESS_DENIED;
  ::CloseHandle(handle);
  return true;
}

Status RefuseWrites(const std::string& path) {
  if (IsFolder(path)) return AnswerOn(DenyFolderChanges(path), path);
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FileError(::GetLastError(), path);
  if (!::SetFileAttributesA(path.c_str(), attributes | FILE_ATTRIBUTE_READONLY))
    return FileError(::GetLastError(), path);
  return {};
}

Status AllowWrites(const std::string& path) {
  if (IsFolder(path)) return AnswerOn(InheritOnly(path), path);
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FileError(::GetLastError(), path);
  if (!::SetFileAttributesA(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)))
    return FileError(::GetLastError(), path);
  return {};
}

}  // namespace platform
