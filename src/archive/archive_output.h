#pragma once
// The archive reader's output: one entry at a time written to a sink through
// one large buffer.
// Every failure (begin, short write, end) is answered with false. The bytes
// are made in place: Reserve hands out room in the buffer, preceded by the
// last kHistory bytes made (the decoder's dictionary), and Commit takes them,
// so output is written in large blocks straight from where it was made.
#include <cstddef>
#include <cstdint>

#include "archive/archive_sink.h"
#include "archive/zeroed_buffer.h"

namespace archive {

class ArchiveOutput {
 public:
  static constexpr size_t kBufferSize = 0x163E00;
  static constexpr size_t kHistory = 8192;

  bool Allocate();
  void Release();

  // Begins an entry in sink, which must outlive the writing (until Close or
  // Abort); false when the sink cannot make its output.
  bool Begin(ArchiveSink& sink);
  // Room for count (at most kHistory) bytes, the kHistory bytes before it
  // holding the last ones made; writes the buffered bytes first when they
  // leave no room (a failed write shows in Commit and Flush).
  uint8_t* Reserve(size_t count);
  // Takes count bytes made at the room Reserve gave; false once a write
  // of this entry has failed.
  bool Commit(size_t count);
  bool Flush();
  // Ends the entry; false when the sink reports a failure.
  bool Close();
  // Lets the sink go without reporting anything, for failure paths.
  void Abort();

 private:
  bool WriteAll(const uint8_t* data, size_t count);

  ArchiveSink* sink_ = nullptr;  // set from Begin to Close or Abort
  ZeroedBuffer buffer_;
  uint8_t* Buffered() { return buffer_.data() + kHistory; }

  size_t buffered_ = 0;  // bytes after the history, not yet written
  bool writeFailed_ = false;
};

}  // namespace archive
