// The package's custom actions (a DLL in the package, never installed):
// finding the host's folder, refusing an older version over a newer one, and
// the file-type registration: the installed VURIDEDE.EXE writes it itself
// ("/i"), and what that changed is recorded so that removal takes away exactly
// that.
#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include <string>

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

std::wstring Counted(int count, const wchar_t* what) { return std::to_wstring(count) + L" " + what; }

}  // namespace

// Immediate, before costing: the host's folder becomes INSTALLDIR. A first
// install without it is refused, changing nothing; a repair or removal goes
// on where it is gone.
extern "C" UINT __stdcall FindHostFolder(MSIHANDLE install) {
  const setup::HostFolder host = setup::FindHostFolder();
  if (host.state == setup::HostFolderState::kFound) {
    ::MsiSetPropertyW(install, L"INSTALLDIR", host.path.c_str());
    Log(install, L"スティコラの共有フォルダ: " + host.path);
    return ERROR_SUCCESS;
  }
  const bool installed = !Property(install, L"Installed").empty();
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

// Deferred, as the installing user, once the program is in place
// (CustomActionData: its full path). Runs the program's registration mode and
// records what it changed, added to what earlier runs recorded.
extern "C" UINT __stdcall RegisterFileType(MSIHANDLE install) {
  const std::wstring program = Property(install, L"CustomActionData");
  const setup::RegistrySnapshot before = setup::RegistrySnapshot::Take();
  if (!RunRegistration(install, program)) return ERROR_INSTALL_FAILURE;
  const setup::Journal changes = before.ChangesUntil(setup::RegistrySnapshot::Take());
  for (const auto& [root, storeRoot] : {std::pair{HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE},
                                        std::pair{HKEY_CURRENT_USER, HKEY_CURRENT_USER}}) {
    setup::Journal journal = setup::LoadJournal(storeRoot).value_or(setup::Journal{});
    journal.Merge(changes.Under(root));
    if (!journal.Empty() && !setup::SaveJournal(storeRoot, journal)) {
      Log(install, L"ファイルの種類の登録: 変更の記録を書き込めません");
      return ERROR_INSTALL_FAILURE;
    }
  }
  int added = 0, replaced = 0;
  for (const setup::ValueChange& change : changes.values) ++(change.before ? replaced : added);
  Log(install, L"ファイルの種類の登録 (" + program + L" /i): 値 " + Counted(added, L"個を追加、") +
                   Counted(replaced, L"個を変更、キー ") + Counted(static_cast<int>(changes.keys.size()), L"個を作成"));
  return ERROR_SUCCESS;
}

// Deferred, as the removing user, before the files go (also the rollback of
// RegisterFileType): takes back what the records say, then the records.
extern "C" UINT __stdcall UndoFileTypeRegistration(MSIHANDLE install) {
  for (HKEY storeRoot : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    const std::optional<setup::Journal> journal = setup::LoadJournal(storeRoot);
    // The records go first: the keys they live under may be ones the
    // registration created, which must be empty to be deleted.
    setup::DeleteJournal(storeRoot);
    if (!journal) continue;
    const setup::UndoCounts counts = setup::Undo(*journal);
    Log(install, std::wstring(L"ファイルの種類の登録の取り消し (") +
                     (storeRoot == HKEY_LOCAL_MACHINE ? L"全ユーザー" : L"このユーザー") + L"): 値 " +
                     Counted(counts.deleted, L"個を削除、") + Counted(counts.restored, L"個を元に戻し、") +
                     Counted(counts.left, L"個はその後変更されたので残し、キー ") +
                     Counted(counts.keysDeleted, L"個を削除"));
  }
  return ERROR_SUCCESS;
}
