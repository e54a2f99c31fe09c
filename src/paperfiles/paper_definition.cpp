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

CPaperDefinition::OpenResult CPaperDefinition::Load() {
  try {
    if (file_.Length() <= kDefinitionBodyOffset) return OpenResult::kNotLoaded;
    uint8_t prologue[kDefinitionBodyOffset + 4] = {};
    file_.Seek(0);
    // A short read leaves the missing part of the size field zero.
    file_.Read(prologue, sizeof prologue);
    if (!HeaderHasTag(prologue, kDefinitionTag)) return OpenResult::kNotLoaded;
    std::copy(prologue + kDefinitionVersionOffset, prologue + kDefinitionBodyOffset, version_.begin());
    if (IsRefusedDefinitionVersion(version_)) return OpenResult::kNotLoaded;

    const uint32_t size = platform::ReadU32LE(prologue + kDefinitionBodyOffset);
    if (size > kMaxDefinitionBodySize) return OpenResult::kNotLoaded;
    std::string body(size, '\0');
    file_.Seek(kDefinitionBodyOffset);
    // The part of a body that the file does not hold stays zero.
    file_.Read(body.data(), body.size());

    makerName_ = BodyText(body, kBodyMakerNameOffset);
    makerId_ = BodyI32(body, kBodyMakerIdOffset);
    categoryName_ = BodyText(body, kBodyCategoryNameOffset);
    categoryId_ = BodyI32(body, kBodyCategoryIdOffset);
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
