#!/usr/bin/env bash
# release-msi-test.sh: the installer package that release.sh made
# (build/mingw-i686-release/paper-helper-<version>.msi), installed, used,
# upgraded, repaired and removed under 32-bit Wine as an administrator does it
# (msiexec /qn with a log), in the release tree's Wine prefix. The test
# command runs it after release.sh; nothing is built again but, where missing,
# the stand-in ZIZIDUR.DLL, demo_builder and dialog_driver of the 32-bit test
# tree.
#
#   refusal: without the host's folder value, and with one that names no
#     folder, the install fails (exit code not 0), its log says why, and the
#     registry export afterwards equals the one before;
#   upgrade: a package of a lower version is installed, then the release's:
#     one product is listed, with the release's name and version, and the
#     installed programs are the zip's, byte for byte; the lower version over
#     it is refused, its log says why;
#   the installed program: the file-type registration is there (as the
#     registration check of the program expects it, with a TYPE value and a
#     suffix value that were there before); the shared entries are the
#     package's own rows, exactly as "/i" writes them (the installing user's
#     "/i", which runs after them, found nothing to change there); the
#     Active Setup entry runs "/i" with the package's version, and the
#     installing user is marked as done; VURIDEDE.EXE runs the demo package
#     from the host's folder, as the shell's open command starts it, and
#     qpm.exe finds the host's library there;
#   another user: with a second user's HKEY_CURRENT_USER (a hive saved
#     before the install) in place of the installing user's, Active Setup's
#     entry is run as Windows runs it at that user's logon, and that user
#     gets the per-user entries;
#   repair: the repair that msiexec /f asks for brings back a deleted
#     VURIDEDE.EXE into the folder it was installed into, with the host's
#     value gone, and so does installing the same version again;
#   removal, with the host's value gone: the files are gone, and the registry
#     export equals the one made before the first install, but for Wine's own
#     entries named below.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/mingw-i686-release
tests=build/mingw-i686
if ! ./scripts/kernel-runs-32bit.sh || [ ! -x "$(cat "$build/wine-loader" 2>/dev/null)" ]; then
  echo "release-msi-test: no 32-bit Wine here, so the package is not installed"
  exit 0
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
msi=$PWD/$build/paper-helper-$version.msi
zip=$PWD/$build/paper-helper-$version-win32.zip
[ -f "$msi" ] && [ -f "$zip" ] || { echo "release-msi-test: run scripts/release.sh first" >&2; exit 1; }

cmake --preset mingw-i686 >/dev/null
cmake --build --preset mingw-i686 --target zizidur demo_builder dialog_driver >/dev/null
dll=$PWD/$tests/tools/zizidur/ZIZIDUR.DLL
builder=$PWD/$tests/tools/demo/demo_builder.exe
driver=$PWD/$tests/tools/dialog_driver/dialog_driver.exe

PAPERHELPER_WINE=$(cat "$build/wine-loader") WINEPREFIX=$PWD/$build/wineprefix
export PAPERHELPER_WINE WINEPREFIX
. scripts/wine-env.sh
. tests/win32/helpers/registration_entries.sh

