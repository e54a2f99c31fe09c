// Reads arbitrary bytes as a paper definition file, in memory, and reads
// every body field, its texts and its attachment table.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "paperfiles/paper_body.h"
#include "paperfiles/paper_definition.h"
#include "platform/byte_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::SpanByteSource source(std::span<const uint8_t>(data, size));
  paperfiles::VersionStamp version{};
  const platform::Expected<paperfiles::DefinitionRead> answer = paperfiles::ReadDefinition(source, version);
  if (!answer) __builtin_trap();  // bytes in memory can always be read
  const paperfiles::DefinitionRead& read = *answer;
  if (read.bodyTooLarge && read.body) __builtin_trap();
  if (!read.body) return 0;
  const std::string& body = *read.body;
  if (body.size() > paperfiles::kMaxDefinitionBodySize) __builtin_trap();
  // Every text lies inside the body (attachment entries may share one).
  const auto check = [&body](const std::string& text) {
    if (text.size() > body.size()) __builtin_trap();
  };
  check(paperfiles::BodyText(body, paperfiles::kBodyMakerNameOffset));
  check(paperfiles::BodyText(body, paperfiles::kBodyCategoryNameOffset));
  check(paperfiles::BodyText(body, paperfiles::kBodyPaperNameOffset));
  check(paperfiles::BodyText(body, paperfiles::kBodyPreviewNameOffset));
  for (const auto& names : paperfiles::BodyAttachments(body)) {
    check(names.first);
    check(names.second);
  }
  return 0;
}
