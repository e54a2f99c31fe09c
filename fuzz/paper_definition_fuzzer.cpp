// Loads arbitrary bytes as a paper definition file and reads every body
// field, its texts and its attachment table.
#include <cstddef>
#include <cstdint>
#include <string>

#include "paperfiles/paper_body.h"
#include "paperfiles/paper_definition.h"
#include "platform/filesystem.h"
#include "support/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = platform::GetTempPath() + "paper_definition_fuzz.qps";
  fuzzsupport::WriteFuzzInput(path, data, size);
  paperfiles::CPaperDefinition definition(path);
  if (definition.Open() == paperfiles::CPaperDefinition::OpenResult::kLoaded) {
    const std::string& body = *definition.GetBody();
    // Every text lies inside the body (attachment entries may share one).
    const auto check = [&body](const std::string& text) {
      if (text.size() > body.size()) __builtin_trap();
    };
    check(definition.GetMakerName());
    check(definition.GetCategoryName());
    check(paperfiles::BodyText(body, paperfiles::kBodyPaperNameOffset));
    check(paperfiles::BodyText(body, paperfiles::kBodyPreviewNameOffset));
    for (const auto& names : paperfiles::BodyAttachments(body)) {
      check(names.first);
      check(names.second);
    }
  }
  definition.Close();
  return 0;
}
