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
  const paperfiles::MakerFileCode opened = maker.Open();
  paperfiles::CMakerFileEntry entry;
  const paperfiles::MakerFileCode summarised = maker.FillFileEntry(entry);
  if (opened == paperfiles::MakerFileCode::kOk && summarised != paperfiles::MakerFileCode::kOk) __builtin_trap();  // both read the same way
  if (opened == paperfiles::MakerFileCode::kOk) {
    const size_t records = maker.GetRecordCount();
    const bool saved = maker.Save() == paperfiles::CMakerFile::SaveResult::kSaved;
    if (saved != (records > 0)) __builtin_trap();
    maker.Close();
    if (maker.Open() != paperfiles::MakerFileCode::kOk) __builtin_trap();
    paperfiles::CMakerFileEntry again;
    if (maker.FillFileEntry(again) != paperfiles::MakerFileCode::kOk || again.paperEntries.size() != records) __builtin_trap();
  }
  maker.Close();
  return 0;
}
