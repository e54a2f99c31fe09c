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
. "$(dirname "$0")/registration_entries.sh"

uninstall='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\NetscapeNavigator 4.79 (ja)'
folder='HKLM\SOFTWARE\Quillmark\Common\SETUP\Folder'

run_wine() { "$wine" "$@" </dev/null 2>/dev/null; }
clean() {
  for key in 'HKCR\MIME\Database\Content Type\application/x-qm-download-paper' 'HKCR\.qpm' 'HKCR\qpmfile' \
             'HKCU\SOFTWARE\Quillmark\Fetchwell' 'HKCU\Software\Netscape' "$uninstall" "$folder"; do
    run_wine reg delete "$key" /f >/dev/null || true
  done
}
fail() { echo "FAILED: $*" >&2; exit 1; }
expect_nothing_registered() {
  for key in "${registration_keys[@]}"; do
    [ -z "$(registration_query "$key")" ] || fail "$1: $key was written"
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

expected=$(expected_registration 'C:\Quillmark\Common\VURIDEDE.EXE')

for round in first second; do
  run_wine "$program" /i 'C:\downloads\papers.qpm' || fail "/i ($round): exit status $?"
  actual=$(registration_listing)
  if [ "$actual" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    fail "registry after the $round /i"
  fi
done

clean
echo "registration entries as expected"
