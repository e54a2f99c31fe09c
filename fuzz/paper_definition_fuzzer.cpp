// Loads arbitrary bytes as a paper definition file and reads every body
// field, its texts and its attachment table.
#include <cstddef>
#include <cstdint>
#include <string>

#include "paperfiles/paper_body.h"
#include "paperfiles/paper_definition.h"
#include "platform/file.h"
#include "platform/filesystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = platform::GetTempPath() + "paper_definition_fuzz.qps";
  {
    platform::File file;
    file.Open(path, platform::OpenMode::kCreate);
    file.Write(data, size);
    file.Close();
  }
  paperfiles::CPaperDefinition definition(path);
  if (definition.Open() == 1) {
    const std::string& body = *definition.GetBody();
    size_t total = definition.GetMakerName().size() + definition.GetCategoryName().size();
    total += paperfiles::BodyText(body, paperfiles::kBodyPaperNameOffset).size();
    total += paperfiles::BodyText(body, paperfiles::kBodyPreviewNameOffset).size();
    for (const auto& names : paperfiles::BodyAttachments(body)) total += names.first.size() + names.second.size();
    if (total > body.size() * 4 + 16) __builtin_trap();  // every text lies inside the body
  }
  definition.Close();
  return 0;
}
