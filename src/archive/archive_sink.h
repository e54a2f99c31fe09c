#pragma once
// Where the archive reader puts what it expands: each entry is begun, written
// in order and ended, and an entry that expanded whole is then stamped with
// the archive's time. The reader keeps the last entry only, so a sink makes
// its output anew for every entry. Failures are answered with false; the
// reader turns them into its result codes.
#include <cstddef>
#include <cstdint>

namespace archive {

class ArchiveSink {
 public:
  virtual ~ArchiveSink() = default;

  // A new entry: the output is made anew, empty. False when it cannot be
  // made (kOutputCannotCreate).
  virtual bool BeginEntry() = 0;
  // The entry's next bytes; false when they could not all be written.
  virtual bool Write(const uint8_t* data, size_t count) = 0;
  // The entry's last bytes are written, or it failed: the output is let go.
  // False when that reports a failure.
  virtual bool EndEntry() = 0;
  // The entry expanded whole and was ended: the output takes the archive's
  // time. False when it cannot (kOutputCannotStamp).
  virtual bool StampEntry() = 0;
  // The extraction stops: an output still held is let go, reporting nothing.
  virtual void Abort() = 0;
};

}  // namespace archive
