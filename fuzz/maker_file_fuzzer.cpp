// Arbitrary bytes read as a maker file, in memory, by the reader the change
// engine loads through and by the read-only summary: every answer must be a
// verdict or a result code, never a crash, a huge allocation or a read past
// a buffer, and both must read the file the same way.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "paperfiles/index_records.h"
#include "paperfiles/maker_file_layout.h"
#include "paperfiles/maker_file_reader.h"
#include "platform/bounded_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  paperfiles::MakerFileReader reader{platform::BoundedReader(bytes)};
  bool wholeFileRead = reader.GetVerdict() == paperfiles::MakerFileReader::Verdict::kOk;
  uint8_t head[paperfiles::kRecordHeadSize];
  std::string body;
  for (uint32_t i = 0; wholeFileRead && i < reader.Count(); ++i) wholeFileRead = reader.Next(head, body);

  paperfiles::CMakerFileEntry entry;
  const bool summarised =
      paperfiles::ReadMakerSummary(platform::BoundedReader(bytes), entry) == paperfiles::MakerFileCode::kOk;
  if (summarised != wholeFileRead) __builtin_trap();
  if (summarised && entry.paperEntries.size() != reader.Count()) __builtin_trap();
  return 0;
}
