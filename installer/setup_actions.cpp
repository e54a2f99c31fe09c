// The package's custom actions (a DLL in the package, never installed):
// finding the host's folder (or the one an installed product was installed
// into), refusing an older version over a newer one, and the installing
// user's part of the file-type registration: the installed VURIDEDE.EXE
// writes it itself ("/i"), as that user, and what that changed is recorded so
// that removal takes away exactly that. The entries every user shares are the
// package's own registry rows and need no action here.
#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include <string>
#include <vector>

#include "host_folder.h"
#include "journal_store.h"
#include "registration_journal.h"
#include "registration_undo.h"

namespace {

// How long "VURIDEDE.EXE /i" may take; it writes a few registry values.
constexpr DWORD kRegistrationTimeoutMs = 120000;

std::wstring Property(MSIHANDLE install, const wchar_t* name) {
  DWORD length = 0;
  wchar_t empty[1] = L"";
  if (::MsiGetPropertyW(install, name, empty, &length) != ERROR_MORE_DATA) return L"";
  std::wstring value(length + 1, L'\0');
  length += 1;
  if (::MsiGetPropertyW(install, name, value.data(), &length) != ERROR_SUCCESS) return L"";
  value.resize(length);
  return value;
}

// A line in the installer's log; with INSTALLMESSAGE_ERROR also a message box
// when the installation shows a user interface.
void Report(MSIHANDLE install, INSTALLMESSAGE kind, const std::wstring& text) {
  const MSIHANDLE record = ::MsiCreateRecord(1);
  // Field 0 is the template: the text goes in field 1, so that brackets in a
  // folder name are not read as property references.
  ::MsiRecordSetStringW(record, 0, L"[1]");
  ::MsiRecordSetStringW(record, 1, text.c_str());
  ::MsiProcessMessage(install, kind, record);
  ::MsiCloseHandle(record);
}

void Refuse(MSIHANDLE install, const std::wstring& text) {
  Report(install, INSTALLMESSAGE(INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR), text);
}

void Log(MSIHANDLE install, const std::wstring& text) { Report(install, INSTALLMESSAGE_INFO, text); }

// Runs "<program> /i" and waits for it to end.
bool RunRegistration(MSIHANDLE install, const std::wstring& program) {
  std::wstring commandLine = L"\"" + program + L"\" /i";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
    Log(install, L"ファイルの種類の登録: " + program + L" を起動できません (エラー " +
                     std::to_wstring(::GetLastError()) + L")");
    return false;
  }
  ::CloseHandle(process.hThread);
  const bool ended = ::WaitForSingleObject(process.hProcess, kRegistrationTimeoutMs) == WAIT_OBJECT_0;
  if (!ended) {
    ::TerminateProcess(process.hProcess, 1);
    Log(install, L"ファイルの種類の登録: " + program + L" /i が終わりません");
  }
  ::CloseHandle(process.hProcess);
  return ended;
}

// A string value under HKEY_CURRENT_USER, the key created where missing.
bool SetUserString(const std::wstring& key, const wchar_t* name, const std::wstring& text) {
  HKEY opened = nullptr;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        &opened, nullptr) != ERROR_SUCCESS)
    return false;
  const LSTATUS result = ::RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(opened);
  return result == ERROR_SUCCESS;
}

std::wstring Counted(int count, const wchar_t* what) { return std::to_wstring(count) + L" " + what; }

}  // namespace

// Immediate, before costing: the folder becomes INSTALLDIR. An installed
// product stays where it was installed: AppSearch has read the folder that
// its install remembered into HOSTFOLDER, and the host's value, which may be
// gone or name another folder by now, is not looked at. Otherwise the host's
// folder is used, and remembered (the package's row HostFolder = [HOSTFOLDER]).
// A first install without it is refused, changing nothing; a repair or
// removal that finds neither goes on.
extern "C" UINT __stdcall FindHostFolder(MSIHANDLE install) {
  const bool installed = !Property(install, L"Installed").empty();
  const std::wstring remembered = Property(install, L"HOSTFOLDER");
  if (installed && !remembered.empty()) {
    ::MsiSetPropertyW(install, L"INSTALLDIR", remembered.c_str());
    Log(install, L"インストールしたフォルダ: " + remembered);
    return ERROR_SUCCESS;
  }
  const setup::HostFolder host = setup::FindHostFolder();
  if (host.state == setup::HostFolderState::kFound) {
    ::MsiSetPropertyW(install, L"HOSTFOLDER", host.path.c_str());
    ::MsiSetPropertyW(install, L"INSTALLDIR", host.path.c_str());
    Log(install, L"スティコラの共有フォルダ: " + host.path);
    return ERROR_SUCCESS;
  }
  std::wstring text;
  if (host.state == setup::HostFolderState::kNoValue)
    text = L"スティコラの共有フォルダがレジストリに登録されていないため、インストールできません。\n"
           L"スティコラをインストールしてから、もう一度実行してください。\n"
           L"(HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmark\\Common\\SETUP\\Folder の値 Vozod32)";
  else
    text = L"レジストリに登録されているスティコラの共有フォルダ " + host.path +
           L" が見つからないため、インストールできません。\n"
           L"スティコラを修復またはインストールし直してから、もう一度実行してください。\n"
           L"(HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillmark\\Common\\SETUP\\Folder の値 Vozod32)";
  if (installed) {
    Log(install, L"インストール済みの製品の変更なので続けます: " + text);
    return ERROR_SUCCESS;
  }
  Refuse(install, text);
  return ERROR_INSTALL_FAILURE;
}

