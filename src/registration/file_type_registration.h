#pragma once
// Registration mode: ties the package file type (MIME type
// "application/x-qm-download-paper", extension "qpm") to this program in the
// registry: the MIME database, the extension and its file class with the open
// command, the download manager Fetchwell's type table and, where Netscape
// Navigator is installed, its external-viewer entries. Nothing is shown or
// reported; a step that fails is skipped and the later ones still run.
#include <string>

#include "registration/registry_values.h"

namespace registration {

inline constexpr const char* kPackageMimeType = "application/x-qm-download-paper";
inline constexpr const char* kPackageExtension = "qpm";
inline constexpr const char* kPackageDescription = "QM用紙情報ダウンロード用ファイル";

// All the writes, in their fixed order. May be run any number of times.
void RegisterPackageFileType();

// Every key that RegisterPackageFileType writes values to, under its root.
// The installer records these keys (and the keys above them) before and after
// it runs the registration, so that removing the program takes away exactly
// what the registration added.
struct RegisteredKey {
  platform::RegKey root;
  const char* path;
};
inline constexpr RegisteredKey kRegisteredKeys[] = {
    {platform::kHkeyClassesRoot, "MIME\\Database\\Content Type\\application/x-qm-download-paper"},
    {platform::kHkeyClassesRoot, ".qpm"},
    {platform::kHkeyClassesRoot, "qpmfile"},
    {platform::kHkeyClassesRoot, "qpmfile\\shell\\open\\command"},
    {platform::kHkeyCurrentUser, "SOFTWARE\\Quillmark\\Fetchwell\\2.0\\Types\\application/x-qm-download-paper"},
    {platform::kHkeyCurrentUser, "Software\\Netscape\\Netscape Navigator\\Viewers"},
    {platform::kHkeyCurrentUser, "Software\\Netscape\\Netscape Navigator\\Suffixes"},
};

// HKCR "MIME\Database\Content Type\<mime>": "Extension" = ".<ext>".
void RegisterMimeType(const std::string& mimeType, const std::string& extension);
// HKCR ".<ext>": default = "<ext>file", then "Content Type" = the MIME type.
void RegisterExtension(const std::string& mimeType, const std::string& extension);
// HKCR "<ext>file": default = description, then "EditFlags" (open is safe).
void RegisterProgId(const std::string& extension, const std::string& description);
// HKCR "<ext>file\shell\open\command": default = "<program>" "%1".
void RegisterOpenCommand(const std::string& extension);

// HKCU Fetchwell type key of the MIME type: Action, Application, Extensions,
// ProgID in this order; kWritten when all four were written.
WriteResult RegisterFetchwellType(const std::string& extension);

// Netscape Navigator's viewer, TYPE<n> and suffix values; kWritten on success
// or when Navigator is not installed, kFailed on a failed write.
WriteResult RegisterNetscapeHelper(const std::string& extension);

// Whether a sub-key name of the system's uninstall key begins with the
// prefix (case-sensitive).
bool IsNetscapeInstalled(const std::string& prefix);

}  // namespace registration
