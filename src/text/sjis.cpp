/*
 * Walks code page 932 byte strings one character at a time, so a trail byte is never taken for a
 * backslash or compared on its own. CharAt is the single step every scanner here uses.
 * FindLastBackslash and EndsWithBackslash build on it for splitting and joining paths.
 * CompareChars drives both comparison orders, mapping each character code through FoldCase or
 * through identity. IsDeviceName and IsPlainFileName combine these for file-name checks.
 */
#include "text/sjis.h"

#include <algorithm>
#include <cstring>

namespace text {
namespace {

// One character at position i: its code (a double-byte character as lead<<8 |
// trail) and its length. A lone lead byte at the end is a single byte.
struct Char {
  unsigned code;
  size_t length;
};

Char CharAt(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (IsLeadByte(c) && i + 1 < s.size())
    return {static_cast<unsigned>(c) << 8 | static_cast<unsigned char>(s[i + 1]), 2};
  // A lead byte as the last byte, with no trail byte after it, is taken as a one-byte character
  // with its own value.
  return {c, 1};
}

unsigned FoldCase(unsigned code) {
  if (code >= 'A' && code <= 'Z') return code - 'A' + 'a';
  // Only upper case maps to lower, so both cases of a letter meet on the lower-case code; 0x8260
  // becomes 0x8281.
  if (code >= 0x8260 && code <= 0x8279) return code - 0x8260 + 0x8281;  // Ａ..Ｚ -> ａ..ｚ
  return code;
}

template <typename Map>
int CompareChars(std::string_view a, std::string_view b, Map map) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const Char x = CharAt(a, i), y = CharAt(b, j);
    const unsigned cx = map(x.code), cy = map(y.code);
    // Double-byte codes are at least 0x8100 and so sort after every single byte.
    if (cx != cy) return cx < cy ? -1 : 1;
    i += x.length;
    j += y.length;
  }
  // When one text is a prefix of the other, the longer text is the greater.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

size_t FindLastBackslash(std::string_view s) {
  size_t last = std::string_view::npos;
  for (size_t i = 0; i < s.size();) {
    const Char c = CharAt(s, i);
    // Only a one-byte character counts, so the 0x5C inside 0x955C is skipped.
    if (c.length == 1 && c.code == '\\') last = i;
    i += c.length;
  }
  return last;
}

PathParts SplitPath(std::string_view path) {
  const size_t slash = FindLastBackslash(path);
  if (slash == std::string_view::npos) return {std::string(), std::string(path)};
  return {std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

bool ContainsPathCharacter(std::string_view s) {
  // A slash or a colon is never a trail byte, so it separates wherever it
  // stands, even right after a lead byte.
  if (s.find_first_of("/:") != std::string_view::npos) return true;
  return FindLastBackslash(s) != std::string_view::npos;
}

bool IsDeviceName(std::string_view name) {
  // Windows takes the part before the first dot, without trailing spaces.
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  static constexpr std::string_view kFixed[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view device : kFixed)
    if (EqualsNoCase(stem, device)) return true;
  // Only one digit from 1 to 9 counts, so "COM0" and "COM10" are not devices.
  if (stem.size() != 4 || stem[3] < '1' || stem[3] > '9') return false;
  return EqualsNoCase(stem.substr(0, 3), "COM") || EqualsNoCase(stem.substr(0, 3), "LPT");
}

bool EndsWithBackslash(std::string_view s, bool alsoSlash) {
  size_t lastStart = std::string_view::npos, lastLength = 0;
  for (size_t i = 0; i < s.size();) {
    const Char c = CharAt(s, i);
    lastStart = i;
    lastLength = c.length;
    i += c.length;
  }
  // An empty text, or one whose last character is double-byte, never ends with a separator.
  if (lastStart == std::string_view::npos || lastLength != 1) return false;
  const char last = s[lastStart];
  return last == '\\' || (alsoSlash && last == '/');
}

bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && !ContainsPathCharacter(name) && !IsDeviceName(name);
}

std::string JoinFolderAndName(std::string_view folder, std::string_view name, JoinRules rules) {
  // Without this rule an empty folder yields "\\" + name.
  if (folder.empty() && rules.emptyFolderGivesName) return std::string(name);
  std::string out(folder);
  if (!EndsWithBackslash(folder, rules.slashEndsFolder)) out += '\\';
  out += name;
  return out;
}

std::string JoinInFolder(std::string_view folder, std::string_view name) {
  return JoinFolderAndName(folder, name, {.slashEndsFolder = false, .emptyFolderGivesName = true});
}

std::string WithoutTrailingBackslash(std::string folder) {
  // At most one backslash is removed: "a\\\\" becomes "a\\", and a lone "\\" is kept.
  if (folder.size() > 1 && EndsWithBackslash(folder)) folder.pop_back();
  return folder;
}

int CompareBytes(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  // memcmp runs only when both texts have bytes. It compares them as unsigned, so 0x81 sorts after
  // 0x41.
  const int r = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (r != 0) return r < 0 ? -1 : 1;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int CompareNoCase(std::string_view a, std::string_view b) { return CompareChars(a, b, FoldCase); }

bool EqualsNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

int CompareCodeOrder(std::string_view a, std::string_view b) {
  return CompareChars(a, b, [](unsigned code) { return code; });
}

}  // namespace text
