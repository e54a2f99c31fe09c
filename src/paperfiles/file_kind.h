#pragma once
// Which of the system's files a file is, told from its leading bytes: the
// prologue's tag names the format, and an index, which shares the maker
// file's tag, is known by its section offsets (paper_index.h).
#include <cstdint>
#include <span>

namespace paperfiles {

enum class FileKind {
  kTooShort,  // shorter than a prologue (header and version stamp)
  kPackage,
  kDefinition,
  kMakerFile,
  kIndex,
  kUnknown,  // a prologue with none of the tags
};

// The kind of the file that starts with these bytes; give at least the
// first 160 bytes when the file has them, or an index reads as a maker file.
FileKind DetectFileKind(std::span<const uint8_t> leading);

}  // namespace paperfiles
