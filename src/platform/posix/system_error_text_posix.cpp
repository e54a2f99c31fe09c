#include <cerrno>
#include <cstring>

#include "platform/system_error_text.h"

namespace platform {
namespace {

// The errno that the backend turned into the code (the inverse of
// ErrnoToWin32, taking the commonest errno where several share a code); 0
// for a code that has none.
int ErrnoOf(SystemError error) {
  switch (error) {
    case kErrorFileNotFound:
    case kErrorPathNotFound:
      return ENOENT;
    case kErrorTooManyOpenFiles:
      return EMFILE;
    case kErrorAccessDenied:
      return EACCES;
    case kErrorInvalidHandle:
      return EBADF;
    case kErrorNotEnoughMemory:
      return ENOMEM;
    case kErrorWriteFault:
    case kErrorReadFault:
      return EIO;
    case kErrorFileExists:
    case kErrorAlreadyExists:
      return EEXIST;
    case kErrorInvalidParameter:
    case kErrorInvalidName:
      return EINVAL;
    case kErrorDiskFull:
      return ENOSPC;
    case kErrorDirNotEmpty:
      return ENOTEMPTY;
    case kErrorFilenameTooLong:
      return ENAMETOOLONG;
    case kErrorDirectory:
      return ENOTDIR;
    default:
      return 0;
  }
}

}  // namespace

std::string SystemErrorText(SystemError error) {
  if (error == kErrorSharingViolation || error == kErrorLockViolation) return "another program has it open";
  if (const int number = ErrnoOf(error)) return std::strerror(number);
  return "unexpected error " + std::to_string(error);
}

}  // namespace platform
