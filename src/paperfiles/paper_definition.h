#pragma once
// A paper definition file (".qps"): one paper's version and its body.
//
// Definition file (little-endian):
//     0  128  FileHeader, tag "qps" (nothing else of it is read)
//   128    8  VersionStamp: the paper's version (major at 0, minor at 2)
//   136    S  the paper body (paper_body.h)
#include <cstdint>
#include <optional>
#include <string>

#include "paperfiles/file_header.h"
#include "platform/byte_source.h"
#include "platform/expected.h"
#include "platform/file.h"

namespace paperfiles {

inline constexpr char kDefinitionTag[] = "qps";
inline constexpr size_t kDefinitionVersionOffset = 128;
inline constexpr size_t kDefinitionBodyOffset = 136;
// A body claiming more than this is refused instead of being allocated: the
// size is only a claim (a short file reads as zero-filled to it), so a
// definition of a few hundred bytes could otherwise make a run allocate and
// write gigabytes into a maker file. Real bodies are a few kilobytes.
inline constexpr uint32_t kMaxDefinitionBodySize = 1024 * 1024;

class CPaperDefinition {
 public:
  explicit CPaperDefinition(std::string path);

  enum class [[nodiscard]] OpenResult { kNotLoaded = 0, kLoaded = 1, kBodyTooLarge = 2 };
  // Whether it was opened and loaded; kBodyTooLarge when it was refused only
  // for a body claiming more than kMaxDefinitionBodySize. The file stays open (exclusively)
  // until Close, loaded or not.
  OpenResult Open();
  void Close();

  const std::string& GetPath() const { return path_; }
  const VersionStamp& GetVersion() const { return version_; }
  // The body, when loaded.
  const std::optional<std::string>& GetBody() const { return body_; }
  std::string GetMakerName() const { return makerName_; }
  int32_t GetMakerId() const { return makerId_; }
  const std::string& GetCategoryName() const { return categoryName_; }
  int32_t GetCategoryId() const { return categoryId_; }

 private:
  OpenResult Load();

  platform::File file_;
  std::string path_;
  std::optional<std::string> body_;
  VersionStamp version_{};
  std::string makerName_;
  int32_t makerId_ = 0;
  std::string categoryName_;
  int32_t categoryId_ = 0;
};

// Versions 1.1 and 1.2 are refused; every other version is taken.
bool IsRefusedDefinitionVersion(const VersionStamp& version);

// What reading a definition file's bytes gives: its body, or nothing when the
// file is refused (no longer than the prologue, another tag, a refused
// version, a body claiming more than kMaxDefinitionBodySize: then
// bodyTooLarge is set).
struct DefinitionRead {
  std::optional<std::string> body;
  bool bodyTooLarge = false;
};

// Reads a definition file's bytes. version receives the stored version once
// the tag matched. A short file reads as if zero-filled to the body's size.
// Fails when the source cannot be read.
platform::Expected<DefinitionRead> ReadDefinition(platform::ByteSource& source, VersionStamp& version);

}  // namespace paperfiles
