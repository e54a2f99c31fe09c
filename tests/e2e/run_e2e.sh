#!/usr/bin/env bash
# End to end: the real VURIDEDE.EXE under Wine, started on the demo package
# over the demo installation, driven from another process (dialog_driver),
# then the paper folder is checked file by file.
#
# run_e2e.sh WINEPREFIX VURIDEDE.EXE ZIZIDUR.DLL dialog_driver.exe demo_builder.exe WORK_FOLDER
set -euo pipefail
prefix=$1 exe=$2 dll=$3 driver=$4 builder=$5 work=$6
wine=/usr/lib/wine/wine64
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=ja_JP.UTF-8
key='HKLM\SOFTWARE\Quillmark\Common\SETUP\Folder'

windows_path() { echo "Z:${1//\//\\}"; }

rm -rf "$work"
mkdir -p "$work/Common"
cp "$exe" "$work/Common/VURIDEDE.EXE"
cp "$dll" "$work/Common/ZIZIDUR.DLL"
shared=$(windows_path "$work/Common")
package=$(windows_path "$work/download.qpm")
"$wine" "$builder" install "$shared"
"$wine" "$builder" package "$package"
"$wine" reg add "$key" /v Vozod32 /d "$shared" /f >/dev/null 2>&1

app_pid=
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill "$app_pid" || true; fi
  "$wine" reg delete "$key" /v Vozod32 /f >/dev/null 2>&1 || true
}
trap cleanup EXIT

"$wine" "$shared\\VURIDEDE.EXE" "$package" >"$work/program.log" 2>&1 &
app_pid=$!

# Windows programs end their lines with CR LF.
"$wine" "$driver" wait-dialog rows buttons click-execute await-box result rows dismiss-box result buttons \
  click-execute wait-closed | tr -d '\r' >"$work/dialog.txt"
wait "$app_pid"
app_pid=
"$wine" "$builder" show "$shared\\Paper" | tr -d '\r' >"$work/paper_folder.txt"

tab=$'\t'
cat >"$work/dialog.expected" <<EXPECTED
A-28173${tab}
A-28172${tab}
KO-3010${tab}
EC-200${tab}
ZZ-1${tab}
execute "実行(&E)" on, delete on, restore on, cancel on
実行結果: 正常に終了しました
A-28173${tab}更新しました
A-28172${tab}
KO-3010${tab}更新しました
EC-200${tab}更新しました
ZZ-1${tab}エラーが発生しました
execute "終了" on, delete off, restore off, cancel off
EXPECTED

status=0
diff -u "$work/dialog.expected" "$work/dialog.txt" || status=1
diff -u "$(dirname "$0")/demo_paper_folder.expected" "$work/paper_folder.txt" || status=1
if [ "$(cat "$work/Common/Paper/emf/A28173.emf")" != "demo picture of A-28173" ]; then
  echo "the attachment file was not copied whole"; status=1
fi
# The package's work folder and the maker files' temporary copies are gone.
temp=$(ls -d "$prefix"/drive_c/users/*/Temp 2>/dev/null | head -n1)
if [ -n "$temp" ] && ls "$temp" | grep -qiE '^(QPMTEMP|qplTemp)'; then
  echo "temporary files were left in $temp:"; ls "$temp"; status=1
fi
[ $status -eq 0 ] && echo "end-to-end: the dialog and the paper folder are as expected"
exit $status
