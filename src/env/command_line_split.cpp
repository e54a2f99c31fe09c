#include "env/command_line_split.h"

#include "text/sjis.h"

namespace env {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A lead byte with its trail byte, or one byte; never runs past the end.
size_t CharacterLength(std::string_view s, size_t at) {
  return text::IsLeadByte(static_cast<unsigned char>(s[at])) && at + 1 < s.size() ? 2 : 1;
}

// Reads the program name from the start of the line; answers where the
// arguments begin.
size_t ReadProgramName(std::string_view line, std::string& name) {
  size_t at = 0;
  if (!line.empty() && line[0] == '"') {
    ++at;
    while (at < line.size() && line[at] != '"') {
      const size_t length = CharacterLength(line, at);
      name.append(line.substr(at, length));
      at += length;
    }
    if (at < line.size()) ++at;  // the closing quote
    return at;
  }
  while (at < line.size() && !IsBlank(line[at])) {
    const size_t length = CharacterLength(line, at);
    name.append(line.substr(at, length));
    at += length;
  }
  return at;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> arguments(1);
  size_t at = ReadProgramName(line, arguments[0]);
  bool inQuote = false;
  for (;;) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at >= line.size()) break;
    std::string& argument = arguments.emplace_back();
    for (;;) {
      bool copy = true;
      size_t backslashes = 0;
      while (at < line.size() && line[at] == '\\') {
        ++at;
        ++backslashes;
      }
      if (at < line.size() && line[at] == '"') {
        if (backslashes % 2 == 0) {
          if (inQuote && at + 1 < line.size() && line[at + 1] == '"')
            ++at;  // "" inside quotes: one literal quote
          else
            copy = false;
          inQuote = !inQuote;
        }
        backslashes /= 2;
      }
      argument.append(backslashes, '\\');
      if (at >= line.size() || (!inQuote && IsBlank(line[at]))) break;
      if (copy) {
        const size_t length = CharacterLength(line, at);
        argument.append(line.substr(at, length));
        at += length;
      } else {
        ++at;
      }
    }
  }
  return arguments;
}

}  // namespace env
