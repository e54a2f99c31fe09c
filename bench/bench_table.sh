#!/bin/sh
# Every benchmark in one run, on a real disk, and the one table that README
# shows: each figure beside its peer or floor, measured side by side.
#
#   bench/bench_table.sh [BUILD_DIR]    (default build/release)
#
# BENCH_WORK_ROOT sets where the data and the scratch folders go (default:
# BUILD_DIR/bench-work, on the build tree's disk); keep it off tmpfs, where
# file-system metadata is nearly free. Results stay in BUILD_DIR/bench-results.
# Needs what bench/archive_bench.sh and bench/extract_bench.sh need, and the
# release build's benchmark programs (Google Benchmark).
set -eu

SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$SOURCE/build/release}
WORK_ROOT=${BENCH_WORK_ROOT:-$BUILD/bench-work}
RESULTS=$BUILD/bench-results

cmake -S "$SOURCE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAPERHELPER_TESTS=OFF -DPAPERHELPER_BENCH=ON >/dev/null
cmake --build "$BUILD" -j2 --target qpm maker_file_bench update_bench >/dev/null
rm -rf "$RESULTS"
mkdir -p "$RESULTS" "$WORK_ROOT/tmp"
FILE_SYSTEM=$(sh "$SOURCE/bench/file_system_of.sh" "$WORK_ROOT")
echo "benchmarks on $FILE_SYSTEM ($WORK_ROOT), $(nproc) cores"
case $FILE_SYSTEM in tmpfs|ramfs) echo "warning: $WORK_ROOT is in memory, not on a disk" >&2 ;; esac

# A missed goal shows in the table; the other benchmarks still run. Each
# starts once the disk has written out what the one before left behind.
BENCH_RESULTS=$RESULTS BENCH_WORK=$WORK_ROOT/archive sh "$SOURCE/bench/archive_bench.sh" "$BUILD" || true
sync
BENCH_RESULTS=$RESULTS BENCH_WORK=$WORK_ROOT/extract sh "$SOURCE/bench/extract_bench.sh" "$BUILD" || true
for program in maker_file_bench update_bench; do
  sync
  TMPDIR=$WORK_ROOT/tmp "$BUILD/bench/$program" --benchmark_out="$RESULTS/$program.json" \
    --benchmark_out_format=json || true
done

python3 "$SOURCE/bench/bench_table.py" "$RESULTS" "$FILE_SYSTEM"
