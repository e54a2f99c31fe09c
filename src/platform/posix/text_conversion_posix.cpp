#include <iconv.h>

#include "platform/text_conversion.h"
#include "text/sjis.h"

namespace platform {
namespace {

// Converts one character at a time on failure so that a bad byte costs only
// itself.
std::string Convert(const char* to, const char* from, const std::string& in, const std::string& replacement) {
  if (text::IsAscii(in)) return in;  // the same in both: no converter needed
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return in;
  std::string out;
  out.reserve(in.size() * 2);
  char buffer[16];
  size_t i = 0;
  while (i < in.size()) {
    // Whole characters: a lead byte with its trail byte in code page 932, or
    // a UTF-8 sequence.
    size_t length = 1;
    const auto c = static_cast<unsigned char>(in[i]);
    if (std::string(from) == "CP932") {
      if (text::IsLeadByte(c) && i + 1 < in.size()) length = 2;
    } else if (c >= 0xC0) {
      length = c >= 0xF0 ? 4 : (c >= 0xE0 ? 3 : 2);
      if (i + length > in.size()) length = in.size() - i;
    }
    char* src = const_cast<char*>(in.data() + i);
    size_t srcLeft = length;
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) {
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      out += replacement;
    } else {
      out.append(buffer, sizeof buffer - dstLeft);
    }
    i += length;
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string Cp932ToUtf8(const std::string& text) { return Convert("UTF-8", "CP932", text, "\xEF\xBF\xBD"); }

std::string Utf8ToCp932(const std::string& text) { return Convert("CP932", "UTF-8", text, "?"); }

std::string Cp932ToConsole(const std::string& text) { return Cp932ToUtf8(text); }

std::string ArgumentToCp932(const std::string& argument) { return Utf8ToCp932(argument); }

}  // namespace platform
