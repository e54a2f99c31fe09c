#!/bin/sh
# Times our LHA expansion against lhasa, 7-Zip and bsdtar on the same data,
# whole process, output to tmpfs, and compares our -lh5- size with jlha's.
#
#   bench/archive_bench.sh [BUILD_DIR]    (default build/release)
#
# Data sets (made fresh in one run, from bench/make_mixed_data.py):
#   mixed  ~50 MB of text, records, tables and some random bytes, -lh5-
#   random ~20 MB of incompressible bytes, -lh5-
#   small  1,000 archives of 2-20 KB of mixed data, -lh5-, one process each
# Needs hyperfine, lhasa, 7z, bsdtar and (for the size check) jlha.
set -eu

SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$SOURCE/build/release}
WORK=${BENCH_WORK:-/dev/shm/archive-bench.$$}
RUNS=${BENCH_RUNS:-5}
SMALL_RUNS=${BENCH_SMALL_RUNS:-10}

cmake -S "$SOURCE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAPERHELPER_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j2 --target qpm >/dev/null
OURS=$BUILD/tools/qpm/qpm

mkdir -p "$WORK/small" "$WORK/out"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

echo "making data in $WORK"
python3 "$SOURCE/bench/make_mixed_data.py" mixed 50000000 mixed.bin
python3 "$SOURCE/bench/make_mixed_data.py" random 20000000 random.bin
# Each archive's one entry is named data.bin, whoever expands it.
for a in mixed random; do
  ln -f $a.bin data.bin
  "$OURS" compress --method lh5 data.bin $a.lzh
done
rm data.bin
python3 - "$OURS" <<'PY'
import random, subprocess, sys
data = open("mixed.bin", "rb").read()
rng = random.Random(3)
for i in range(1000):
    size = rng.randint(2048, 20480)
    start = rng.randrange(0, len(data) - size)
    open("small/%04d.bin" % i, "wb").write(data[start:start + size])
PY
for f in small/*.bin; do "$OURS" compress --method lh5 "$f" "${f%.bin}.lzh"; rm "$f"; done

# Every tool must give the same bytes before it is timed.
for a in mixed random; do
  rm -rf out/*; "$OURS" expand $a.lzh out/data.bin; cmp out/data.bin $a.bin
  rm -rf out/*; lhasa xqfw=out $a.lzh; cmp out/data.bin $a.bin
  rm -rf out/*; 7z x -y -oout $a.lzh >/dev/null; cmp out/data.bin $a.bin
  rm -rf out/*; bsdtar -xf $a.lzh -C out; cmp out/data.bin $a.bin
done

run() {  # name, then one command per tool
  name=$1
  shift
  hyperfine --style none --warmup 1 --runs "$RUNS" --export-json "$name.json" \
    -n ours "$1" -n lhasa "$2" -n 7z "$3" -n bsdtar "$4" >/dev/null
}
for a in mixed random; do
  run $a "$OURS expand $a.lzh out/data.bin" "lhasa xqfw=out $a.lzh" "7z x -y -oout $a.lzh" "bsdtar -xf $a.lzh -C out"
done
# A thousand processes per run: drift on a shared machine shows here most, so
# the tools take turns, one run each per round, and medians are compared.
python3 - "$SMALL_RUNS" "$OURS" <<'PY'
import json, os, statistics, subprocess, sys, time
runs, ours = int(sys.argv[1]), sys.argv[2]
loops = {
    "ours": "for f in small/*.lzh; do %s expand $f out/data.bin; done" % ours,
    "lhasa": "for f in small/*.lzh; do lhasa xqfw=out $f; done",
    "7z": "for f in small/*.lzh; do 7z x -y -oout $f >/dev/null; done",
    "bsdtar": "for f in small/*.lzh; do bsdtar -xf $f -C out; done",
}
names = list(loops)
wall = {n: [] for n in names}
cpu = {n: [] for n in names}
for r in range(runs + 1):  # round 0 warms up
    for n in names[r % len(names):] + names[:r % len(names)]:
        before, start = os.times(), time.perf_counter()
        subprocess.run(["sh", "-c", loops[n]], check=True)
        end, after = time.perf_counter(), os.times()
        if r:
            wall[n].append(end - start)
            cpu[n].append(after.children_user - before.children_user + after.children_system - before.children_system)
results = [{"command": n, "median": statistics.median(wall[n]), "user": statistics.median(cpu[n]), "system": 0.0}
           for n in names]
json.dump({"results": results}, open("small.json", "w"))
PY

python3 - <<'PY'
import json
# Median wall time is what the user waits for; CPU time (user + system) is
# steadier on a shared machine. Ratios above 1 mean the other tool is slower.
print()
print("%-7s %-6s %9s %9s %9s %9s   %s" % ("data", "time", "ours s", "lhasa s", "7z s", "bsdtar s", "tool / ours"))
for name in ("mixed", "random", "small"):
    results = {r["command"]: r for r in json.load(open(name + ".json"))["results"]}
    for label, get in (("wall", lambda r: r["median"]), ("cpu", lambda r: r["user"] + r["system"])):
        t = {k: get(v) for k, v in results.items()}
        ratios = "  ".join("%s %.2f" % (k, t[k] / t["ours"]) for k in ("lhasa", "7z", "bsdtar"))
        print("%-7s %-6s %9.3f %9.3f %9.3f %9.3f   %s" % (name, label, t["ours"], t["lhasa"], t["7z"], t["bsdtar"], ratios))
PY

if command -v jlha >/dev/null 2>&1; then
  ln -f mixed.bin data.bin
  jlha a1q jlha.lzh data.bin >/dev/null 2>&1 || true
  ours=$(stat -c %s mixed.lzh)
  theirs=$(stat -c %s jlha.lzh 2>/dev/null || echo 0)
  echo
  echo "-lh5- size of the mixed data ($(stat -c %s mixed.bin) bytes): ours $ours, jlha $theirs"
fi
