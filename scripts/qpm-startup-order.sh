#!/bin/sh
# Writes tools/qpm/startup_order.txt: the functions that one "qpm expand" of
# a small archive runs, for the linker to lay out side by side.
#
#   scripts/qpm-startup-order.sh [QPM]    (default build/release/tools/qpm/qpm)
#
# Scripts run qpm once per file. Each first touch of a page of program costs a
# page fault (and the kernel maps 64 KiB around it), so start-up time follows
# how many pages the run touches, not how many instructions it runs: with the
# functions it needs packed together it touches less than half as many pages
# of program. Run this again when start-up or expansion changes much; a name
# that no longer exists is ignored by the linker. Needs valgrind.
set -eu

SOURCE=$(cd "$(dirname "$0")/.." && pwd)
QPM=$(realpath "${1:-$SOURCE/build/release/tools/qpm/qpm}")
ORDER=$SOURCE/tools/qpm/startup_order.txt
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

python3 "$SOURCE/bench/make_mixed_data.py" mixed 12000 data.bin
"$QPM" compress --method lh5 data.bin data.lzh
valgrind --tool=callgrind --demangle=no --callgrind-out-file=calls.out "$QPM" expand data.lzh out.bin 2>/dev/null

# Every function named in the profile, once (callgrind names a function when
# it first appears as caller or callee; code without a symbol shows as an
# address, which means nothing to the linker).
sed -n 's/^c\{0,1\}fn=([0-9]*) //p' calls.out | sed "s/'[0-9]*\$//" | grep -v '^0x' | awk '!seen[$0]++' >ran.txt
# The C library picks the variant of each string function that suits the
# processor, in resolver functions that run at start-up; valgrind's virtual
# processor gets the AVX2 ones. The resolvers and the AVX-512 variants go with
# the functions that ran; the other variants of each string function the run
# used are many and mostly unused, so they go last.
nm "$QPM" | awk '$2 == "i" || $3 ~ /_ifunc$/ {print $3}' >resolvers.txt
nm "$QPM" | awk '{print $NF}' | sort -u >symbols.txt
sed -n 's/^__\(mem[a-z]*\|str[a-z]*\|stp[a-z]*\|wmem[a-z]*\|wcs[a-z]*\|raw[a-z]*\)_.*/\1/p' ran.txt | sort -u |
  while read -r base; do grep "^__${base}_" symbols.txt || true; done >variants.txt
{ grep -E 'evex|avx512' variants.txt || true; } >wide.txt
# Sorted, so that a new list differs from the old one only where the run did.
{ sort -u ran.txt resolvers.txt wide.txt; sort variants.txt; } | awk '!seen[$0]++' >"$ORDER"
echo "$(wc -l <"$ORDER") functions in $ORDER"
