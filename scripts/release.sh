#!/usr/bin/env bash
# Makes the release: build/mingw-i686/paper-helper-<version>-win32.zip with
# the 32-bit VURIDEDE.EXE and qpm.exe (stripped) and README.txt, from the
# tree the test command builds and tests, packed by CPack. Checks that both
# programs are 32-bit (PE32, Intel 80386) and show the zip's version. The test
# command runs it too, so that the release cannot break unseen.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh >/dev/null
cmake --preset mingw-i686 >/dev/null
cmake --build --preset mingw-i686 -j "$(nproc)"
build=build/mingw-i686
rm -f "$build"/paper-helper-*-win32.zip
(cd "$build" && cpack -G ZIP >/dev/null)
zip=$(ls "$build"/paper-helper-*-win32.zip)
version=$(basename "$zip" | sed -E 's/^paper-helper-(.*)-win32\.zip$/\1/')

check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
(cd "$check" && cmake -E tar xf "$OLDPWD/$zip")
folder=$check/paper-helper-$version-win32
status=0
for program in VURIDEDE.EXE qpm.exe; do
  description=$(file -b "$folder/$program")
  echo "$program: $description"
  case $description in
    "PE32 executable"*"Intel 80386"*) ;;
    *) echo "release: $program is not a 32-bit program" >&2; status=1 ;;
  esac
done
# The versions as a user sees them: the version resource's texts, which the
# file's properties show, and what "qpm.exe --version" prints under Wine.
for field in FileVersion ProductVersion; do
  shown=$(exiftool -s3 -"$field" "$folder/VURIDEDE.EXE")
  echo "VURIDEDE.EXE $field: $shown"
  [ "$shown" = "$version" ] || { echo "release: VURIDEDE.EXE's $field is '$shown', not $version" >&2; status=1; }
done
if ./scripts/kernel-runs-32bit.sh && [ -x "$(cat "$build/wine-loader")" ]; then
  PAPERHELPER_WINE=$(cat "$build/wine-loader") WINEPREFIX=$PWD/$build/wineprefix
  export PAPERHELPER_WINE WINEPREFIX
  ./scripts/wine-session.sh start "$WINEPREFIX"
  shown=$(./scripts/wine-run.sh "$folder/qpm.exe" --version </dev/null | tr -d '\r' || true)
  ./scripts/wine-session.sh stop "$WINEPREFIX"
else
  # No 32-bit Wine on this machine (see scripts/setup-32bit.sh): the text it
  # would print is looked up in the program instead.
  echo "release: no 32-bit Wine here, so qpm.exe's version text is read from the file"
  shown=$(strings -a "$folder/qpm.exe" | grep -x "qpm $version" || true)
fi
echo "qpm.exe --version: $shown"
[ "$shown" = "qpm $version" ] || { echo "release: qpm.exe --version prints '$shown', not 'qpm $version'" >&2; status=1; }
[ -f "$folder/README.txt" ] || { echo "release: README.txt is missing" >&2; status=1; }
[ $status -eq 0 ] && echo "release: $zip"
exit $status
