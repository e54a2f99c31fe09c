#!/usr/bin/env python3
"""Writes deterministic benchmark data.

make_mixed_data.py mixed SIZE OUT    text, records, tables and some random bytes
make_mixed_data.py random SIZE OUT   incompressible bytes
"""
import random
import struct
import sys

WORDS = ("label paper sheet maker product number width height margin pitch row column "
         "A4 B5 letter address card name tag inkjet laser glossy matte round square "
         "宛名 ラベル 用紙 面付け 余白 縦 横 品番 メーカー").split()


def text_chunk(rng, size):
    out = []
    n = 0
    while n < size:
        line = " ".join(rng.choice(WORDS) for _ in range(rng.randint(4, 14))) + "\r\n"
        b = line.encode("cp932")
        out.append(b)
        n += len(b)
    return b"".join(out)[:size]


def record_chunk(rng, size):
    out = bytearray()
    base = rng.randint(0, 1 << 20)
    while len(out) < size:
        i = len(out) // 64
        name = ("%s-%05d" % (rng.choice(WORDS[:12]), base + i)).encode("ascii")[:24].ljust(24, b"\0")
        out += struct.pack("<IiiHH", base + i, rng.randint(0, 3000), rng.randint(0, 3000), 2, rng.randint(1, 40))
        out += name + bytes(24)
    return bytes(out[:size])


def table_chunk(rng, size):
    rows = []
    n = 0
    while n < size:
        row = "%d,%s,%.1f,%.1f,%d\n" % (rng.randint(1, 99999), rng.choice(WORDS[:20]),
                                        rng.uniform(10, 300), rng.uniform(10, 300), rng.randint(1, 64))
        rows.append(row.encode("ascii"))
        n += len(row)
    return b"".join(rows)[:size]


def mixed(size, seed=1):
    rng = random.Random(seed)
    out = bytearray()
    makers = (text_chunk, record_chunk, table_chunk)
    while len(out) < size:
        chunk = rng.randint(4096, 262144)
        kind = rng.random()
        if kind < 0.1:
            out += rng.randbytes(chunk // 4)
        else:
            out += rng.choice(makers)(rng, chunk)
    return bytes(out[:size])


def main():
    kind, size, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    data = mixed(size) if kind == "mixed" else random.Random(2).randbytes(size)
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
