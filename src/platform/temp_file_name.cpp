#include "platform/temp_file_name.h"

#include <cstdio>

#include "platform/fault_points.h"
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

SystemError CreateFreeTempName(const std::string& folder, const std::string& prefix, const TryCreateTempFile& tryCreate,
                               std::string& out) {
  const std::string base = TempNameBase(folder);
  ChangePoint(base);
  if (const SystemError error = InjectedFault(FileOp::kTempName, base)) return error;
  unsigned number = TempNameStart();
  for (unsigned tries = 0; tries < 0x10000; ++tries, number = (number + 1) & 0xFFFFu) {
    if (number == 0) continue;
    const std::string candidate = TempFileNameFor(base, prefix, number);
    const SystemError error = tryCreate(candidate);
    if (error == kErrorFileExists) continue;
    if (error == kErrorSuccess) out = candidate;
    return error;
  }
  return kErrorFileExists;
}

}  // namespace platform
