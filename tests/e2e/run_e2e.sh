#!/usr/bin/env bash
# End to end: the real VURIDEDE.EXE under Wine on the demo installation,
# started as a browser starts it and driven from other processes as a user
# drives it (dialog_driver for the windows, startup_holder as the host or
# another program holding a file). Each run checks what the user sees and
# what the paper folder holds afterwards.
#
#   early exits: library missing, library only in the current folder,
#     library version 1.2, Cancel while the host runs: the exact message, no
#     main dialog, the paper folder untouched;
#   a close request (WM_CLOSE) on the dialog, and "キャンセル" pressed while
#     the in-use box of an execute press is up: the program ends, untouched;
#   the main run: centred dialog, a read-only maker file made writable before
#     the dialog shows, the library in use at the press then free (Retry goes
#     on), every row's result, the paper folder file by file;
#   a run held up by an extraction message: "実行中..." with all four buttons
#     disabled, a close request changes nothing.
#
# run_e2e.sh WINEPREFIX VURIDEDE.EXE ZIZIDUR.DLL dialog_driver.exe demo_builder.exe startup_holder.exe WORK_FOLDER
set -euo pipefail
WINEPREFIX=$1 exe=$2 dll=$3 driver=$4 builder=$5 holder=$6 work=$7
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/wine-env.sh"
key='HKLM\SOFTWARE\Quillmark\Common\SETUP\Folder'
tab=$'\t'

rm -rf "$work"
mkdir -p "$work/host"
shared=$(windows_path "$work/Common")
paper=$work/Common/Paper
package=$(windows_path "$work/download.qpm")
"$wine" "$builder" package "$package"
"$wine" reg add "$key" /v Vozod32 /d "$shared" /f >/dev/null 2>&1

app_pid= holder_pid= holder_fd=
cleanup() {
  if [ -n "$holder_fd" ]; then exec {holder_fd}>&-; fi
  for pid in $app_pid $holder_pid; do kill "$pid" 2>/dev/null || true; done
  "$wine" reg delete "$key" /f >/dev/null 2>&1 || true
}
trap cleanup EXIT

status=0
fail() { echo "FAILED: $*"; status=1; }

# A fresh demo installation: the program, the stand-in library, the papers.
install() {
  rm -rf "$work/Common"
  mkdir -p "$work/Common"
  cp "$exe" "$work/Common/VURIDEDE.EXE"
  cp "$dll" "$work/Common/ZIZIDUR.DLL"
  "$wine" "$builder" install "$shared"
}
# Every file and folder of the paper folder with its mode, size and time.
snapshot() { (cd "$paper" && find . -printf '%p %m %s %Ts\n' | sort); }
# Starts the program on the package as the shell does; extra arguments are
# environment settings for it. start_folder, when set, is the current folder
# it starts in, as a double click in a download folder makes it.
start() {
  (cd "${start_folder:-.}" && exec env "$@" "$wine" "$shared\\VURIDEDE.EXE" "$package") >>"$work/program.log" 2>&1 &
  app_pid=$!
}
ended() {
  for _ in $(seq 300); do
    if ! kill -0 "$app_pid" 2>/dev/null; then
      wait "$app_pid" || true
      app_pid=
      return 0
    fi
    sleep 0.1
  done
  return 1
}
# Windows programs end their lines with CR LF.
drive() { "$wine" "$driver" "$@" | tr -d '\r'; }
# A second process holding a file: "hold" as a running program, "load" as a
# library loaded by another program; released by release.
hold() {
  rm -f "$work/holder.in" "$work/holder.out"
  mkfifo "$work/holder.in"
  "$wine" "$holder" "$1" "$2" <"$work/holder.in" >"$work/holder.out" 2>/dev/null &
  holder_pid=$!
  exec {holder_fd}>"$work/holder.in"
  for _ in $(seq 300); do [ -s "$work/holder.out" ] && break; sleep 0.1; done
  [ "$(cat "$work/holder.out")" = R ] || fail "the holder could not $1 $2"
}
release() {
  echo x >&"$holder_fd"
  exec {holder_fd}>&-
  holder_fd=
  wait "$holder_pid" || true
  holder_pid=
}
expect() {  # name expected-file actual-file
  diff -u --label "$1 (expected)" --label "$1 (seen)" "$2" "$3" || fail "$1"
}
untouched() {  # name
  snapshot >"$work/after.txt"
  expect "$1: the paper folder" "$work/before.txt" "$work/after.txt"
}

host_text="警告: スティコラが起動中の時は，用紙情報を更新できません。
そのまま継続する場合は，スティコラを終了させて，再試行を押してください。"
in_use_text="警告: 用紙情報を使用しているアプリケーションが起動していますので用紙情報を更新できません。
そのまま継続する場合は，起動中のアプリケーションを終了させて，再試行を押してください。"

install
snapshot >"$work/before.txt"

# --- early exits: a message, then the end, without the main dialog --------
early_exit() {  # name expected-box-output box-key [environment...]
  local name=$1 expected=$2 box=$3
  shift 3
  start "$@"
  drive await-box "$box" >"$work/seen.txt"
  echo "$expected" >"$work/expected.txt"
  expect "$name: the message" "$work/expected.txt" "$work/seen.txt"
  drive answer-box "$box" "$([ "$box" = warn ] && echo cancel || echo ok)"
  ended || fail "$name: the program did not end"
  untouched "$name"
}

