#pragma once
// The file class: one open file with the system's open and share modes.
// Every operation that can fail answers an Expected or a Status
// (platform/expected.h) carrying the OS error code (a Win32 code in both
// backends) and the file's path; nothing throws. Paths are Shift-JIS with
// backslash separators.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/expected.h"
#include "platform/file_time.h"

namespace platform {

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

  // A file this object held before is closed first.
  Status Open(const std::string& path, OpenMode mode, ShareMode share = ShareMode::kExclusive);
  // Makes a new file in folder under a name that no entry there has, named
  // as GetTempFileName names them (folder, the first three bytes of prefix, a
  // hexadecimal number, ".TMP"), and keeps it open, exclusively, for reading
  // and writing: the work file is written and read through this one handle.
  // Answers its path; the failure names the folder when no name can be had.
  Expected<std::string> CreateTemp(const std::string& folder, const std::string& prefix);
  bool IsOpen() const { return handle_ != kNoHandle; }
  const std::string& Path() const { return path_; }

  // Reads up to count bytes and answers how many; fewer only at the end of
  // the file.
  Expected<size_t> Read(void* buffer, size_t count);
  // Writes all bytes, or fails.
  Status Write(const void* buffer, size_t count);
  // Moves to an absolute position and answers it.
  Expected<uint64_t> Seek(uint64_t position);
  Expected<uint64_t> SeekToEnd();
  Expected<uint64_t> Position();
  Expected<uint64_t> Length();
  // Cuts or extends the file (new bytes are zero); the position is unchanged.
  Status SetLength(uint64_t length);
  // The open file's times, and new ones for it (a creation time that the
  // file system cannot keep is ignored).
  Expected<FileTimes> Times();
  Status SetTimes(const FileTimes& times);
  // Brings what was written to stable storage (fsync, FlushFileBuffers).
  Status Flush();
  // Closes; the file is closed even when the answer is a failure.
  Status Close();
  // Closes and reports nothing (for clean-up paths and files only read).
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
