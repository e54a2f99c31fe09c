#include "env/preflight.h"

#include <cstdint>
#include <new>
#include <optional>
#include <vector>

#include "env/file_helpers.h"
#include "env/paper_dll.h"
#include "env/shared_folders.h"
#include "platform/library.h"
#include "platform/message_box.h"
#include "platform/win_constants.h"

namespace env {
namespace {

constexpr const char* kWarningCaption = "警告";
constexpr const char* kErrorCaption = "エラー";
constexpr const char* kHostRunningText =
    "スティコラが起動中の時は，用紙情報を更新できません。\n"
    "そのまま継続する場合は，スティコラを終了させて，再試行を押してください。";
constexpr const char* kPaperDllInUseText =
    "用紙情報を使用しているアプリケーションが起動していますので用紙情報を更新できません。\n"
    "そのまま継続する場合は，起動中のアプリケーションを終了させて，再試行を押してください。";
constexpr const char* kNoPaperDllText = "この環境では使用できません。";
constexpr const char* kVersionRefusedText =
    "この用紙情報は，現在インストールされている用紙情報追加ツールでは扱えないバージョンです。\n"
    "新しい用紙情報追加ツールを取得してください。";

// Keeps asking while folder\name is locked: go on once it is free, stop
// when the user chose Cancel.
CheckOutcome WaitUntilFree(const std::string& folder, const std::string& name, const char* text) {
  while (IsProgramFileInUse(folder, name)) {
    if (platform::ShowMessageBox(text, kWarningCaption, platform::kMbRetryCancel) != platform::kIdRetry)
      return CheckOutcome::Stop(text);
  }
  return {};
}

// Shows the error and stops.
CheckOutcome StopWithError(const char* text) {
  platform::ShowMessageBox(text, kErrorCaption, platform::kMbOk);
  return CheckOutcome::Stop(text);
}

// Version 0.x, 1.0 and 1.1 are the paper data this program understands.
bool IsAcceptedVersion(unsigned short major, unsigned char minor) {
  return major == 0 || (major == 1 && minor <= 1);
}

}  // namespace

int IsProgramFileInUse(const std::string& folder, const std::string& name) {
  const std::optional<std::string> path = JoinPath(folder, name);
  if (!path) return 0;  // a path that does not fit names no file
  return IsPlainFile(*path) == 1 && (IsFileLocked(folder, name) & 2) ? 1 : 0;
}

CheckOutcome CheckHostNotRunning() {
  try {
    uint32_t byteCount = 0;
    (void)ReadHostFolder(nullptr, byteCount);  // no key leaves the size at 0
    if (byteCount == 0) return {};  // no host installed: nothing to wait for
    std::vector<char> buffer(static_cast<size_t>(byteCount) + 1, '\0');
    if (ReadHostFolder(buffer.data(), byteCount) != LookUpResult::kDone) return {};
    const std::string hostFolder(buffer.data());
    return WaitUntilFree(hostFolder, kHostProgramName, kHostRunningText);
  } catch (const std::bad_alloc&) {
    return CheckOutcome::Stop();
  }
}

CheckOutcome CheckPaperDllNotInUse() {
  try {
    std::string folder;
    if (GetSharedLibraryFolder(folder) != LookUpResult::kDone) return CheckOutcome::Stop();
    return WaitUntilFree(folder, kPaperDllFileName, kPaperDllInUseText);
  } catch (const std::bad_alloc&) {
    return CheckOutcome::Stop();
  }
}

CheckOutcome CheckPaperDataVersion() {
  platform::LibraryService& libraries = platform::Libraries();
  const platform::LibraryHandle library = libraries.Load(kPaperDllName);
  const auto getVersion =
      library ? reinterpret_cast<GetQplVersionFunction>(libraries.GetProc(library, kGetQplVersionExport)) : nullptr;
  if (!getVersion) {
    if (library) libraries.Free(library);
    return StopWithError(kNoPaperDllText);
  }
  unsigned short major = 0;
  unsigned char minor = 0;
  getVersion(&major, &minor);
  libraries.Free(library);
  if (IsAcceptedVersion(major, minor)) return {};
  return StopWithError(kVersionRefusedText);
}

}  // namespace env
