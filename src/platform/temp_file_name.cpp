#include "platform/temp_file_name.h"

#include <cstdio>

#include "text/sjis.h"

namespace platform {

std::string TempNameBase(const std::string& folder) {
  return text::EndsWithBackslash(folder) ? folder : folder + "\\";
}

std::string TempFileNameFor(const std::string& base, const std::string& prefix, unsigned number) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%X", number & 0xFFFFu);
  return base + prefix.substr(0, 3) + hex + ".TMP";
}

}  // namespace platform
