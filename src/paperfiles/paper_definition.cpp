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
  if (!file_.Open(path_, platform::OpenMode::kRead, platform::ShareMode::kExclusive)) return OpenResult::kNotLoaded;
  return Load();
}

platform::Expected<DefinitionRead> ReadDefinition(platform::ByteSource& source, VersionStamp& version) {
  const platform::Expected<uint64_t> length = source.Length();
  if (!length) return length.Error();
  if (*length <= kDefinitionBodyOffset) return DefinitionRead{};
  uint8_t prologue[kDefinitionBodyOffset + 4] = {};
  // A short read leaves the missing part of the size field zero.
  if (const platform::Expected<size_t> read = source.ReadAt(0, prologue, sizeof prologue); !read) return read.Error();
  if (!HeaderHasTag(prologue, kDefinitionTag)) return DefinitionRead{};
  std::copy(prologue + kDefinitionVersionOffset, prologue + kDefinitionBodyOffset, version.begin());
  if (IsRefusedDefinitionVersion(version)) return DefinitionRead{};

  const uint32_t size = platform::ReadU32LE(prologue + kDefinitionBodyOffset);
  if (size > kMaxDefinitionBodySize) return DefinitionRead{.body = std::nullopt, .bodyTooLarge = true};
  std::string body(size, '\0');
  // The part of a body that the file does not hold stays zero.
  if (const platform::Expected<size_t> read =
          source.ReadAt(kDefinitionBodyOffset, reinterpret_cast<uint8_t*>(body.data()), body.size());
      !read)
    return read.Error();
  return DefinitionRead{.body = std::move(body)};
}

CPaperDefinition::OpenResult CPaperDefinition::Load() {
  try {
    platform::FileByteSource source(file_);
    platform::Expected<DefinitionRead> read = ReadDefinition(source, version_);
    if (!read) return OpenResult::kNotLoaded;
    if (read->bodyTooLarge) return OpenResult::kBodyTooLarge;
    std::optional<std::string>& body = read->body;
    if (!body) return OpenResult::kNotLoaded;
    makerName_ = BodyText(*body, kBodyMakerNameOffset);
    makerId_ = BodyI32(*body, kBodyMakerIdOffset);
    categoryName_ = BodyText(*body, kBodyCategoryNameOffset);
    categoryId_ = BodyI32(*body, kBodyCategoryIdOffset);
    body_ = std::move(body);
    return OpenResult::kLoaded;
  } catch (const std::bad_alloc&) {
    // The body cannot be had in memory: the definition is not loaded, as
    // for any definition that cannot be read.
    return OpenResult::kNotLoaded;
  }
}

void CPaperDefinition::Close() {
  // Only read: a close that reports a failure has closed the file all the
  // same.
  (void)file_.Close();
}

}  // namespace paperfiles
