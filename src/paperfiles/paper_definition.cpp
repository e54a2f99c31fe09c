#include "paperfiles/paper_definition.h"

#include <algorithm>
#include <new>

#include "paperfiles/paper_body.h"
#include "platform/little_endian.h"

namespace paperfiles {

CPaperDefinition::CPaperDefinition(std::string path) : path_(std::move(path)) {}

bool IsRefusedDefinitionVersion(const VersionStamp& version) {
  const StampFields fields = ReadStamp(version.data());
  return fields.major == 1 && (fields.minor == 1 || fields.minor == 2);
}

CPaperDefinition::OpenResult CPaperDefinition::Open() {
  version_.fill(0);
  body_.reset();
  try {
    file_.Open(path_, platform::OpenMode::kRead, platform::ShareMode::kExclusive);
  } catch (const platform::FileError&) {
    return OpenResult::kNotLoaded;
  }
  return Load();
}

DefinitionRead ReadDefinition(platform::ByteSource& source, VersionStamp& version) {
  if (source.Length() <= kDefinitionBodyOffset) return {};
  uint8_t prologue[kDefinitionBodyOffset + 4] = {};
  // A short read leaves the missing part of the size field zero.
  source.ReadAt(0, prologue, sizeof prologue);
  if (!HeaderHasTag(prologue, kDefinitionTag)) return {};
  std::copy(prologue + kDefinitionVersionOffset, prologue + kDefinitionBodyOffset, version.begin());
  if (IsRefusedDefinitionVersion(version)) return {};

  const uint32_t size = platform::ReadU32LE(prologue + kDefinitionBodyOffset);
  if (size > kMaxDefinitionBodySize) return {.body = std::nullopt, .bodyTooLarge = true};
  std::string body(size, '\0');
  // The part of a body that the file does not hold stays zero.
  source.ReadAt(kDefinitionBodyOffset, reinterpret_cast<uint8_t*>(body.data()), body.size());
  return {.body = std::move(body)};
}

CPaperDefinition::OpenResult CPaperDefinition::Load() {
  try {
    platform::FileByteSource source(file_);
    DefinitionRead read = ReadDefinition(source, version_);
    if (read.bodyTooLarge) return OpenResult::kBodyTooLarge;
    std::optional<std::string>& body = read.body;
    if (!body) return OpenResult::kNotLoaded;
    makerName_ = BodyText(*body, kBodyMakerNameOffset);
    makerId_ = BodyI32(*body, kBodyMakerIdOffset);
    categoryName_ = BodyText(*body, kBodyCategoryNameOffset);
    categoryId_ = BodyI32(*body, kBodyCategoryIdOffset);
    body_ = std::move(body);
    return OpenResult::kLoaded;
  } catch (const platform::FileError&) {
    return OpenResult::kNotLoaded;
  } catch (const std::bad_alloc&) {
    return OpenResult::kNotLoaded;
  }
}

void CPaperDefinition::Close() {
  try {
    file_.Close();
  } catch (const platform::FileError&) {
    // The file is closed all the same; nothing was written to it.
  }
}

}  // namespace paperfiles
