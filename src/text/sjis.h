#pragma once
// Shift-JIS (code page 932) helpers. Every text of the system is a byte
// string in this code page; a byte 0x5C that is the second byte of a
// double-byte character is never a backslash.
#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// IsDBCSLeadByte for code page 932: 0x81-0x9F and 0xE0-0xFC.
bool IsLeadByte(unsigned char c);

// True when every byte is below 0x80: such text reads the same in code page
// 932 and in UTF-8.
bool IsAscii(std::string_view s);

// Position of the last backslash that is not a trail byte, scanning from the
// start and stepping over double-byte characters; npos when there is none.
size_t FindLastBackslash(std::string_view s);

// A path cut at its last backslash (as FindLastBackslash finds it): the
// folder before it ("" when there is none) and the name after it.
struct PathParts {
  std::string folder;
  std::string name;
};
PathParts SplitPath(std::string_view path);

// Whether the text holds a backslash (not a trail byte), a slash or a colon
// (anywhere: neither is ever a trail byte).
bool ContainsPathCharacter(std::string_view s);

// Whether Windows takes the name for a device: CON, PRN, AUX, NUL, CONIN$,
// CONOUT$, COM1-COM9 or LPT1-LPT9, in any case, with or without an
// extension ("nul.txt" is the device too).
bool IsDeviceName(std::string_view name);

// Whether the last character (double-byte aware) is a backslash; with
// alsoSlash, a slash counts too. An empty text ends with nothing.
bool EndsWithBackslash(std::string_view s, bool alsoSlash = false);

// A plain file name: not empty, not "." or "..", not a device name, and
// without a backslash (double-byte aware), a slash or a colon.
bool IsPlainFileName(std::string_view name);

// Joining a folder and a name. The rules differ by caller:
struct JoinRules {
  bool slashEndsFolder = false;  // a trailing "/" also counts as a separator
  bool emptyFolderGivesName = false;  // "" + n = n (otherwise "\" + n)
};
// folder + name, with one backslash between them unless the folder already
// ends with a separator (double-byte aware).
std::string JoinFolderAndName(std::string_view folder, std::string_view name, JoinRules rules);
// The paper folder's files: a backslash only, and "" + n = n.
std::string JoinInFolder(std::string_view folder, std::string_view name);
// The folder without one trailing backslash (a lone "\" stays).
std::string WithoutTrailingBackslash(std::string folder);

// Byte-for-byte comparison (like strcmp over the texts' bytes): <0, 0, >0.
int CompareBytes(std::string_view a, std::string_view b);

// Comparison without regard to case, double-byte aware: single-byte Latin
// letters and the full-width Latin letters of code page 932 (0x8260-0x8279
// and 0x8281-0x829A) match their other case; nothing else is folded.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);

// Shift-JIS code order: each double-byte character compared as one 16-bit
// value (lead byte high, trail byte low), single bytes as their values; a
// shorter text that is a prefix of the other comes first. Case-sensitive.
int CompareCodeOrder(std::string_view a, std::string_view b);

}  // namespace text
