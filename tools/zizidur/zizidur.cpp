// A stand-in for the host application's paper-manager library. It reports
// the version of the installed paper data; whoever starts the process chooses
// it with the environment variable ZIZIDUR_VERSION ("major.minor", for
// example "1.2"). Without it, or with a text that is not two decimal numbers
// in range, the version is 1.1.
#include <type_traits>

#include "env/paper_dll.h"
#include "platform/win32/windows_api.h"

namespace {

constexpr unsigned short kDefaultMajor = 1;
constexpr unsigned char kDefaultMinor = 1;

// Reads decimal digits from text into value; false when there are none or the
// number exceeds limit.
bool ReadNumber(const char*& text, unsigned limit, unsigned& value) {
  if (*text < '0' || *text > '9') return false;
  value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + static_cast<unsigned>(*text - '0');
    if (value > limit) return false;
  }
  return true;
}

bool ParseVersion(const char* text, unsigned short& major, unsigned char& minor) {
  unsigned majorValue = 0;
  unsigned minorValue = 0;
  if (!ReadNumber(text, 0xFFFF, majorValue) || *text++ != '.' || !ReadNumber(text, 0xFF, minorValue) || *text)
    return false;
  major = static_cast<unsigned short>(majorValue);
  minor = static_cast<unsigned char>(minorValue);
  return true;
}

}  // namespace

// Exported undecorated through zizidur.def; the calling convention is the one
// the caller's declaration (env/paper_dll.h) names.
extern "C" int QMPL_CALL QMPL_GetQPLVersion(unsigned short* major, unsigned char* minor) {
  char text[32] = {};
  const DWORD length = ::GetEnvironmentVariableA("ZIZIDUR_VERSION", text, sizeof text);
  unsigned short parsedMajor = kDefaultMajor;
  unsigned char parsedMinor = kDefaultMinor;
  if (length == 0 || length >= sizeof text || !ParseVersion(text, parsedMajor, parsedMinor)) {
    parsedMajor = kDefaultMajor;
    parsedMinor = kDefaultMinor;
  }
  if (major) *major = parsedMajor;
  if (minor) *minor = parsedMinor;
  return 1;
}

static_assert(std::is_same_v<decltype(&QMPL_GetQPLVersion), env::GetQplVersionFunction>,
              "the export must match the caller's declaration");
