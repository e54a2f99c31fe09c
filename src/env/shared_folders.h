#pragma once
// Registry look-ups of the installed folders: the shared-library folder
// (value "Vozod32") and the host application's folder (value "Stikora"), both
// under HKEY_LOCAL_MACHINE "SOFTWARE\Quillmark\Common\SETUP\Folder".
#include <cstdint>
#include <string>

namespace env {

inline constexpr const char* kSetupFolderKey = "SOFTWARE\\Quillmark\\Common\\SETUP\\Folder";

// Whether a registry look-up got as far as its caller needs.
enum class [[nodiscard]] LookUpResult { kFailed = 0, kDone = 1 };

// Stores the shared-library folder into folder. A missing key or value is no
// failure: folder is then left as it was. kFailed only when memory runs out.
LookUpResult GetSharedLibraryFolder(std::string& folder);

// Win32 style: byteCount receives the size of the "Stikora" value; with a
// buffer (of byteCount bytes on entry) the value is read into it as well.
// Without a buffer the answer is kDone once the key could be opened; with
// one, kDone when the value was read.
LookUpResult ReadHostFolder(char* buffer, uint32_t& byteCount);

}  // namespace env
