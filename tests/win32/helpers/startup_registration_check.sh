#!/usr/bin/env bash
# startup_registration_check.sh PREFIX VURIDEDE.EXE
# Runs the real program under Wine and checks the registry with "reg query":
# without arguments, or with only another switch, it ends and writes nothing;
# with "/i" (and a package path that must be ignored) it leaves exactly the
# file-type entries; a second "/i" leaves the same entries (one TYPE value).
set -euo pipefail
WINEPREFIX=$1
program=$2
. "$(dirname "$0")/../../../scripts/wine-env.sh"

mime='application/x-qm-download-paper'
keys=(
  "HKCR\\MIME\\Database\\Content Type\\$mime"
  'HKCR\.qpm'
  'HKCR\qpmfile'
  'HKCR\qpmfile\shell\open\command'
  "HKCU\\SOFTWARE\\Quillmark\\Fetchwell\\2.0\\Types\\$mime"
  'HKCU\Software\Netscape\Netscape Navigator\Viewers'
  'HKCU\Software\Netscape\Netscape Navigator\Suffixes'
)
uninstall='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\NetscapeNavigator 4.79 (ja)'
folder='HKLM\SOFTWARE\Quillmark\Common\SETUP\Folder'

run_wine() { "$wine" "$@" </dev/null 2>/dev/null; }
# The listing of one key in UTF-8, without carriage returns and blank lines;
# nothing for a key that does not exist ("reg" then fails).
query() {
  local listing
  listing=$(run_wine reg query "$1") || return 0
  echo "$listing" | iconv -f CP932 -t UTF-8 | tr -d '\r' | sed '/^$/d'
}
clean() {
  for key in 'HKCR\MIME\Database\Content Type\application/x-qm-download-paper' 'HKCR\.qpm' 'HKCR\qpmfile' \
             'HKCU\SOFTWARE\Quillmark\Fetchwell' 'HKCU\Software\Netscape' "$uninstall" "$folder"; do
    run_wine reg delete "$key" /f >/dev/null || true
  done
}
fail() { echo "FAILED: $*" >&2; exit 1; }
expect_nothing_registered() {
  for key in "${keys[@]}"; do
    [ -z "$(query "$key")" ] || fail "$1: $key was written"
  done
}

clean
run_wine "$program" || fail "no argument: exit status $?"
expect_nothing_registered "no argument"
run_wine "$program" /p || fail "/p: exit status $?"
expect_nothing_registered "/p"
run_wine "$program" /install || fail "/install: exit status $?"
expect_nothing_registered "/install"

run_wine reg add "$folder" /v VOZOD32 /d 'C:\Quillmark\Common' /f >/dev/null
run_wine reg add "$uninstall" /f >/dev/null

expected=$(cat <<'END'
HKEY_CLASSES_ROOT\MIME\Database\Content Type\application/x-qm-download-paper
    Extension    REG_SZ    .qpm
HKEY_CLASSES_ROOT\.qpm
    (既定)    REG_SZ    qpmfile
    Content Type    REG_SZ    application/x-qm-download-paper
HKEY_CLASSES_ROOT\qpmfile
    (既定)    REG_SZ    QM用紙情報ダウンロード用ファイル
    EditFlags    REG_BINARY    00000100
HKEY_CLASSES_ROOT\qpmfile\shell
HKEY_CLASSES_ROOT\qpmfile\shell\open\command
    (既定)    REG_SZ    "C:\Quillmark\Common\VURIDEDE.EXE" "%1"
HKEY_CURRENT_USER\SOFTWARE\Quillmark\Fetchwell\2.0\Types\application/x-qm-download-paper
    Action    REG_DWORD    0x1
    Application    REG_SZ    C:\Quillmark\Common\VURIDEDE.EXE
    Extensions    REG_SZ    qpm
    ProgID    REG_SZ    
HKEY_CURRENT_USER\Software\Netscape\Netscape Navigator\Viewers
    application/x-qm-download-paper    REG_SZ    C:\Quillmark\Common\VURIDEDE.EXE
    TYPE0    REG_SZ    application/x-qm-download-paper
HKEY_CURRENT_USER\Software\Netscape\Netscape Navigator\Suffixes
    application/x-qm-download-paper    REG_SZ    qpm
END
)

for round in first second; do
  run_wine "$program" /i 'C:\downloads\papers.qpm' || fail "/i ($round): exit status $?"
  actual=$(for key in "${keys[@]}"; do query "$key"; done)
  if [ "$actual" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    fail "registry after the $round /i"
  fi
done

clean
echo "registration entries as expected"
