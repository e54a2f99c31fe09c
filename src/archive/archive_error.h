#pragma once
// The archive reader's result codes, with the system's numbers: 0 is
// success, 0x1... concerns the output file, 0x2... the archive. A code
// becomes a plain number only where it is shown (ArchiveErrorNumber).
#include <cstdint>

namespace archive {

enum class [[nodiscard]] ArchiveError : uint32_t {
  kOk = 0,
  kOutputCannotCreate = 0x10000001,
  kOutputCannotAccess = 0x10000002,
  kOutputCannotStamp = 0x10000008,
  kOutputWriteFailed = 0x1000000B,
  kOutputDiskFull = 0x1000000C,
  kOutputChecksumMismatch = 0x1000000E,
  kOutputOutOfMemory = 0x1000000F,
  kArchiveOpenFailed = 0x20000001,
  // The archive file cannot be opened for reading.
  kArchiveCannotAccess = 0x20000002,
  // A header that cannot hold its own fields, or an extended-header chain
  // whose sizes are 1 or run past the entry's compressed size.
  kArchiveHeaderBroken = 0x20000003,
  kArchiveHeaderChecksum = 0x20000004,
  kArchiveUnknownMethod = 0x20000005,
  // The archive ends inside a header, an extended header or stored data.
  kArchiveShortRead = 0x20000006,
  // Reading the archive file failed.
  kArchiveReadFailed = 0x20000007,
  kArchiveNoTimeStamp = 0x20000009,
  kArchiveBadTable = 0x2000000A,
  kArchiveChecksumMismatch = 0x2000000D,
  // No buffers (not allocated, or an extraction already running), or an
  // entry that would take the archive past its expansion budget or its
  // entry count: refused before anything is written.
  kArchiveOutOfMemory = 0x2000000F,
};

constexpr uint32_t ArchiveErrorNumber(ArchiveError error) { return static_cast<uint32_t>(error); }

}  // namespace archive
