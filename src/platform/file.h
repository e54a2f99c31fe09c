#pragma once
// The file class: one open file with the system's open and share modes.
// Every failure throws FileError with the OS error code (a Win32 code in both
// backends). Paths are Shift-JIS with backslash separators.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/file_time.h"

namespace platform {

class FileError : public std::runtime_error {
 public:
  FileError(uint32_t code, const std::string& path);
  uint32_t Code() const { return code_; }
  const std::string& Path() const { return path_; }

 private:
  uint32_t code_;
  std::string path_;
};

enum class OpenMode {
  kRead,          // existing file, read only
  kReadWrite,     // existing file, read and write, not truncated
  kOpenOrCreate,  // read and write, created when missing, never truncated
  kCreate,        // read and write, created or truncated to 0
  kCreateNew,     // read and write, created; fails when the name exists
  // A work file in a private folder: like kOpenOrCreate, but never opened
  // through a link, and an existing entry must be a regular file of the
  // user's own (Linux: O_NOFOLLOW and an owner check; Windows: no reparse
  // point, no folder). Anything else is refused with access denied.
  kWorkFile,
};

enum class ShareMode {
  kExclusive,  // no other opener while open (Win32 share mode 0)
  kDenyWrite,  // others may read
  kDenyNone,   // others may read and write
};

class File {
 public:
  File() = default;
  ~File();  // closes quietly
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  void Open(const std::string& path, OpenMode mode, ShareMode share = ShareMode::kExclusive);
  // Makes a new file in folder under a name that no entry there has, named
  // as GetTempFileName names them (folder, the first three bytes of prefix, a
  // hexadecimal number, ".TMP"), and keeps it open, exclusively, for reading
  // and writing: the work file is written and read through this one handle.
  // Answers its path; throws FileError when no name can be had.
  std::string CreateTemp(const std::string& folder, const std::string& prefix);
  bool IsOpen() const { return handle_ != kNoHandle; }
  const std::string& Path() const { return path_; }

  // Reads up to count bytes; fewer only at the end of the file.
  size_t Read(void* buffer, size_t count);
  // Writes all bytes or throws.
  void Write(const void* buffer, size_t count);
  // Moves to an absolute position and returns it.
  uint64_t Seek(uint64_t position);
  uint64_t SeekToEnd();
  uint64_t Position();
  uint64_t Length();
  // Cuts or extends the file (new bytes are zero); the position is unchanged.
  void SetLength(uint64_t length);
  // The open file's times, and new ones for it (a creation time that the
  // file system cannot keep is ignored).
  FileTimes Times();
  void SetTimes(const FileTimes& times);
  // Brings what was written to stable storage (fsync, FlushFileBuffers).
  void Flush();
  // Closes; a failure throws but the file is closed all the same.
  void Close();
  // Closes without ever throwing (for clean-up paths).
  void Abort();
  // Closes, then deletes the file by the path it was opened with: for a work
  // file of this process's own, which nobody else holds. Best effort, as
  // Abort; false when the file is still there.
  bool CloseAndDelete();

 private:
  static constexpr intptr_t kNoHandle = -1;
  intptr_t handle_ = kNoHandle;
  std::string path_;
};

}  // namespace platform
