#pragma once
// The size and SHA-256 of whole files. HashFile reads one on the calling
// thread, through the file class. FileHasher reads them on a thread of its
// own, one after the other, while the caller goes on: a run queues each file
// it is done with and takes the digests at its end, so that hashing costs
// the run little more than a second core's time.
//
// A job reads the file by name with every kind of sharing and takes no lock,
// so on Linux it never stands in another opener's way. On Windows an open
// that wants the file to itself (the file class's kExclusive) fails while a
// job reads it: there, a caller waits for the file's job (WaitFor) before it
// holds the file again (kJobsKeepFilesFromBeingHeld).
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/expected.h"
#include "platform/sha256.h"

namespace platform {

struct FileDigest {
  uint64_t size = 0;
  Sha256Digest sha{};
  bool operator==(const FileDigest&) const = default;
};

class File;

// Reads the file whole (shared for reading) and answers its digest.
Expected<FileDigest> HashFile(const std::string& path);
// The same for a file open for reading, from its start (its position moves).
Expected<FileDigest> HashOpenFile(File& file);
// The digest of bytes in memory.
FileDigest DigestOf(const void* data, size_t size);

#ifdef _WIN32
inline constexpr bool kJobsKeepFilesFromBeingHeld = true;
#else
inline constexpr bool kJobsKeepFilesFromBeingHeld = false;
#endif

class FileHasher {
 public:
  FileHasher() = default;
  // Waits for the job at hand; the others are dropped.
  ~FileHasher();
  FileHasher(const FileHasher&) = delete;
  FileHasher& operator=(const FileHasher&) = delete;

  // Queues the file; the thread is started with the first job. Throws
  // std::bad_alloc (nothing is queued then).
  void Queue(const std::string& path);
  // Waits until no job for the path (in any case) is queued or running.
  void WaitFor(const std::string& path);
  // The digest of the path's latest job, once it is done (this waits), and
  // forgets the job; nullopt when none was queued.
  std::optional<Expected<FileDigest>> Take(const std::string& path);

 private:
  struct Job {
    std::string path;    // the system's form, for the answer
    std::string native;  // as the backend opens it
    bool done = false;
    SystemError error = kErrorSuccess;
    FileDigest digest;
  };

  void Work();
  // The latest job for the path, or end().
  std::list<Job>::iterator Find(const std::string& path);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::list<Job> jobs_;          // in the order queued; a job is worked on where it lies
  std::vector<uint8_t> buffer_;  // the thread's, made before it starts
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace platform
