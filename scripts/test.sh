#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the 32-bit Windows tree
# (the shipped program's sources, with the tests), then runs two lines of work
# side by side, because the Windows side spends most of its time in Wine
# (one process at a time) while the native side compiles on every core:
# - Windows, in the background: the Windows suite on the 32-bit build under
#   32-bit Wine, then the release checks on a 32-bit tree of their own, built
#   without tests (its objects come from the compiler cache, compiled as the
#   test tree's are), the test of the installer package's table rules (each
#   rule failing on a package made wrong for it), the signing test on that
#   tree and the installer package's test (installed, upgraded, repaired and
#   removed under Wine, with a second user's logon).
#   Its output is kept in build/windows-checks.log and printed once it ends.
# - native, in the foreground: the native debug tree (AddressSanitizer +
#   UndefinedBehaviorSanitizer) and its suite, then the clang fuzz tree and
#   each libFuzzer target a few seconds on its seed corpus
#   (scripts/fuzz.sh --smoke).
# The reproducibility check (release.sh --verify: two more release builds
# from fresh clones, 6 to 12 minutes) is not run here: it would take the run
# near or past half an hour. Set-up makes 32-bit Wine run natively or
# through user-mode emulation; only on a machine where neither can be had does
# the Windows suite run on the x86_64 build under wine64 instead. Fails if any
# part fails or if no test ran.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

jobs=$(nproc)
status=0
started=$SECONDS

echo "== windows 32-bit (i686, the shipped program): configure, build"
cmake --preset mingw-i686 >/dev/null
cmake --build --preset mingw-i686 -j "$jobs"

if how=$(./scripts/kernel-runs-32bit.sh --how); then
  windows=mingw-i686
  case $how in
    native) why="this kernel runs 32-bit programs" ;;
    *) why="this kernel runs 32-bit programs through QEMU's user-mode emulator" ;;
  esac
  suite_heading="== windows suite on the 32-bit build under 32-bit Wine ($why)"
else
  windows=mingw
  suite_heading="== windows suite on the x86_64 build under wine64: this machine cannot run 32-bit programs, natively or emulated (see the set-up line above), so 32-bit Wine cannot run here"
  cmake --preset mingw >/dev/null
  cmake --build --preset mingw -j "$jobs"
fi
windows_built_seconds=$((SECONDS - started))

# The Windows line of work: each step's heading and output go to one log; a
# step that fails fails the run, and the next steps still run.
windows_checks() {
  local failed=0 step_started=$SECONDS
  echo "$suite_heading"
  ctest --preset "$windows" --no-tests=error || failed=1
  echo "== windows suite: $((SECONDS - step_started)) s"
  echo "== release checks on the 32-bit release tree (no tests, no fault injector)"
  ./scripts/release.sh || failed=1
  echo "== installer package's table rules, each shown failing on a package made wrong for it"
  ./scripts/check-msi-tables-test.sh || failed=1
  echo "== release signed with a throw-away key (the release tree above, not built again)"
  ./scripts/release-signing-test.sh || failed=1
  echo "== installer package installed, upgraded, repaired and removed under 32-bit Wine (the release tree above)"
  step_started=$SECONDS
  ./scripts/release-msi-test.sh || failed=1
  echo "== installer test: $((SECONDS - step_started)) s"
  return $failed
}

mkdir -p build
windows_log=build/windows-checks.log
echo "== windows suite and release checks started in the background (log: $windows_log, printed when they end)"
windows_started=$SECONDS
windows_checks >"$windows_log" 2>&1 &
windows_pid=$!
# An interrupted run does not leave the background line of work running.
trap 'kill "$windows_pid" 2>/dev/null || true' EXIT

echo "== native: configure, build, test"
native_started=$SECONDS
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs" --no-tests=error || status=1
native_seconds=$((SECONDS - native_started))

echo "== fuzz: build the libFuzzer targets (clang), run each 5 s on its seed corpus"
fuzz_started=$SECONDS
FUZZ_JOBS=$jobs ./scripts/fuzz.sh --smoke || status=1
fuzz_seconds=$((SECONDS - fuzz_started))

echo "== waiting for the windows suite and release checks"
windows_status=0
wait "$windows_pid" || windows_status=1
trap - EXIT
windows_seconds=$((SECONDS - windows_started))
cat "$windows_log"
[ $windows_status -eq 0 ] || status=1

echo "== times: windows build ${windows_built_seconds} s (with set-up checks), then side by side: native ${native_seconds} s and fuzz ${fuzz_seconds} s; windows suite and release checks ${windows_seconds} s; all $((SECONDS - started)) s after set-up"
if [ $status -ne 0 ]; then
  echo "== some tests failed"
else
  echo "== all native, fuzz and Windows tests passed (Windows suite: $windows build)"
fi
exit $status
