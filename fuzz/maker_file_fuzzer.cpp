// Opens arbitrary bytes as a maker file and summarises it: every answer must
// be a result code, never a crash, a huge allocation or a read past a buffer.
// A file that opens is saved and must then open and summarise cleanly.
#include <cstddef>
#include <cstdint>
#include <string>

#include "paperfiles/index_records.h"
#include "paperfiles/maker_file.h"
#include "platform/filesystem.h"
#include "support/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = platform::GetTempPath() + "maker_file_fuzz.qpl";
  fuzzsupport::WriteFuzzInput(path, data, size);
  paperfiles::CMakerFile maker(path, 0);
  const int opened = maker.Open();
  paperfiles::CMakerFileEntry entry;
  const int summarised = maker.FillFileEntry(entry);
  if (opened == 0 && summarised != 0) __builtin_trap();  // both read the same way
  if (opened == 0) {
    const size_t records = maker.GetRecordCount();
    const int saved = maker.Save();
    if ((saved == 1) != (records > 0)) __builtin_trap();
    maker.Close();
    if (maker.Open() != 0) __builtin_trap();
    paperfiles::CMakerFileEntry again;
    if (maker.FillFileEntry(again) != 0 || again.paperEntries.size() != records) __builtin_trap();
  }
  maker.Close();
  return 0;
}
