#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the native debug tree
# (AddressSanitizer + UndefinedBehaviorSanitizer) and the Windows tree, runs
# the native suite, then the Windows suite under Wine. Fails if either fails
# or if no test ran.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

jobs=$(nproc)
status=0

echo "== native: configure, build, test"
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --preset debug --no-tests=error || status=1

echo "== windows (mingw-w64 under Wine): configure, build, test"
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$jobs"
ctest --preset mingw --no-tests=error || status=1

if [ $status -ne 0 ]; then
  echo "== some tests failed"
else
  echo "== all native and Windows tests passed"
fi
exit $status
