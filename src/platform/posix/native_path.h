#pragma once
// The boundary between the system's paths (Shift-JIS, backslash-separated)
// and Linux paths (UTF-8, slash-separated).
#include <cstdint>
#include <string>

namespace platform::posix {

// "\tmp\表\a.qpl" -> "/tmp/表/a.qpl" in UTF-8: a backslash that is not a trail
// byte becomes "/". When the path does not exist as spelled, each component
// is looked up without regard to ASCII case, as Windows file systems do.
std::string ToNativePath(const std::string& path);
// The same; listed is false only when the path's folder, as last read, does
// not hold the name in any spelling (so the entry is most likely new).
std::string ToNativePath(const std::string& path, bool& listed);

// This process made or removed the entry at a native path: folders whose
// names are kept for the look-up above stay known without a new read.
void NoteNameAdded(const std::string& nativePath);
void NoteNameRemoved(const std::string& nativePath);
// Drops every folder's kept names: the next look-up reads the folder again.
void ForgetKnownFolders();

// A UTF-8 file name from the file system, in code page 932 (unchanged when it
// cannot be converted).
std::string FromNativeName(const std::string& name);

// A Linux path (UTF-8, "/") in the system's form.
std::string FromNativePath(const std::string& path);

// errno -> Win32 error code.
uint32_t ErrnoToWin32(int error);

}  // namespace platform::posix
