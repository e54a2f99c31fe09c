#!/usr/bin/env bash
# release-signing-test.sh: signs the release with a throw-away key and a
# self-signed code-signing certificate, made here with openssl in a private
# temporary folder and removed at the end. Runs release.sh with them twice,
# each time into a folder of its own (the release tree's own, unsigned zip is
# left as it is; the tree is the one release.sh built, so nothing is compiled
# again). Checks that osslsigncode verifies both programs and the installer
# package against that certificate and not against another, that both signed
# programs run under 32-bit Wine, that both signings gave the same bytes, and
# that release.sh
# refuses half a signing set-up and a key that cannot sign the same bytes
# twice. The test command runs it after release.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# make_certificate FOLDER ALGORITHM COMMON-NAME [KEY-OPTION...]: key.pem and
# cert.pem there.
make_certificate() {
  mkdir "$1"
  openssl req -x509 -newkey "$2" "${@:4}" -nodes -keyout "$1/key.pem" -out "$1/cert.pem" -days 2 -subj "/CN=$3" \
    -addext extendedKeyUsage=codeSigning -addext keyUsage=digitalSignature 2>/dev/null
}
make_certificate "$work/signer" rsa:3072 "paper helper signing test"
make_certificate "$work/stranger" rsa:3072 "someone else"
make_certificate "$work/ecdsa" ec "paper helper signing test, ECDSA" -pkeyopt ec_paramgen_curve:P-256
status=0

# refused VARIABLE=VALUE...: release.sh, with just these signing variables,
# stops with its usage status (2) before it builds or writes anything.
refused() {
  local code=0
  env -u PAPERHELPER_SIGN_KEY -u PAPERHELPER_SIGN_CERT "$@" ./scripts/release.sh --out "$work/refused" \
    >"$work/refused.log" 2>&1 || code=$?
  [ $code -eq 2 ] && [ ! -e "$work/refused" ]
}
refused PAPERHELPER_SIGN_KEY="$work/signer/key.pem" ||
  { echo "release-signing-test: release.sh made a release with a key but no certificate" >&2; status=1; }
refused PAPERHELPER_SIGN_KEY="$work/ecdsa/key.pem" PAPERHELPER_SIGN_CERT="$work/ecdsa/cert.pem" ||
  { echo "release-signing-test: release.sh made a release with an ECDSA key" >&2; status=1; }

export PAPERHELPER_SIGN_KEY=$work/signer/key.pem PAPERHELPER_SIGN_CERT=$work/signer/cert.pem
for run in first second; do
  echo "== signed release, $run run"
  ./scripts/release.sh --out "$work/$run"
done
zip=$(ls "$work/first"/paper-helper-*-win32.zip)
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
folder=$(ls -d "$work/unpacked"/paper-helper-*-win32)

msi=$(ls "$work/first"/paper-helper-*.msi)
cp "$msi" "$folder/"
for program in VURIDEDE.EXE qpm.exe "$(basename "$msi")"; do
  if osslsigncode verify -CAfile "$PAPERHELPER_SIGN_CERT" -in "$folder/$program" >"$work/verify.log" 2>&1; then
    echo "$program: signature verified against the throw-away certificate"
  else
    cat "$work/verify.log" >&2
    echo "release-signing-test: $program's signature does not verify against the certificate it was made with" >&2
    status=1
  fi
  if osslsigncode verify -CAfile "$work/stranger/cert.pem" -in "$folder/$program" >/dev/null 2>&1; then
    echo "release-signing-test: $program's signature verifies against another certificate too" >&2
    status=1
  fi
done

for file in "$(basename "$zip")" "$(basename "$msi")" SHA256SUMS; do
  if cmp -s "$work/first/$file" "$work/second/$file"; then
    echo "$file: the same bytes from both signings"
  else
    echo "release-signing-test: $file differs between two signings with the same key" >&2
    status=1
  fi
done

build=build/mingw-i686-release
if ./scripts/kernel-runs-32bit.sh && [ -x "$(cat "$build/wine-loader")" ]; then
  PAPERHELPER_WINE=$(cat "$build/wine-loader") WINEPREFIX=$PWD/$build/wineprefix
  export PAPERHELPER_WINE WINEPREFIX
  ./scripts/wine-session.sh start "$WINEPREFIX"
  shown=$(./scripts/wine-run.sh "$folder/qpm.exe" --version </dev/null | tr -d '\r' || true)
  # Without a package or a switch the program ends at once, showing nothing:
  # Windows has loaded and started the signed program.
  started=0
  ./scripts/wine-run.sh "$folder/VURIDEDE.EXE" </dev/null || started=$?
  ./scripts/wine-session.sh stop "$WINEPREFIX"
  echo "signed VURIDEDE.EXE, started without arguments: exit code $started"
  [ $started -eq 0 ] || { echo "release-signing-test: the signed VURIDEDE.EXE does not run under Wine" >&2; status=1; }
  echo "signed qpm.exe --version: $shown"
  case $shown in
    "qpm "[0-9]*) ;;
    *) echo "release-signing-test: the signed qpm.exe does not run under Wine" >&2; status=1 ;;
  esac
else
  echo "release-signing-test: no 32-bit Wine here, so the signed programs are not run"
fi

[ $status -eq 0 ] && echo "release-signing-test: passed"
exit $status
