#!/usr/bin/env bash
# Makes the release: build/mingw-i686/paper-helper-<version>-win32.zip with
# the 32-bit VURIDEDE.EXE and qpm.exe (stripped) and README.txt, from the
# tree the test command builds and tests, packed by CPack. Checks that both
# programs are 32-bit (PE32, Intel 80386) and carry the zip's version.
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
# The version resource (UTF-16 texts) and qpm's --version text (its bytes).
strings -a -el "$folder/VURIDEDE.EXE" | grep -x "$version" >/dev/null || { echo "release: VURIDEDE.EXE's version is not $version" >&2; status=1; }
strings -a "$folder/qpm.exe" | grep -x "$version" >/dev/null || { echo "release: qpm.exe's version is not $version" >&2; status=1; }
[ -f "$folder/README.txt" ] || { echo "release: README.txt is missing" >&2; status=1; }
[ $status -eq 0 ] && echo "release: $zip"
exit $status
