#!/usr/bin/env bash
# Makes the release: build/mingw-i686-release/paper-helper-<version>-win32.zip
# with the 32-bit VURIDEDE.EXE and qpm.exe (stripped) and README.txt, packed
# by CPack from a tree of its own (the mingw-i686-release preset: the same
# compiler and flags as the tested 32-bit tree, but no tests and so no fault
# injector; only the two programs are built). Checks that neither program
# holds the fault injector, that both are 32-bit (PE32, Intel 80386) and that
# they show the zip's version. The test command runs it too, so that the
# release cannot break unseen.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh >/dev/null
build_started=$SECONDS
cmake --preset mingw-i686-release >/dev/null
cmake --build --preset mingw-i686-release -j "$(nproc)"
echo "release: tree built (configure and build of VURIDEDE.EXE and qpm.exe) in $((SECONDS - build_started)) s"
build=build/mingw-i686-release
rm -f "$build"/paper-helper-*-win32.zip
(cd "$build" && cpack -G ZIP >/dev/null)
zip=$(ls "$build"/paper-helper-*-win32.zip)
version=$(basename "$zip" | sed -E 's/^paper-helper-(.*)-win32\.zip$/\1/')

check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
(cd "$check" && cmake -E tar xf "$OLDPWD/$zip")
folder=$check/paper-helper-$version-win32
status=0
# The fault injector is looked for in the programs as linked; the zip must
# hold exactly those programs, stripped. Stripping stamps the time into the
# PE header, so the copy here is stripped with the zip's stamp.
pe_time_stamp() {
  local header
  header=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  od -An -tu4 -j$((header + 8)) -N4 "$1" | tr -d ' '
}
./scripts/check-no-fault-injector.sh "$build/src/app/VURIDEDE.EXE" "$build/tools/qpm/qpm.exe" || status=1
for linked in "$build/src/app/VURIDEDE.EXE" "$build/tools/qpm/qpm.exe"; do
  program=$(basename "$linked")
  SOURCE_DATE_EPOCH=$(pe_time_stamp "$folder/$program") i686-w64-mingw32-strip -o "$check/$program.linked" "$linked"
  cmp -s "$check/$program.linked" "$folder/$program" ||
    { echo "release: the zip's $program is not the checked $linked, stripped" >&2; status=1; }
done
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
