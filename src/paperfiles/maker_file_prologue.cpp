#include "paperfiles/maker_file_prologue.h"

#include "paperfiles/file_header.h"
#include "paperfiles/maker_file_layout.h"
#include "platform/little_endian.h"

namespace paperfiles {

void WriteMakerPrologue(platform::ByteWriter& out, uint32_t total, const std::vector<uint32_t>& offsets) {
  FileHeader header;
  MakeFileHeader(header, 1, 1, kMakerFileTag);
  platform::WriteU32LE(header.data() + kHeaderSizeFieldOffset, total);
  VersionStamp stamp;
  MakeVersionStamp(stamp);
  out.Raw(header.data(), header.size());
  out.U32(total);
  out.Raw(stamp.data(), stamp.size());
  out.U32(static_cast<uint32_t>(offsets.empty() ? 0 : offsets.size() - 1));
  for (const uint32_t offset : offsets) out.U32(offset);
}

}  // namespace paperfiles
