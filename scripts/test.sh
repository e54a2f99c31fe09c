#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the native debug tree
# (AddressSanitizer + UndefinedBehaviorSanitizer) and the 32-bit Windows tree
# (the shipped program; always built, so that it compiles warning-free
# everywhere), runs the native suite, then the Windows suite under Wine:
# on the 32-bit build under 32-bit Wine where this machine's kernel runs
# 32-bit programs, else on the x86_64 build under wine64. Fails if either
# suite fails or if no test ran.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

jobs=$(nproc)
status=0

echo "== native: configure, build, test"
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --preset debug --no-tests=error || status=1

echo "== windows 32-bit (i686, the shipped program): configure, build"
cmake --preset mingw-i686 >/dev/null
cmake --build --preset mingw-i686 -j "$jobs"

if ./scripts/kernel-runs-32bit.sh; then
  windows=mingw-i686
  echo "== windows suite on the 32-bit build under 32-bit Wine (this kernel runs 32-bit programs)"
else
  windows=mingw
  echo "== windows suite on the x86_64 build under wine64: this kernel cannot run 32-bit programs, so 32-bit Wine cannot run here"
  cmake --preset mingw >/dev/null
  cmake --build --preset mingw -j "$jobs"
fi
ctest --preset "$windows" --no-tests=error || status=1

if [ $status -ne 0 ]; then
  echo "== some tests failed"
else
  echo "== all native and Windows tests passed (Windows suite: $windows build)"
fi
exit $status
