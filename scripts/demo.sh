#!/usr/bin/env bash
# The paper helper's demo: installs what is missing, builds the Windows
# program, makes a demo installation of the host application in a Wine prefix
# of its own (registry, shared-library folder with VURIDEDE.EXE and the
# stand-in ZIZIDUR.DLL, a paper folder made by the project's own writers),
# builds a download package whose papers show every outcome, and opens
# VURIDEDE.EXE on it. It runs the 32-bit program, the one a release ships,
# under 32-bit Wine (natively or through user-mode emulation, as set-up
# arranges); only where this machine can run no 32-bit program at all does it
# say so and run the x86_64 test build of the same program instead.
#
# With a display ($DISPLAY set, not CI) the dialog is yours to click. Without
# one it runs on Xvfb with openbox, is driven through "実行(&E)" and "終了",
# and screenshots of the dialog before and after the run and of the final
# message are saved. Either way, what changed in the paper folder is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

./scripts/setup.sh

if ./scripts/kernel-runs-32bit.sh; then
  preset=mingw-i686 program_kind="32-bit program"
  echo "== the demo runs the 32-bit program (i686) under 32-bit Wine"
else
  preset=mingw program_kind="x86_64 test build, not the shipped 32-bit program"
  echo "== NOTE: this machine cannot run 32-bit programs, natively or emulated (see the set-up line above),"
  echo "== so 32-bit Wine cannot run here."
  echo "== The demo runs the x86_64 test build of the program under wine64 instead; the shipped"
  echo "== program is the 32-bit one (scripts/release.sh)."
fi
echo "== building the Windows program (mingw-w64, preset $preset)"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)" --target vuridede zizidur demo_builder dialog_driver
build=$root/build/$preset
demo=$root/build/demo
PAPERHELPER_WINE=$(cat "$build/wine-loader")
WINEPREFIX=$demo/wineprefix-$preset
. "$root/scripts/wine-env.sh"

interactive=0
if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then interactive=1; fi

# Without a display: a virtual screen with a window manager (for title bars).
xvfb_pid= wm_pid= app_pid= xvfb_talk=
cleanup() {
  for pid in $app_pid $wm_pid; do kill "$pid" 2>/dev/null || true; done
  if [ -n "$xvfb_pid" ]; then
    "$wineserver" -k 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_talk" ]; then rm -rf "$xvfb_talk"; fi
}
trap cleanup EXIT
if [ $interactive -eq 0 ]; then
  # Xvfb picks a free display itself and writes its number once it takes
  # connections.
  xvfb_talk=$(mktemp -d)
  mkfifo "$xvfb_talk/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$xvfb_talk/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  display=
  read -r display <"$xvfb_talk/display" || true
  if [ -z "$display" ]; then echo "demo: Xvfb did not start" >&2; exit 1; fi
  export DISPLAY=":$display"
  openbox >/dev/null 2>&1 &
  wm_pid=$!
fi

echo "== the demo Wine prefix: $WINEPREFIX"
if [ ! -f "$WINEPREFIX/.paperhelper-demo" ]; then
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot -i </dev/null >/dev/null 2>&1
  "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  # The dialogs ask for "ＭＳ Ｐゴシック"; the IPA Gothic fonts stand in for it.
  for font in "ＭＳ Ｐゴシック" "MS PGothic" "ＭＳ ゴシック" "MS Gothic" "MS UI Gothic" "MS Shell Dlg" "Tahoma"; do
    "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /d "IPAPGothic" /f >/dev/null 2>&1
  done
  "$wineserver" -w
  touch "$WINEPREFIX/.paperhelper-demo"
fi

echo "== the demo installation and package"
rm -rf "$demo/Common" "$demo/download.qpm"
mkdir -p "$demo/Common"
cp "$build/src/app/VURIDEDE.EXE" "$build/tools/zizidur/ZIZIDUR.DLL" "$demo/Common/"
shared=$(windows_path "$demo/Common")
package=$(windows_path "$demo/download.qpm")
builder=$build/tools/demo/demo_builder.exe
driver=$build/tools/dialog_driver/dialog_driver.exe
"$wine" "$builder" install "$shared"
"$wine" "$builder" package "$package"
"$wine" reg add 'HKLM\SOFTWARE\Quillmark\Common\SETUP\Folder' /v Vozod32 /d "$shared" /f >/dev/null 2>&1
# Windows programs end their lines with CR LF.
"$wine" "$builder" show "$shared\\Paper" | tr -d '\r' >"$demo/paper_folder_before.txt"
echo "shared-library folder: $demo/Common"
echo "package:               $demo/download.qpm"

if [ $interactive -eq 1 ]; then
  echo "== VURIDEDE.EXE ($program_kind) is open on the package: press 実行(&E), then 終了"
  "$wine" "$shared\\VURIDEDE.EXE" "$package" || true
else
  # A picture of the screen once it has stopped changing: the windows have
  # finished painting.
  shoot() {
    local previous='' current
    for _ in $(seq 50); do
      current=$(import -window root rgb:- | md5sum)
      [ "$current" = "$previous" ] && break
      previous=$current
      sleep 0.1
    done
    import -window root "$1"
  }
  shots=$demo/screenshots
  rm -rf "$shots"
  mkdir -p "$shots"
  echo "== no display: VURIDEDE.EXE ($program_kind) runs on Xvfb $DISPLAY and is driven from outside"
  "$wine" "$shared\\VURIDEDE.EXE" "$package" >"$demo/program.log" 2>&1 &
  app_pid=$!
  "$wine" "$driver" wait-dialog | tr -d '\r'
  shoot "$shots/1-dialog-before-run.png"
  echo "-- the papers of the package:"
  "$wine" "$driver" rows | tr -d '\r'
  "$wine" "$driver" click-execute await-box result | tr -d '\r'
  shoot "$shots/2-final-message.png"
  "$wine" "$driver" dismiss-box result | tr -d '\r'
  shoot "$shots/3-dialog-after-run.png"
  echo "-- the results:"
  "$wine" "$driver" rows | tr -d '\r'
  "$wine" "$driver" click-execute wait-closed | tr -d '\r'
  wait "$app_pid" || true
  app_pid=
  echo "screenshots: $shots"
  ls "$shots"
fi

"$wine" "$builder" show "$shared\\Paper" | tr -d '\r' >"$demo/paper_folder_after.txt"
echo "== the paper folder before the run"
cat "$demo/paper_folder_before.txt"
echo "== what changed in the paper folder (diff before -> after)"
diff -u --label before --label after "$demo/paper_folder_before.txt" "$demo/paper_folder_after.txt" || true
