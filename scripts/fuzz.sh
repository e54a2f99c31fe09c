#!/usr/bin/env bash
# Runs libFuzzer campaigns on the fuzz targets (clang, ASan, UBSan).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#   scripts/fuzz.sh --smoke [SECONDS] [TARGET...]
#
# SECONDS per target (default 600); TARGET names as in fuzz/, without
# "_fuzzer" (default: all). FUZZ_JOBS targets run side by side (default 1).
# Each target starts from its seed corpus in fuzz/corpus/<target> and keeps
# what it finds in build/fuzz/campaign/<target>/corpus, so the checked-in
# seeds stay small. Crash inputs land in build/fuzz/campaign/<target>/. Each
# campaign has a temporary folder of its own, removed when it ends, so that
# campaigns side by side never meet in each other's work files.
#
# --smoke is the test command's short run (default 5 s per target): each
# target reads its seed corpus only and fuzzes briefly, enough to show that it
# builds, starts and finds nothing there. What it finds new is dropped with its
# temporary folder; its log and any crash input land in build/fuzz/smoke/<target>/.
#
# Prints one summary line per target; exits non-zero if any target failed.
set -euo pipefail

SOURCE=$(cd "$(dirname "$0")/.." && pwd)
MODE=campaign
SECONDS_EACH=600
if [ "${1:-}" = --smoke ]; then
  MODE=smoke
  SECONDS_EACH=5
  shift
fi
if [ $# -gt 0 ]; then
  SECONDS_EACH=$1
  shift
fi
JOBS=${FUZZ_JOBS:-1}
BUILD=$SOURCE/build/fuzz
RESULTS=$BUILD/$MODE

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
  dir=$RESULTS/$target
  temp=$(mktemp -d)
  if [ "$MODE" = smoke ]; then corpus=$temp/corpus; else corpus=$dir/corpus; fi
  mkdir -p "$dir" "$corpus" "$temp/tmp"
  cd "$dir"
  status=0
  TMPDIR=$temp/tmp "$BUILD/fuzz/${target}_fuzzer" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/" "$corpus" "$SOURCE/fuzz/corpus/$target" >log.txt 2>&1 || status=$?
  files=$(find "$corpus" -type f | wc -l)
  rm -rf "$temp"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' log.txt)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' log.txt)
  cov=$( (grep -o 'cov: [0-9]*' log.txt || true) | tail -1)
  seeds=$(sed -n 's/^INFO: seed corpus: files: \([0-9]*\).*/\1/p' log.txt)
  if [ "$status" -ne 0 ]; then
    verdict="FAILED (exit $status, see $dir/log.txt)"
  elif [ "$MODE" = smoke ] && [ "${seeds:-0}" -eq 0 ]; then
    # A smoke run that read no seed proves nothing of the corpus.
    verdict="FAILED (read no seed from fuzz/corpus/$target)"
    status=1
  else
    verdict=clean
  fi
  echo "$target: $verdict, ${SECONDS_EACH}s, read ${seeds:-?} inputs, ${runs:-?} runs, ${speed:-?}/s, ${cov:-cov: ?}, corpus $files"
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
