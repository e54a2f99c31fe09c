#!/usr/bin/env bash
# release.sh [--out FOLDER]: makes the release in build/mingw-i686-release (or
# FOLDER): paper-helper-<version>-win32.zip, holding one folder with the
# 32-bit VURIDEDE.EXE and qpm.exe (stripped, and signed where a key is given),
# README.txt and SHA256SUMS (of those three); the installer package
# paper-helper-<version>.msi with the same two programs, byte for byte
# (scripts/make-msi.sh); and beside them a SHA256SUMS of the zip and the
# package. The programs come from a tree of their own (the mingw-i686-release
# preset: the compiler and flags of the tested 32-bit tree, but no tests and
# so no fault injector, and no folder or link time in the programs; only the
# two programs and the package's custom actions are built), the package's
# rows for the file type's shared entries from a native tool
# (tools/msi_registry_rows, the host-tools preset).
#
# The same commit gives the same bytes: every stored time is the commit's
# (SOURCE_DATE_EPOCH, unless set already), and the zip's entries have a fixed
# order and fixed modes. "release.sh --verify" builds it twice from fresh
# clones and compares (scripts/release-verify.sh).
#
# With PAPERHELPER_SIGN_KEY and PAPERHELPER_SIGN_CERT (a PEM key and its
# certificate, RSA), osslsigncode signs both programs, the custom actions' DLL
# and the package (Authenticode, no time stamp server, the commit's time as
# signing time: the same key signs the same bytes again). Without them the
# release is unsigned, and this says so.
#
# Checks that no program holds the fault injector, that the zip holds
# exactly those programs, stripped and signed, and the package the same two,
# that both are 32-bit, that they and the package show the zip's version, and
# that sha256sum accepts both SHA256SUMS, and the package's tables by rule
# (scripts/check-msi-tables.sh). The test command runs it too, so
# that the release cannot break unseen; scripts/release-msi-test.sh then
# installs, repairs, upgrades and removes the package under Wine.
set -euo pipefail
# Files named on the command line or in the environment are taken from the
# caller's folder.
out=
case ${1:-} in
  --verify) exec "$(dirname "$0")/release-verify.sh" ;;
  --out) out=$(realpath -m "${2:?"release: --out needs a folder"}") ;;
  "") ;;
  *) echo "usage: $0 [--out FOLDER] | --verify" >&2; exit 2 ;;
esac
sign_key=${PAPERHELPER_SIGN_KEY:+$(realpath -m "$PAPERHELPER_SIGN_KEY")}
sign_cert=${PAPERHELPER_SIGN_CERT:+$(realpath -m "$PAPERHELPER_SIGN_CERT")}
cd "$(dirname "$0")/.."

# Refused before the build, which takes minutes. The key is only ever handed
# to osslsigncode; nothing here reads or prints it.
if [ -n "$sign_key$sign_cert" ]; then
  if [ -z "$sign_key" ] || [ -z "$sign_cert" ]; then
    echo "release: set both PAPERHELPER_SIGN_KEY and PAPERHELPER_SIGN_CERT, or neither" >&2
    exit 2
  fi
  for file in "$sign_key" "$sign_cert"; do
    [ -r "$file" ] || { echo "release: cannot read $file" >&2; exit 2; }
  done
  # An RSA signature is the same bytes each time; an ECDSA one is not, and a
  # signed release could not be rebuilt.
  if ! openssl x509 -in "$sign_cert" -noout -text | grep -q 'Public Key Algorithm: rsaEncryption'; then
    echo "release: PAPERHELPER_SIGN_CERT must be an RSA certificate in PEM form" >&2
    exit 2
  fi
fi

./scripts/setup.sh >/dev/null
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH
echo "release: commit $(git rev-parse --short HEAD); every stored time is $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC')"
if [ -n "$(git status --porcelain)" ]; then
  echo "release: the work tree has changes that are not committed: this zip is not the build of that commit"
fi
build_started=$SECONDS
cmake --preset mingw-i686-release >/dev/null
cmake --build --preset mingw-i686-release -j "$(nproc)"
echo "release: tree built (configure and build of VURIDEDE.EXE and qpm.exe) in $((SECONDS - build_started)) s"
# The package's rows for the file type's shared entries come from the
# program's own registration, run on this machine (a native tool).
build_started=$SECONDS
cmake --preset host-tools >/dev/null
cmake --build --preset host-tools -j "$(nproc)"
echo "release: msi_registry_rows built (native, host-tools preset) in $((SECONDS - build_started)) s"
build=build/mingw-i686-release
out=${out:-$PWD/$build}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=paper-helper-$version-win32
zip=$out/$name.zip
msi=$out/paper-helper-$version.msi
linked=("$build/src/app/VURIDEDE.EXE" "$build/tools/qpm/qpm.exe")
setup_actions=$build/installer/PAPERHELPER_SETUP.DLL

mkdir -p "$out"
work=$(mktemp -d "$out/release-work.XXXXXX")
trap 'rm -rf "$work"' EXIT

