#!/usr/bin/env bash
# Runs longer libFuzzer campaigns on the fuzz targets (clang, ASan, UBSan).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS per target (default 600); TARGET names as in fuzz/, without
# "_fuzzer" (default: all). FUZZ_JOBS targets run side by side (default 1).
# Each target starts from its seed corpus in fuzz/corpus/<target> and keeps
# what it finds in build/fuzz/campaign/<target>/corpus, so the checked-in
# seeds stay small. Crash inputs land in build/fuzz/campaign/<target>/. Each
# campaign has a temporary folder of its own, removed when it ends, so that
# campaigns side by side never meet in each other's work files.
# Prints one summary line per target; exits non-zero if any target failed.
set -euo pipefail

SOURCE=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_EACH=${1:-600}
[ $# -gt 0 ] && shift
JOBS=${FUZZ_JOBS:-1}
BUILD=$SOURCE/build/fuzz
CAMPAIGN=$BUILD/campaign

# Runs a step quietly; on failure shows what it printed (compiler errors).
quietly() {
  local output
  if ! output=$("$@" 2>&1); then
    echo "$output" >&2
    echo "fuzz: failed: $*" >&2
    exit 1
  fi
}

cd "$SOURCE"
quietly "$SOURCE/scripts/setup.sh"
quietly cmake --preset fuzz
quietly cmake --build --preset fuzz -j2

if [ $# -gt 0 ]; then
  TARGETS="$*"
else
  TARGETS=$(for f in fuzz/*_fuzzer.cpp; do basename "$f" _fuzzer.cpp; done)
fi

run_one() {
  target=$1
  dir=$CAMPAIGN/$target
  mkdir -p "$dir/corpus"
  cd "$dir"
  temp=$(mktemp -d)
  status=0
  TMPDIR=$temp "$BUILD/fuzz/${target}_fuzzer" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/" corpus "$SOURCE/fuzz/corpus/$target" >log.txt 2>&1 || status=$?
  rm -rf "$temp"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' log.txt)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' log.txt)
  cov=$( (grep -o 'cov: [0-9]*' log.txt || true) | tail -1)
  files=$(find corpus -type f | wc -l)
  if [ "$status" -eq 0 ]; then verdict=clean; else verdict="FAILED (exit $status, see $dir/log.txt)"; fi
  echo "$target: $verdict, ${SECONDS_EACH}s, ${runs:-?} runs, ${speed:-?}/s, ${cov:-cov: ?}, corpus $files"
  [ "$status" -eq 0 ]
}

failed=0
running=0
for target in $TARGETS; do
  (run_one "$target") &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then
    wait -n 2>/dev/null || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n 2>/dev/null || failed=1
  running=$((running - 1))
done
exit $failed
