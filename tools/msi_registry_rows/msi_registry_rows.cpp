// msi_registry_rows: prints the rows of the installer package's Registry
// table for the file type's entries that every user shares (those under
// HKEY_CLASSES_ROOT), so that the package writes them with the installer's
// rights. They are not typed anywhere else: the program's own registration
// runs here against a registry in memory, and each write it makes outside
// HKEY_CURRENT_USER becomes one row, in the order it is made. The
// shared-library folder becomes the installer's property [HOSTFOLDER], the
// host's folder value as the program reads it, so the open command names the
// program as "/i" names it.
//
// One row per line, fields separated by tabs: root (0 = HKEY_CLASSES_ROOT),
// key, value name (empty for the default value), value. Key, name and value
// are the table's formatted text: brackets and braces escaped, a binary value
// as "#x" and hexadecimal digits. Texts are in UTF-8, converted from the
// program's code page 932 (msibuild stores them in the package's code page,
// 932 again). A write that the table cannot hold ends the tool with exit
// code 1 and a message, and nothing is printed.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "env/shared_folders.h"
#include "platform/little_endian.h"
#include "platform/registry_memory.h"
#include "platform/text_conversion.h"
#include "platform/win_constants.h"
#include "registration/file_type_registration.h"

namespace {

// Stands for the folder while the registration runs: no constant of the
// program holds this byte.
constexpr char kFolderMarker = '\x01';
constexpr const char* kFolderProperty = "[HOSTFOLDER]";

constexpr const char* kReplacementCharacter = "\xEF\xBF\xBD";

// A program text as the table's formatted text, in UTF-8: "[", "]", "{" and
// "}" would be read as property references or groups, and "[\x]" is the
// table's escape for a character x. (In UTF-8, unlike code page 932, no byte
// of a multi-byte character is one of them.)
std::string Escaped(const std::string& cp932) {
  const std::string text = platform::Cp932ToUtf8(cp932);
  std::string out;
  for (char c : text) {
    if (c == '[' || c == ']' || c == '{' || c == '}')
      out += std::string("[\\") + c + "]";
    else if (c == kFolderMarker)
      out += kFolderProperty;
    else
      out += c;
  }
  return out;
}

std::optional<std::string> RowValue(const platform::RegValue& value, std::string& why) {
  const std::string& data = value.data;
  switch (value.type) {
    case platform::kRegSz: {
      if (data.empty() || data.back() != '\0' || data.find('\0') != data.size() - 1) {
        why = "a string value that is not one terminated text";
        return std::nullopt;
      }
      const std::string text = data.substr(0, data.size() - 1);
      // A Null value means something else in the table.
      if (text.empty()) {
        why = "an empty string value";
        return std::nullopt;
      }
      // A leading "#" marks a number or binary data; "##" stands for "#".
      // (Appended, not "#" + text: GCC 12 at -O3 warns wrongly of an
      // overlapping copy in that operator+, bug 105329.)
      std::string row = text[0] == '#' ? "#" : "";
      row += Escaped(text);
      return row;
    }
    case platform::kRegBinary: {
      std::string hex = "#x";
      char digits[3];
      for (char byte : data) {
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(static_cast<unsigned char>(byte)));
        hex += digits;
      }
      return hex;
    }
    case platform::kRegDword: {
      if (data.size() != 4) break;
      const uint32_t number = platform::ReadU32LE(reinterpret_cast<const uint8_t*>(data.data()));
      // The table's integers are signed.
      if (number > 0x7fffffffu) {
        why = "a number above 2147483647";
        return std::nullopt;
      }
      std::string row = "#";
      row += std::to_string(number);
      return row;
    }
  }
  why = "a value of registry type " + std::to_string(value.type);
  return std::nullopt;
}

}  // namespace

int main() {
  platform::InMemoryRegistry registry;
  registry.PutString(platform::kHkeyLocalMachine, env::kSetupFolderKey, "VOZOD32", std::string(1, kFolderMarker));
  platform::SetRegistryService(&registry);
  registration::RegisterPackageFileType();
  platform::SetRegistryService(nullptr);

  std::vector<std::string> rows;
  for (const platform::RegWrite& write : registry.Writes()) {
    if (write.root == platform::kHkeyCurrentUser) continue;  // each user's own, not the package's
    if (write.root != platform::kHkeyClassesRoot) {
      std::fprintf(stderr, "msi_registry_rows: the registration writes under a root the package does not write: %s\n",
                   write.key.c_str());
      return 1;
    }
    std::string why;
    const std::optional<std::string> value = RowValue(write.value, why);
    if (!value) {
      std::fprintf(stderr, "msi_registry_rows: %s\\%s holds %s, which the Registry table cannot hold\n",
                   write.key.c_str(), write.name.c_str(), why.c_str());
      return 1;
    }
    const std::string row = "0\t" + Escaped(write.key) + "\t" + Escaped(write.name) + "\t" + *value + "\n";
    if (row.find(kReplacementCharacter) != std::string::npos) {
      std::fprintf(stderr, "msi_registry_rows: %s\\%s is not a code page 932 text\n", write.key.c_str(),
                   write.name.c_str());
      return 1;
    }
    rows.push_back(row);
  }
  if (rows.empty()) {
    std::fprintf(stderr, "msi_registry_rows: the registration wrote nothing under HKEY_CLASSES_ROOT\n");
    return 1;
  }
  for (const std::string& row : rows) std::fputs(row.c_str(), stdout);
  return 0;
}
