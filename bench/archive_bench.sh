#!/bin/sh
# Times our LHA expansion against lhasa, 7-Zip and bsdtar on the same data,
# and -lh5- against libdeflate-gunzip on the same content gzip -6'd (the
# fastest deflate decoder packaged: the limit for this family of formats).
# Whole process, on a real disk (the build tree's file system unless
# BENCH_WORK names another folder; it prints the file system it ran on). Also
# compares our -lh5- size with jlha's.
# libdeflate-gunzip expands the whole file into one heap block before writing
# it, so its time holds a page fault per 4 KiB of output; where faults are dear
# (virtual machines) that, not its decoder, can be most of its time; the
# summary prints its system time beside ours.
#
#   bench/archive_bench.sh [BUILD_DIR]    (default build/release)
#   BENCH_QPM=path/to/qpm bench/archive_bench.sh    (times that qpm instead)
#   BENCH_WORK=/some/folder bench/archive_bench.sh  (works there; it is removed after)
#   BENCH_RESULTS=DIR keeps each data set's hyperfine JSON there (bench/bench_table.sh)
#
# Data sets (made fresh in one run, from bench/make_mixed_data.py):
#   mixed-lh5  ~50 MB of text, records, tables and some random bytes, -lh5-
#              (made by jlha when it is installed, else by us)
#   mixed-lh4  the same data, -lh4- (ours; bsdtar cannot expand -lh4-)
#   mixed-lh0  the same data, stored (ours)
#   random     ~20 MB of incompressible bytes, -lh5- (ours)
# (A loop of a thousand tiny archives, one process each, is not timed: it
# measures process start-up, not work that a user waits for.)
# Needs hyperfine, lhasa, 7z, bsdtar, libdeflate-gunzip, gzip and (for the
# mixed -lh5- archive and the size check) jlha.
set -eu

SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$SOURCE/build/release}
WORK=${BENCH_WORK:-$BUILD/bench-work/archive.$$}
RUNS=${BENCH_RUNS:-7}

OURS=${BENCH_QPM:-$BUILD/tools/qpm/qpm}
if [ -z "${BENCH_QPM:-}" ]; then
  cmake -S "$SOURCE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAPERHELPER_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j2 --target qpm >/dev/null
fi

mkdir -p "$WORK/out"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
FS=$(sh "$SOURCE/bench/file_system_of.sh" .)

echo "making data in $WORK ($FS)"
python3 "$SOURCE/bench/make_mixed_data.py" mixed 50000000 mixed.bin
python3 "$SOURCE/bench/make_mixed_data.py" random 20000000 random.bin
# Each archive's one entry is named data.bin, whoever expands it.
ln -f mixed.bin data.bin
for m in lh5 lh4 lh0; do "$OURS" compress --method $m data.bin mixed-$m.lzh; done
if command -v jlha >/dev/null 2>&1; then
  rm -f jlha.lzh
  jlha a1q jlha.lzh data.bin >/dev/null 2>&1 || true
  if [ -s jlha.lzh ]; then
    ours_size=$(stat -c %s mixed-lh5.lzh)
    mv jlha.lzh mixed-lh5.lzh
  fi
fi
ln -f random.bin data.bin
"$OURS" compress --method lh5 data.bin random.lzh
rm data.bin
for a in mixed random; do gzip -6 -c $a.bin >$a.gz; done

# archive name, the data it holds
SETS="mixed-lh5:mixed mixed-lh4:mixed mixed-lh0:mixed random:random"

# Every tool must give the same bytes before it is timed.
for set in $SETS; do
  a=${set%%:*} d=${set#*:}
  rm -rf out/*; "$OURS" expand $a.lzh out/data.bin; cmp out/data.bin $d.bin
  rm -rf out/*; lhasa xqfw=out $a.lzh; cmp out/data.bin $d.bin
  rm -rf out/*; 7z x -y -oout $a.lzh >/dev/null; cmp out/data.bin $d.bin
  case $a in *-lh4) continue ;; esac  # bsdtar knows no -lh4-
  rm -rf out/*; bsdtar -xf $a.lzh -C out; cmp out/data.bin $d.bin
done
for d in mixed random; do
  rm -rf out/*; libdeflate-gunzip -c $d.gz >out/data.bin; cmp out/data.bin $d.bin
done

for set in $SETS; do
  a=${set%%:*} d=${set#*:}
  bsdtar="-n bsdtar \"bsdtar -xf $a.lzh -C out\""
  deflate="-n libdeflate-gunzip \"libdeflate-gunzip -c $d.gz >out/data.bin\""
  case $a in
    *-lh0) deflate= ;;
    *-lh4) bsdtar= ;;
  esac
  eval hyperfine --style none --warmup 1 --runs "$RUNS" --export-json "$a.json" \
    -n ours "\"$OURS expand $a.lzh out/data.bin\"" -n lhasa "\"lhasa xqfw=out $a.lzh\"" \
    -n 7z "\"7z x -y -oout $a.lzh >/dev/null\"" "$bsdtar" "$deflate" >/dev/null
done
if [ -n "${BENCH_RESULTS:-}" ]; then
  for set in $SETS; do cp "${set%%:*}.json" "$BENCH_RESULTS/"; done
fi

python3 - "$FS" $(for set in $SETS; do echo ${set%%:*}; done) <<'PY'
import json, sys
fs = sys.argv.pop(1)
# Median wall time is what the user waits for; CPU time (user + system) is
# steadier on a shared machine. Ratios above 1 mean the other tool is slower;
# "best LHA" is the fastest of lhasa, 7z and bsdtar against ours, and
# "ours / deflate" is how far ours is from libdeflate-gunzip.
peers = ("lhasa", "7z", "bsdtar")
print()
print("%-9s %-5s %8s %8s %8s %8s %8s   %s" % ("data", "time", "ours s", "lhasa s", "7z s", "bsdtar s", "deflate", "ratios"))
for name in sys.argv[1:]:
    results = {r["command"]: r for r in json.load(open(name + ".json"))["results"]}
    for label, get in (("wall", lambda r: r["median"]), ("cpu", lambda r: r["user"] + r["system"])):
        t = {k: get(v) for k, v in results.items()}
        present = [k for k in peers if k in t]
        ratios = ["%s %.2f" % (k, t[k] / t["ours"]) for k in present]
        ratios.append("best LHA %.2f" % (min(t[k] for k in present) / t["ours"]))
        deflate = t.get("libdeflate-gunzip")
        if deflate:
            ratios.append("ours / deflate %.2f" % (t["ours"] / deflate))
        cell = lambda v: "%.3f" % v if v else "-"
        print("%-9s %-5s %8.3f %8.3f %8.3f %8s %8s   %s" % (
            name, label, t["ours"], t["lhasa"], t["7z"], cell(t.get("bsdtar")), cell(deflate), "  ".join(ratios)))
print("(file system: %s)" % fs)
for name in sys.argv[1:]:
    results = {r["command"]: r for r in json.load(open(name + ".json"))["results"]}
    if "libdeflate-gunzip" in results:
        print("%s system time: ours %.3f s, libdeflate-gunzip %.3f s (its page faults)" % (
            name, results["ours"]["system"], results["libdeflate-gunzip"]["system"]))
PY

if [ -n "${ours_size:-}" ]; then
  echo
  echo "-lh5- size of the mixed data ($(stat -c %s mixed.bin) bytes): ours $ours_size, jlha $(stat -c %s mixed-lh5.lzh)"
fi
