#pragma once
// The host's shared-library folder, as the installer finds it: the value
// "Vozod32" of HKEY_LOCAL_MACHINE "SOFTWARE\Quillmark\Common\SETUP\Folder"
// (read in the 32-bit view, where the host's installer wrote it), which must
// name an existing folder.
#include <string>

namespace setup {

enum class HostFolderState { kFound, kNoValue, kNoFolder };

struct HostFolder {
  HostFolderState state = HostFolderState::kNoValue;
  std::wstring path;  // the value as written, for kFound and kNoFolder
};

HostFolder FindHostFolder();

}  // namespace setup
