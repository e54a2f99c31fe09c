#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the native debug tree
# (AddressSanitizer + UndefinedBehaviorSanitizer) and the 32-bit Windows tree
# (the shipped program's sources, with the tests), runs the native suite, then
# builds the clang fuzz tree and runs each libFuzzer target a few seconds on
# its seed corpus (scripts/fuzz.sh --smoke), then the Windows suite on the
# 32-bit build under 32-bit Wine, then the release checks on a 32-bit tree of
# their own, built without tests, the signing test on that tree and the
# installer package's test (installed, upgraded, repaired and removed under
# Wine). The reproducibility check (release.sh --verify: two more release
# builds from fresh clones, 6 to 12 minutes) is not run here: it would take
# the run near or past half an hour. Set-up makes 32-bit Wine run natively or
# through user-mode emulation; only on a machine where neither can be had does
# the Windows suite run on the x86_64 build under wine64 instead. Fails if any
# part fails or if no test ran.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

jobs=$(nproc)
status=0
started=$SECONDS

echo "== native: configure, build, test"
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs" --no-tests=error || status=1
native_seconds=$((SECONDS - started))

echo "== fuzz: build the libFuzzer targets (clang), run each 5 s on its seed corpus"
fuzz_started=$SECONDS
FUZZ_JOBS=$jobs ./scripts/fuzz.sh --smoke || status=1
fuzz_seconds=$((SECONDS - fuzz_started))

echo "== windows 32-bit (i686, the shipped program): configure, build"
windows_started=$SECONDS
cmake --preset mingw-i686 >/dev/null
cmake --build --preset mingw-i686 -j "$jobs"

if how=$(./scripts/kernel-runs-32bit.sh --how); then
  windows=mingw-i686
  case $how in
    native) why="this kernel runs 32-bit programs" ;;
    *) why="this kernel runs 32-bit programs through QEMU's user-mode emulator" ;;
  esac
  echo "== windows suite on the 32-bit build under 32-bit Wine ($why)"
else
  windows=mingw
  echo "== windows suite on the x86_64 build under wine64: this machine cannot run 32-bit programs, natively or emulated (see the set-up line above), so 32-bit Wine cannot run here"
  cmake --preset mingw >/dev/null
  cmake --build --preset mingw -j "$jobs"
fi
ctest --preset "$windows" --no-tests=error || status=1

echo "== release checks on the 32-bit release tree (no tests, no fault injector)"
./scripts/release.sh || status=1
echo "== release signed with a throw-away key (the release tree above, not built again)"
./scripts/release-signing-test.sh || status=1
echo "== installer package installed, upgraded, repaired and removed under 32-bit Wine (the release tree above)"
msi_started=$SECONDS
./scripts/release-msi-test.sh || status=1
echo "== installer test: $((SECONDS - msi_started)) s"
windows_seconds=$((SECONDS - windows_started))

echo "== times: native ${native_seconds} s, fuzz ${fuzz_seconds} s, windows (build, suite, release checks) ${windows_seconds} s, all $((SECONDS - started)) s after set-up"
if [ $status -ne 0 ]; then
  echo "== some tests failed"
else
  echo "== all native, fuzz and Windows tests passed (Windows suite: $windows build)"
fi
exit $status