# strip writes SOURCE_DATE_EPOCH as the PE header's time stamp.
strip_program() { i686-w64-mingw32-strip -o "$2" "$1"; }
sign_program() {
  osslsigncode sign -certs "$sign_cert" -key "$sign_key" -h sha256 -time "$SOURCE_DATE_EPOCH" \
    -in "$1" -out "$1.signed" >/dev/null
  mv "$1.signed" "$1"
}

stage=$work/stage/$name
mkdir -p "$stage"
for program in "${linked[@]}"; do
  strip_program "$program" "$stage/$(basename "$program")"
done
cp "$build/README.txt" "$stage/"
# The package's input: the zip's programs as they are and the custom actions.
package_input=$work/package
mkdir "$package_input"
strip_program "$setup_actions" "$package_input/PAPERHELPER_SETUP.DLL"
build/host-tools/tools/msi_registry_rows/msi_registry_rows >"$package_input/shared-registry-rows.txt"
if [ -n "$sign_key" ]; then
  for program in "$stage/VURIDEDE.EXE" "$stage/qpm.exe" "$package_input/PAPERHELPER_SETUP.DLL"; do
    sign_program "$program"
  done
  echo "release: programs signed by $(openssl x509 -in "$sign_cert" -noout -subject -nameopt oneline)"
else
  echo "release: unsigned (PAPERHELPER_SIGN_KEY and PAPERHELPER_SIGN_CERT are not set)"
fi
(cd "$stage" && sha256sum README.txt VURIDEDE.EXE qpm.exe >SHA256SUMS)
# zip stores each file's time (in local time), mode and, unless -X, owner and
# more times: the entries get the commit's time in UTC, one mode and a fixed
# order.
chmod 0644 "$stage"/*
touch -d "@$SOURCE_DATE_EPOCH" "$stage"/*
rm -f "$out"/paper-helper-*-win32.zip "$out"/paper-helper-*.msi "$out/SHA256SUMS"
(cd "$work/stage" && printf '%s\n' "$name"/* | LC_ALL=C sort | TZ=UTC zip -q -X -D "$zip" -@)
cp "$stage/VURIDEDE.EXE" "$stage/qpm.exe" "$package_input/"
./scripts/make-msi.sh "$version" "$package_input" "$msi"
[ -z "$sign_key" ] || sign_program "$msi"
(cd "$out" && sha256sum "$name.zip" "$(basename "$msi")" >SHA256SUMS)

check=$work/check
mkdir "$check"
(cd "$check" && cmake -E tar xf "$zip")
folder=$check/$name
status=0
expected_entries=$(printf '%s\n' "$name/README.txt" "$name/SHA256SUMS" "$name/VURIDEDE.EXE" "$name/qpm.exe")
entries=$(cmake -E tar tf "$zip")
[ "$entries" = "$expected_entries" ] ||
  { printf 'release: the zip holds\n%s\nnot\n%s\n' "$entries" "$expected_entries" >&2; status=1; }
(cd "$out" && sha256sum --quiet -c SHA256SUMS) || { echo "release: SHA256SUMS beside the zip does not match it" >&2; status=1; }
(cd "$folder" && sha256sum --quiet -c SHA256SUMS) || { echo "release: the zip's SHA256SUMS does not match its files" >&2; status=1; }
# The fault injector is looked for in the programs as linked; the zip must
# hold exactly those programs, stripped (and signed) again here.
./scripts/check-no-fault-injector.sh "${linked[@]}" || status=1
for program in "${linked[@]}"; do
  shipped=$(basename "$program")
  strip_program "$program" "$check/$shipped.expected"
  [ -z "$sign_key" ] || sign_program "$check/$shipped.expected"
  cmp -s "$check/$shipped.expected" "$folder/$shipped" ||
    { echo "release: the zip's $shipped is not the checked $program, stripped${sign_key:+ and signed}" >&2; status=1; }
done
# The package holds the zip's programs, byte for byte, and shows its version.
mkdir "$check/package"
msiextract -C "$check/package" "$msi" >/dev/null
for program in VURIDEDE.EXE qpm.exe; do
  cmp -s "$folder/$program" "$check/package/$program" ||
    { echo "release: the package's $program is not the zip's" >&2; status=1; }
done
# Its tables follow the rules of a per-machine package (rights, rollback,
# components, upgrade, Active Setup, the remembered folder).
./scripts/check-msi-tables.sh "$msi" || status=1
shown=$(msiinfo export "$msi" Property | tr -d '\r' | sed -n 's/^ProductVersion\t//p')
echo "$(basename "$msi") ProductVersion: $shown"
[ "$shown" = "$version" ] || { echo "release: the package's version is '$shown', not $version" >&2; status=1; }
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
if [ $status -eq 0 ]; then
  echo "release: $zip"
  echo "release: $msi"
  sed 's/^/release: /' "$out/SHA256SUMS"
fi
exit $status
