#pragma once
// How a file looks on disk from outside: its last-write and creation times.
// A file written by us shows, as long as nobody changes it, the stamp taken
// right after it was written: a write by another program moves its last-write
// time, and a file put in its place has a creation time of its own (the
// inode's change time where the file system keeps no birth time).
#include <optional>
#include <string>

#include "platform/file_time.h"

namespace paperfiles {

struct FileStamp {
  platform::FileTime lastWrite = 0;
  platform::FileTime creation = 0;
  bool operator==(const FileStamp&) const = default;
};

// The file's stamp; nullopt when its times cannot be read.
std::optional<FileStamp> ReadFileStamp(const std::string& path);

}  // namespace paperfiles
