#include "platform/byte_source.h"

#include <algorithm>
#include <cstring>

namespace platform {

Expected<size_t> FileByteSource::ReadAt(uint64_t position, uint8_t* out, size_t count) {
  if (const Expected<uint64_t> at = file_.Seek(position); !at) return at.Error();
  return file_.Read(out, count);
}

Expected<size_t> SpanByteSource::ReadAt(uint64_t position, uint8_t* out, size_t count) {
  if (position >= bytes_.size()) return size_t{0};
  const size_t take = std::min<size_t>(count, bytes_.size() - static_cast<size_t>(position));
  if (take > 0) std::memcpy(out, bytes_.data() + position, take);
  return take;
}

}  // namespace platform
