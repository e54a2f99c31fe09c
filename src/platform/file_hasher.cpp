#include "platform/file_hasher.h"

#include <algorithm>

#include "platform/fault_points.h"
#include "platform/file.h"
#include "platform/file_hasher_backend.h"
#include "text/sjis.h"

namespace platform {
namespace {

constexpr size_t kReadBlock = 256 * 1024;

}  // namespace

Expected<FileDigest> HashFile(const std::string& path) {
  File file;
  if (Status opened = file.Open(path, OpenMode::kRead, ShareMode::kDenyWrite); !opened) return opened.Error();
  Expected<FileDigest> digest = HashOpenFile(file);
  file.Abort();  // only read
  return digest;
}

Expected<FileDigest> HashOpenFile(File& file) {
  if (Expected<uint64_t> start = file.Seek(0); !start) return start.Error();
  std::vector<uint8_t> block(kReadBlock);
  Sha256 hash;
  FileDigest digest;
  for (;;) {
    const Expected<size_t> got = file.Read(block.data(), block.size());
    if (!got) return got.Error();
    if (*got == 0) break;
    hash.Update(block.data(), *got);
    digest.size += *got;
  }
  digest.sha = hash.Finish();
  return digest;
}

FileDigest DigestOf(const void* data, size_t size) { return FileDigest{size, Sha256Of(data, size)}; }

FileHasher::~FileHasher() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::list<FileHasher::Job>::iterator FileHasher::Find(const std::string& path) {
  for (auto job = jobs_.rbegin(); job != jobs_.rend(); ++job)
    if (text::EqualsNoCase(job->path, path)) return std::prev(job.base());
  return jobs_.end();
}

void FileHasher::Queue(const std::string& path) {
  Job job;
  job.path = path;
  // Asked here, on the caller's thread, so that a test's count of reads
  // stays the same from run to run.
  if (const SystemError fault = InjectedFault(FileOp::kRead, path)) {
    job.done = true;
    job.error = fault;
  } else {
    job.native = HashJobPath(path);
  }
  if (buffer_.empty()) buffer_.resize(kReadBlock);
  std::lock_guard<std::mutex> lock(mutex_);
  jobs_.push_back(std::move(job));
  if (!thread_.joinable()) thread_ = std::thread([this] { Work(); });
  changed_.notify_all();
}

void FileHasher::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    const auto next = std::find_if(jobs_.begin(), jobs_.end(), [](const Job& job) { return !job.done; });
    if (stopping_) return;
    if (next == jobs_.end()) {
      changed_.wait(lock);
      continue;
    }
    // The job stays where it is while the lock is let go: others are only
    // added behind it, and it is taken out only once it is done.
    Job& job = *next;
    lock.unlock();
    FileDigest digest;
    const SystemError error = HashNativeFile(job.native, buffer_.data(), buffer_.size(), digest);
    lock.lock();
    job.error = error;
    job.digest = digest;
    job.done = true;
    changed_.notify_all();
  }
}

void FileHasher::WaitFor(const std::string& path) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] {
    return std::none_of(jobs_.begin(), jobs_.end(),
                        [&](const Job& job) { return !job.done && text::EqualsNoCase(job.path, path); });
  });
}

std::optional<Expected<FileDigest>> FileHasher::Take(const std::string& path) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto job = Find(path);
  if (job == jobs_.end()) return std::nullopt;
  changed_.wait(lock, [&] { return job->done; });
  std::optional<Expected<FileDigest>> answer;
  if (job->error != kErrorSuccess) {
    answer.emplace(FileError(job->error, job->path));
  } else {
    answer.emplace(job->digest);
  }
  // Every job of the path goes: the latest one is the one that counts.
  jobs_.remove_if([&](const Job& other) { return other.done && text::EqualsNoCase(other.path, path); });
  return answer;
}

}  // namespace platform
