#!/bin/sh
# Times "qpm extract" on packages of many members against a package of few,
# and against a plain loop that writes the same files, side by side in one
# hyperfine run, on a real disk (the build tree's file system unless
# BENCH_WORK says otherwise: on tmpfs, file-system metadata is nearly free
# and hides what a user waits for). Extraction costs about the same per
# member whatever the folder already holds: 8,000 members should take at
# most 21 times as long as 400, and at most 5 times as long as the plain loop
# (every member also passes through two work files, made and deleted).
#
#   bench/extract_bench.sh [BUILD_DIR]    (default build/release)
#   BENCH_RESULTS=DIR keeps extract.json there for bench/bench_table.sh.
#
# Needs hyperfine and python3.
set -eu

SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$SOURCE/build/release}
WORK=${BENCH_WORK:-$BUILD/bench-work/extract.$$}
RUNS=${BENCH_RUNS:-5}
FEW=400
MANY=8000

cmake -S "$SOURCE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAPERHELPER_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j2 --target qpm >/dev/null
QPM=$BUILD/tools/qpm/qpm

mkdir -p "$WORK/tmp"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
echo "working on $(sh "$SOURCE/bench/file_system_of.sh" "$WORK") in $WORK"
export TMPDIR=$WORK/tmp

# One member's file (about 2 KB of text), compressed once; every member of a
# package stores the same archive under its own name.
python3 -c '
import sys
lines = ["paper %d: 86.4 x 42.3 mm, 2 x 6 labels, margin 11.5 mm\r\n" % i for i in range(40)]
open("member.qps", "wb").write("".join(lines).encode())
'
"$QPM" compress --method lh5 member.qps member.lzh

# A package of N items, each with one main member mNNNNN.qps: header (tag
# "qpm", the data-area offset at 24 and 128), stamp 0.0, item count, records.
make_package() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
count, out = int(sys.argv[1]), sys.argv[2]
stored = open("member.lzh", "rb").read()
def text(s):
    b = s.encode() + b"\0"
    return struct.pack("<I", len(b)) + b
records = b""
for i in range(count):
    records += text("m%05d.qps" % i) + struct.pack("<II", len(stored), i * len(stored))
    records += struct.pack("<hI", 0, 0) + text("") + text("P-%05d" % i)
data_offset = 144 + len(records)
header = bytearray(128)
header[0:3] = b"qpm"
header[24:28] = struct.pack("<I", data_offset)
prologue = bytes(header) + struct.pack("<I", data_offset) + bytes(8) + struct.pack("<i", count)
open(out, "wb").write(prologue + records + stored * count)
PY
}
make_package $FEW few.qpm
make_package $MANY many.qpm
python3 -c "import sys; open('plain.py', 'w').write('''
import sys
data = open(\"member.qps\", \"rb\").read()
for i in range(int(sys.argv[1])):
    with open(\"out/m%05d.qps\" % i, \"wb\") as f:
        f.write(data)
''')"

# Each must give the same files before it is timed.
rm -rf out; "$QPM" extract many.qpm out >/dev/null
[ "$(ls out | wc -l)" -eq $MANY ] && cmp out/m07999.qps member.qps

hyperfine --style basic --warmup 1 --runs "$RUNS" --export-json extract.json --prepare 'rm -rf out; mkdir out; sync' \
  -n "extract $FEW" "$QPM extract few.qpm out" \
  -n "extract $MANY" "$QPM extract many.qpm out" \
  -n "plain loop $MANY" "python3 plain.py $MANY"

[ -n "${BENCH_RESULTS:-}" ] && cp extract.json "$BENCH_RESULTS/extract.json"
python3 - $FEW $MANY <<'PY'
import json, sys
few, many = sys.argv[1], sys.argv[2]
r = {x["command"]: x["median"] for x in json.load(open("extract.json"))["results"]}
e_few, e_many, plain = r["extract " + few], r["extract " + many], r["plain loop " + many]
per_member = (e_many / int(many)) / (e_few / int(few))
print("median: extract %s %.3f s, extract %s %.3f s, plain loop %s %.3f s" % (few, e_few, many, e_many, many, plain))
print("extract %s / extract %s = %.1fx (linear: %.0fx, limit 21x); per member %.2fx" %
      (many, few, e_many / e_few, int(many) / int(few), per_member))
print("extract %s / plain loop = %.1fx (limit 5x)" % (many, e_many / plain))
sys.exit(0 if e_many / e_few <= 21 and e_many / plain <= 5 else 1)
PY