work=$(mktemp -d)
app_pid=
cleanup() {
  [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
  ./scripts/wine-session.sh stop "$WINEPREFIX"
  [ -n "${KEEP_WORK:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
status=0
fail() { echo "FAILED: $*"; status=1; }
tab=$'\t'

folder_key='HKLM\SOFTWARE\Quillmark\Common\SETUP\Folder'
uninstall_key='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall'
netscape_key="$uninstall_key\\NetscapeNavigator 4.79 (ja)"
viewers_key='HKCU\Software\Netscape\Netscape Navigator\Viewers'
suffixes_key='HKCU\Software\Netscape\Netscape Navigator\Suffixes'
reg() { "$wine" reg "$@" </dev/null >/dev/null 2>&1; }
property() { msiinfo export "$1" Property | tr -d '\r' | sed -n "s/^$2\t//p"; }
# One value's data as reg lists it, in UTF-8; nothing where it is missing.
reg_value() {
  "$wine" reg query "$1" /v "$2" </dev/null 2>/dev/null | iconv -f CP932 -t UTF-8 | tr -d '\r' |
    sed -n -E "s/^ +$2 +REG_[A-Z_]+ +//p" || true
}

# A package of a lower version, whose VURIDEDE.EXE differs from the release's
# by one byte at its end, so that the upgrade's copy can be told apart.
lower=$(echo "$version" | awk -F. '$1 > 0 { print $1 - 1 ".0.0"; next } $2 > 0 { print "0." $2 - 1 ".0"; next }
                                    $3 > 0 { print "0.0." $3 - 1 }')
[ -n "$lower" ] || { echo "release-msi-test: no version is lower than $version" >&2; exit 1; }
mkdir "$work/zip" "$work/lower"
(cd "$work/zip" && cmake -E tar xf "$zip")
shipped=$(ls -d "$work/zip"/paper-helper-*-win32)
cp "$shipped/qpm.exe" "$work/lower/"
build/host-tools/tools/msi_registry_rows/msi_registry_rows >"$work/lower/shared-registry-rows.txt"
{ cat "$shipped/VURIDEDE.EXE"; printf 'x'; } >"$work/lower/VURIDEDE.EXE"
i686-w64-mingw32-strip -o "$work/lower/PAPERHELPER_SETUP.DLL" "$build/installer/PAPERHELPER_SETUP.DLL"
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) ./scripts/make-msi.sh "$lower" "$work/lower" "$work/lower.msi"
release_code=$(property "$msi" ProductCode)
# The package's Active Setup entry (HKLM, the 32-bit view; the same key in
# each user's HKEY_CURRENT_USER marks it done), the installing user's record
# of the registration and the package's remembered folder.
active_setup_key=$(msiinfo export "$msi" Registry | tr -d '\r' | awk -F'\t' '$4 == "StubPath" { print $3 }' | sed 's/\\$//')
journal_key='HKCU\SOFTWARE\Quillmark\Paper Helper'
remembered_key='HKLM\SOFTWARE\Quillmark\Paper Helper'
lower_code=$(property "$work/lower.msi" ProductCode)
product_name=$(property "$msi" ProductName)

# msiexec ACTION PACKAGE LOG [PROPERTY=VALUE...]: silently, with a verbose
# log; prints the exit code (Wine hands on its low byte: 1603 comes out as 67).
msiexec() {
  local code=0
  "$wine" msiexec "$1" "$(windows_path "$2")" /qn /l*v "$(windows_path "$work/$3.log")" "${@:4}" </dev/null \
    >/dev/null 2>&1 || code=$?
  echo $code
}
# (grep reads the whole log: with -q it would stop the pipe early.)
log_says() { iconv -f CP932 -t UTF-8 "$work/$1.log" | tr -d '\r' | grep -F "$2" >/dev/null; }
# The whole registry (every hive regedit exports), in UTF-8.
export_registry() {
  "$wine" regedit /E "$(windows_path "$work/$1.reg")" </dev/null >/dev/null 2>&1
  iconv -f UTF-16LE -t UTF-8 "$work/$1.reg" | tr -d '\r' >"$work/$1.txt"
}
# Keys that Wine itself adds or changes while it runs programs and
# installers, and keeps: a display device key for each desktop it starts,
# the display adapter's driver date and the count of service manager starts
# (both written again when a session starts), the mouse settings of a
# program's session, and the installer's own keys for products, features and
# upgrade codes, left empty when the last product goes.
wine_own='^\[(HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Video\\'
wine_own+='|HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Class\\\{4D36E968-E325-11CE-BFC1-08002BE10318\}\\'
wine_own+='|HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\ServiceCurrent\]'
wine_own+='|HKEY_USERS\\[^\\]+\\Software\\Wine\\Temporary System Parameters(\\|\])'
wine_own+='|HKEY_LOCAL_MACHINE\\Software\\Classes\\Installer(\\Features|\\Products|\\UpgradeCodes)?\]$)'
# The registry exports A and B compared key by key, Wine's own keys left out;
# prints the differences.
without_wine_own() { skip=$wine_own awk '/^\[/ { drop = $0 ~ ENVIRON["skip"] } !drop' "$work/$1.txt"; }
registry_differences() { diff <(without_wine_own "$1") <(without_wine_own "$2") || true; }
same_registry() {  # name export-a export-b
  local differences
  differences=$(registry_differences "$2" "$3")
  [ -z "$differences" ] || { echo "$differences" | head -40; fail "$1: the registry differs"; }
}

./scripts/wine-session.sh start "$WINEPREFIX"
# What an earlier, failed run may have left.
for code in "$release_code" "$lower_code"; do
  if reg query "$uninstall_key\\$code"; then "$wine" msiexec /x "$code" /qn </dev/null >/dev/null 2>&1 || true; fi
done
for key in "$folder_key" "$netscape_key" 'HKCU\Software\Netscape' "HKCU\\$active_setup_key" "$journal_key" \
           "$remembered_key"; do
  reg delete "$key" /f || true
done
# The host's key, still without the folder value.
reg add "$folder_key" /f
# Another user of this PC, who never registered the file type: the user hive
# as it is now, before the installing user's browser settings below.
./scripts/wine-session.sh stop "$WINEPREFIX"
cp "$WINEPREFIX/user.reg" "$work/other-user.reg"
./scripts/wine-session.sh start "$WINEPREFIX"

# A host installation: the shared-library folder with the library and the
# demo's paper files; a download package. Netscape Navigator is installed,
# its viewers key lists another type, and another program's suffix value
# for the package type is there, to be replaced and given back.
mkdir -p "$work/Common"
shared=$(windows_path "$work/Common")
cp "$dll" "$work/Common/ZIZIDUR.DLL"
"$wine" "$builder" install "$shared" </dev/null >/dev/null
"$wine" "$builder" package "$(windows_path "$work/download.qpm")" </dev/null >/dev/null
reg add "$netscape_key" /f
reg add "$viewers_key" /v TYPE0 /d application/pdf /f
reg add "$suffixes_key" /v "$registration_mime" /d other-helper /f
export_registry before

echo "== refusal without the host's folder"
code=$(msiexec /i "$msi" refused-no-value)
echo "install without the Vozod32 value: exit code $code"
[ "$code" -ne 0 ] || fail "installed without the host's folder value"
log_says refused-no-value "スティコラの共有フォルダがレジストリに登録されていないため、インストールできません。" ||
  fail "the log does not say that the folder value is missing"
reg add "$folder_key" /v Vozod32 /d "$(windows_path "$work/NoSuchFolder")" /f
code=$(msiexec /i "$msi" refused-no-folder)
echo "install with a Vozod32 value that names no folder: exit code $code"
[ "$code" -ne 0 ] || fail "installed into a folder that does not exist"
log_says refused-no-folder "$(windows_path "$work/NoSuchFolder") が見つからないため、インストールできません。" ||
  fail "the log does not say that the folder does not exist"
reg delete "$folder_key" /v Vozod32 /f
export_registry after-refusal
same_registry "refused installs" before after-refusal
[ ! -e "$work/Common/VURIDEDE.EXE" ] && [ ! -e "$work/NoSuchFolder" ] || fail "a refused install wrote files"

echo "== install of $lower, then upgrade to $version"
reg add "$folder_key" /v Vozod32 /d "$shared" /f
code=$(msiexec /i "$work/lower.msi" install-lower)
[ "$code" -eq 0 ] || fail "the install of $lower ended with $code"
cmp -s "$work/lower/VURIDEDE.EXE" "$work/Common/VURIDEDE.EXE" || fail "$lower's VURIDEDE.EXE is not in the host's folder"
code=$(msiexec /i "$msi" upgrade)
[ "$code" -eq 0 ] || fail "the upgrade to $version ended with $code"
for program in VURIDEDE.EXE qpm.exe; do
  cmp -s "$shipped/$program" "$work/Common/$program" || fail "the installed $program is not the zip's"
done
listed=$("$wine" reg query "$uninstall_key" /s </dev/null 2>/dev/null | iconv -f CP932 -t UTF-8 | tr -d '\r' |
         grep -c "DisplayName.*paper helper" || true)
shown=$("$wine" reg query "$uninstall_key\\$release_code" </dev/null 2>/dev/null | iconv -f CP932 -t UTF-8 | tr -d '\r' |
        sed -n -E 's/^ +(DisplayName|DisplayVersion) +REG_SZ +/\1=/p' | sort | paste -sd ' ')
echo "installed programs listed: $listed; $shown"
[ "$listed" -eq 1 ] || fail "$listed entries in the list of installed programs, not 1"
[ "$shown" = "DisplayName=$product_name DisplayVersion=$version" ] || fail "the installed program's entry shows '$shown'"
reg query "$uninstall_key\\$lower_code" && fail "$lower is still installed"

echo "== the installed program"
program="$shared\\VURIDEDE.EXE"
expected=$(expected_registration "$program" application/pdf)
actual=$(registration_listing)
if [ "$actual" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$actual") || true
  fail "the file-type registration after the install"
fi
log_says upgrade "ファイルの種類の登録 ($program /i)" || fail "the install's log does not report the registration"
# The installing user's "/i" runs after the package wrote its rows, and
# records what it changed: had the rows differed in any way from what "/i"
# writes (a value missing, another text, another type), the record would name
# a value under HKEY_CLASSES_ROOT.
# (The record holds one line per entry, "key" or "value", a tab, the root,
# a tab, ...; reg lists all of its lines.)
journal=$("$wine" reg query "$journal_key" /v FileTypeRegistration </dev/null 2>/dev/null | tr -d '\r' || true)
grep -q "${tab}HKCU${tab}" <<<"$journal" || fail "no record of the installing user's registration"
if grep -q "${tab}HKCR${tab}" <<<"$journal"; then
  fail "the installing user's /i changed the shared entries that the package wrote: they are not what /i writes"
fi
active_setup_version=${version//./,}
stub_path=$(reg_value "HKLM\\$active_setup_key" StubPath)
shown="StubPath=$stub_path Version=$(reg_value "HKLM\\$active_setup_key" Version)"
echo "Active Setup entry: $shown"
[ "$shown" = "StubPath=\"$program\" /i Version=$active_setup_version" ] || fail "the Active Setup entry"
[ "$(reg_value "HKCU\\$active_setup_key" Version)" = "$active_setup_version" ] ||
  fail "the installing user is not marked as done for Active Setup: the next logon would register again"
# As the shell opens a downloaded package: the registered open command.
(cd "$work" && exec "$wine" "$program" "$(windows_path "$work/download.qpm")") >"$work/program.log" 2>&1 &
app_pid=$!
"$wine" "$driver" wait-dialog click-execute await-box result rows dismiss-box result click-execute wait-closed \
  </dev/null | tr -d '\r' >"$work/dialog.txt" || true
wait "$app_pid" || true
app_pid=
cat >"$work/dialog.expected" <<EXPECTED
実行結果: 正常に終了しました
A-28173${tab}更新しました
A-28172${tab}
KO-3010${tab}更新しました
EC-200${tab}更新しました
ZZ-1${tab}エラーが発生しました
EXPECTED
diff -u "$work/dialog.expected" "$work/dialog.txt" || fail "the installed VURIDEDE.EXE's run"
"$wine" "$builder" show "$shared\\Paper" </dev/null | tr -d '\r' >"$work/paper_folder.txt"
diff -u tests/e2e/demo_paper_folder.expected "$work/paper_folder.txt" || fail "the paper folder after the run"
# qpm.exe beside the host's library passes the start-up checks (which load it
# from qpm.exe's own folder) and finds the installed papers through the
# registry: every paper is current now, but the one without a maker.
"$wine" "$shared\\qpm.exe" apply "$(windows_path "$work/download.qpm")" --dry-run </dev/null 2>/dev/null |
  iconv -f CP932 -t UTF-8 | tr -d '\r' >"$work/qpm.txt" || true
grep -qx "正常に終了しました" "$work/qpm.txt" || { cat "$work/qpm.txt"; fail "the installed qpm.exe apply"; }

echo "== another user's logon"
# The second user's hive in place of the installing user's, and Active Setup
# as Windows runs it at logon: an entry under HKLM whose Version the user's
# own entry does not have yet runs its StubPath (a quoted program and its
# arguments) as that user, and the user's entry then gets that Version.
./scripts/wine-session.sh stop "$WINEPREFIX"
mv "$WINEPREFIX/user.reg" "$work/installing-user.reg"
cp "$work/other-user.reg" "$WINEPREFIX/user.reg"
./scripts/wine-session.sh start "$WINEPREFIX"
if [ "$(reg_value "HKCU\\$active_setup_key" Version)" = "$active_setup_version" ]; then
  fail "the other user is marked as done already: Active Setup would not run"
elif [[ $stub_path =~ ^\"([^\"]+)\"\ (.*)$ ]]; then
  # The arguments as the command line splits them.
  # shellcheck disable=SC2086
  "$wine" "${BASH_REMATCH[1]}" ${BASH_REMATCH[2]} </dev/null >/dev/null 2>&1 || fail "the StubPath command failed"
  reg add "HKCU\\$active_setup_key" /v Version /d "$active_setup_version" /f
else
  fail "the StubPath '$stub_path' is not a quoted program with its arguments"
fi
# The user's own entries, beside the shared ones; the user's browser knew no
# other type, so the package's type is TYPE0.
actual=$(registration_listing)
expected=$(expected_registration "$program")
if [ "$actual" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$actual") || true
  fail "the other user's file-type registration after Active Setup"
fi
./scripts/wine-session.sh stop "$WINEPREFIX"
mv "$work/installing-user.reg" "$WINEPREFIX/user.reg"
./scripts/wine-session.sh start "$WINEPREFIX"

echo "== refusal of $lower over $version"
code=$(msiexec /i "$work/lower.msi" downgrade)
echo "install of $lower over $version: exit code $code"
[ "$code" -ne 0 ] || fail "$lower was installed over $version"
log_says downgrade "この用紙情報追加ツールより新しい版がインストールされているため、インストールできません。" ||
  fail "the log does not say why $lower was refused"
cmp -s "$shipped/VURIDEDE.EXE" "$work/Common/VURIDEDE.EXE" || fail "the refused downgrade changed VURIDEDE.EXE"

echo "== repair"
# Wine's msiexec has no /f (it answers "not implemented"): the repair is
# asked for as /f asks Windows Installer for it, by its properties (/f alone
# is /fpecms); then the same version is installed again, which repairs too.
# The host's value is gone meanwhile: the repair puts the file back where
# it was installed, the folder the package remembered.
rm "$work/Common/VURIDEDE.EXE"
reg delete "$folder_key" /v Vozod32 /f
code=$(msiexec /i "$msi" repair REINSTALL=ALL REINSTALLMODE=pecms)
[ "$code" -eq 0 ] || fail "the repair ended with $code"
cmp -s "$shipped/VURIDEDE.EXE" "$work/Common/VURIDEDE.EXE" || fail "the repair did not bring VURIDEDE.EXE back"
log_says repair "インストールしたフォルダ: $shared" || fail "the repair's log does not name the remembered folder"
reg add "$folder_key" /v Vozod32 /d "$shared" /f
rm "$work/Common/VURIDEDE.EXE"
code=$(msiexec /i "$msi" reinstall)
[ "$code" -eq 0 ] || fail "the install of the same version again ended with $code"
cmp -s "$shipped/VURIDEDE.EXE" "$work/Common/VURIDEDE.EXE" ||
  fail "the install of the same version again did not bring VURIDEDE.EXE back"
log_says reinstall "ファイルの種類の登録 ($program /i)" || fail "the same version again did not register again"

echo "== removal, with the host's value gone"
reg delete "$folder_key" /v Vozod32 /f
code=$(msiexec /x "$msi" remove)
[ "$code" -eq 0 ] || fail "the removal ended with $code"
for program in VURIDEDE.EXE qpm.exe; do
  [ ! -e "$work/Common/$program" ] || fail "$program is still in the host's folder"
done
[ -e "$work/Common/ZIZIDUR.DLL" ] && [ -e "$work/Common/Paper/QMPLHEAD.QPL" ] || fail "the removal took the host's files"
export_registry after-removal
same_registry "removal" before after-removal

[ $status -eq 0 ] && echo "release-msi-test: passed"
exit $status