mv "$work/Common/ZIZIDUR.DLL" "$work/ZIZIDUR.DLL.away"
early_exit "library missing" "エラー: この環境では使用できません。" error
# A library planted in the current folder (the download folder) is not the
# host's: it is never loaded.
mkdir -p "$work/download"
cp "$work/ZIZIDUR.DLL.away" "$work/download/ZIZIDUR.DLL"
start_folder=$work/download early_exit "library only in the current folder" "エラー: この環境では使用できません。" error
mv "$work/ZIZIDUR.DLL.away" "$work/Common/ZIZIDUR.DLL"

early_exit "library version 1.2" "エラー: この用紙情報は，現在インストールされている用紙情報追加ツールでは扱えないバージョンです。
新しい用紙情報追加ツールを取得してください。" error ZIZIDUR_VERSION=1.2

echo MZ >"$work/host/Stikora.exe"
"$wine" reg add "$key" /v Stikora /d "$(windows_path "$work/host")" /f >/dev/null 2>&1
hold hold "$(windows_path "$work/host/Stikora.exe")"
early_exit "host running, Cancel" "$host_text" warn
release
"$wine" reg delete "$key" /v Stikora /f >/dev/null 2>&1

# --- the dialog ended by a close request ------------------------------------
start
drive wait-dialog close wait-closed
ended || fail "close request: the program did not end"
untouched "close request"

# --- "キャンセル" while the in-use box of an execute press is up --------------
start
drive wait-dialog
hold load "$shared\\ZIZIDUR.DLL"
drive click-execute await-box warn click-cancel >"$work/seen.txt"
release
drive answer-box warn retry
# Retry after the dialog has ended must neither run nor report a failure.
if ! ended; then
  fail "cancel during the box: the program did not end"
  drive await-box result || true
fi
echo "$in_use_text" >"$work/expected.txt"
expect "cancel during the box" "$work/expected.txt" "$work/seen.txt"
untouched "cancel during the box"

# --- the main run -----------------------------------------------------------
chmod a-w "$paper/QMPLA1.QPL"
cp "$paper/QMPLA1.QPL" "$work/QMPLA1.before"
start
drive wait-dialog position rows buttons >"$work/dialog.txt"
# The read-only attribute was cleared before the dialog showed.
[ $((0$(stat -c %a "$paper/QMPLA1.QPL") & 0200)) -ne 0 ] || fail "QMPLA1.QPL is still read-only"
hold load "$shared\\ZIZIDUR.DLL"
drive click-execute await-box warn buttons >>"$work/dialog.txt"
release
drive answer-box warn retry await-box result rows dismiss-box result buttons click-execute wait-closed \
  >>"$work/dialog.txt"
ended || fail "main run: the program did not end"
"$wine" "$builder" show "$shared\\Paper" | tr -d '\r' >"$work/paper_folder.txt"

cat >"$work/dialog.expected" <<EXPECTED
the dialog is centred on the screen
A-28173${tab}
A-28172${tab}
KO-3010${tab}
EC-200${tab}
ZZ-1${tab}
execute "実行(&E)" on, delete on, restore on, cancel on
$in_use_text
execute "実行(&E)" off, delete on, restore on, cancel on
実行結果: 正常に終了しました
A-28173${tab}更新しました
A-28172${tab}
KO-3010${tab}更新しました
EC-200${tab}更新しました
ZZ-1${tab}エラーが発生しました
execute "終了" on, delete off, restore off, cancel off
EXPECTED
expect "main run: the dialog" "$work/dialog.expected" "$work/dialog.txt"
expect "main run: the paper folder" "$here/demo_paper_folder.expected" "$work/paper_folder.txt"
if [ "$(cat "$paper/emf/A28173.emf")" != "demo picture of A-28173" ]; then
  fail "the attachment file was not copied whole"
fi
# The dialog's run keeps what it replaced, as qpm apply's does.
[ -f "$paper/QPLHIST/00000001/MANIFEST" ] || fail "the run kept no history entry"
cmp -s "$work/QMPLA1.before" "$paper/QPLHIST/00000001/O00QMPLA1.QPL" || fail "the history does not keep the old QMPLA1.QPL"
# The package's work folder and the maker files' temporary copies are gone.
shopt -s nullglob nocaseglob
leftovers=("$WINEPREFIX"/drive_c/users/*/Temp/{QPMTEMP,qplTemp}*)
shopt -u nullglob nocaseglob
if [ ${#leftovers[@]} -gt 0 ]; then
  fail "temporary files were left: ${leftovers[*]}"
fi

# --- a run held up by a message box ------------------------------------------
install
"$wine" "$builder" package-broken "$package"
start
drive wait-dialog click-execute await-box app buttons close buttons dismiss-box app await-box result \
  dismiss-box result buttons click-execute wait-closed | sed -E 's/^(VURIDEDE): .*/\1: (a member cannot be expanded)/' \
  >"$work/held.txt"
ended || fail "held-up run: the program did not end"
cat >"$work/held.expected" <<EXPECTED
VURIDEDE: (a member cannot be expanded)
execute "実行中..." off, delete off, restore off, cancel off
execute "実行中..." off, delete off, restore off, cancel off
実行結果: 正常に終了しました
execute "終了" on, delete off, restore off, cancel off
EXPECTED
expect "held-up run" "$work/held.expected" "$work/held.txt"

[ $status -eq 0 ] && echo "end-to-end: every run showed and left what it should"
exit $status
