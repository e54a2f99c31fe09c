#include "platform/win32/windows_api.h"

#include <string>

#include "platform/text_conversion.h"

namespace platform {
namespace {

std::string Convert(unsigned from, unsigned to, const std::string& text) {
  if (text.empty()) return text;
  const int wide = MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (wide <= 0) return text;
  std::wstring buffer(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), buffer.data(), wide);
  const int bytes = WideCharToMultiByte(to, 0, buffer.data(), wide, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return text;
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(to, 0, buffer.data(), wide, out.data(), bytes, nullptr, nullptr);
  return out;
}

}  // namespace

std::string Cp932ToUtf8(const std::string& text) { return Convert(932, CP_UTF8, text); }

std::string Utf8ToCp932(const std::string& text) { return Convert(CP_UTF8, 932, text); }

std::string Cp932ToConsole(const std::string& text) {
  const unsigned console = GetConsoleOutputCP();
  return console == 0 || console == 932 ? text : Convert(932, console, text);
}

std::string ArgumentToCp932(const std::string& argument) { return argument; }

}  // namespace platform
