#!/bin/bash
# Runs longer libFuzzer campaigns on the fuzz targets (clang, ASan, UBSan).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS per target (default 600); TARGET names as in fuzz/, without
# "_fuzzer" (default: all). FUZZ_JOBS targets run side by side (default 1).
# Each target starts from its seed corpus in fuzz/corpus/<target> and keeps
# what it finds in build/fuzz/campaign/<target>/corpus, so the checked-in
# seeds stay small. Crash inputs land in build/fuzz/campaign/<target>/.
# Prints one summary line per target; exits non-zero if any target failed.
set -eu

SOURCE=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_EACH=${1:-600}
[ $# -gt 0 ] && shift
JOBS=${FUZZ_JOBS:-1}
BUILD=$SOURCE/build/fuzz
CAMPAIGN=$BUILD/campaign

cd "$SOURCE"
"$SOURCE/scripts/setup.sh" >/dev/null
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2 >/dev/null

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
  status=0
  "$BUILD/fuzz/${target}_fuzzer" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/" corpus "$SOURCE/fuzz/corpus/$target" >log.txt 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' log.txt)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' log.txt)
  cov=$(grep -o 'cov: [0-9]*' log.txt | tail -1)
  files=$(ls corpus | wc -l)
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