// Immediate, where a newer version of the package is installed already.
extern "C" UINT __stdcall RefuseDowngrade(MSIHANDLE install) {
  Refuse(install, L"この用紙情報追加ツールより新しい版がインストールされているため、インストールできません。\n"
                  L"古い版に戻すときは、新しい版をアンインストールしてから実行してください。");
  return ERROR_INSTALL_FAILURE;
}

// Deferred, as the installing user, once the program and the shared entries
// are in place. CustomActionData: the key of the package's Active Setup
// entry (a GUID without braces), its version and the program's full path,
// separated by "|" (which no path holds). Runs the program's registration
// mode, marks Active Setup's entry as done for this user (as Windows does
// after it runs the entry, so that the next logon does not run it again), and
// records what changed, added to what earlier runs recorded. Where the
// shared entries are already as "/i" writes them, only this user's own
// changes are recorded.
extern "C" UINT __stdcall RegisterUserFileType(MSIHANDLE install) {
  const std::wstring data = Property(install, L"CustomActionData");
  const size_t first = data.find(L'|');
  const size_t second = first == std::wstring::npos ? first : data.find(L'|', first + 1);
  if (second == std::wstring::npos) {
    Log(install, L"ファイルの種類の登録: CustomActionData が正しくありません: " + data);
    return ERROR_INSTALL_FAILURE;
  }
  const std::wstring activeSetupKey =
      L"Software\\Microsoft\\Active Setup\\Installed Components\\{" + data.substr(0, first) + L"}";
  const std::wstring activeSetupVersion = data.substr(first + 1, second - first - 1);
  const std::wstring program = data.substr(second + 1);

  const std::vector<setup::WatchedKey> alsoWatched{{HKEY_CURRENT_USER, activeSetupKey}};
  const setup::RegistrySnapshot before = setup::RegistrySnapshot::Take(alsoWatched);
  if (!RunRegistration(install, program)) return ERROR_INSTALL_FAILURE;
  if (!SetUserString(activeSetupKey, L"Version", activeSetupVersion))
    Log(install, L"ファイルの種類の登録: Active Setup の完了をこのユーザーに記録できません");
  const setup::Journal changes = before.ChangesUntil(setup::RegistrySnapshot::Take(alsoWatched));
  setup::Journal journal = setup::LoadJournal().value_or(setup::Journal{});
  journal.Merge(changes);
  if (!journal.Empty() && !setup::SaveJournal(journal)) {
    Log(install, L"ファイルの種類の登録: 変更の記録を書き込めません");
    return ERROR_INSTALL_FAILURE;
  }
  int added = 0, replaced = 0;
  for (const setup::ValueChange& change : changes.values) ++(change.before ? replaced : added);
  Log(install, L"ファイルの種類の登録 (" + program + L" /i): 値 " + Counted(added, L"個を追加、") +
                   Counted(replaced, L"個を変更、キー ") + Counted(static_cast<int>(changes.keys.size()), L"個を作成"));
  return ERROR_SUCCESS;
}

// Deferred, as the removing user, before the files go (also the rollback of
// RegisterUserFileType): takes back what this user's record says, then the
// record. Other users' entries are in their own profiles, out of reach.
extern "C" UINT __stdcall UndoUserFileTypeRegistration(MSIHANDLE install) {
  const std::optional<setup::Journal> journal = setup::LoadJournal();
  // The record goes first: the key it lives under may be one the
  // registration created, which must be empty to be deleted.
  setup::DeleteJournal();
  if (!journal) return ERROR_SUCCESS;
  const setup::UndoCounts counts = setup::Undo(*journal);
  Log(install, L"ファイルの種類の登録の取り消し (このユーザー): 値 " + Counted(counts.deleted, L"個を削除、") +
                   Counted(counts.restored, L"個を元に戻し、") +
                   Counted(counts.left, L"個はその後変更されたので残し、キー ") +
                   Counted(counts.keysDeleted, L"個を削除"));
  return ERROR_SUCCESS;
}
