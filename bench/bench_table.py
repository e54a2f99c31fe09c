"""Prints the benchmark table from one run's results (bench/bench_table.sh).

Every row sets one of our figures beside its peer or floor from the same run,
as a ratio, with the goal it must meet. Speed-ups above 1 mean that we are
faster than the peer; "x floor" figures are how many times the floor we take.

    python3 bench/bench_table.py RESULTS_DIR FILE_SYSTEM
"""
import json
import os
import sys

results_dir, file_system = sys.argv[1], sys.argv[2]
rows = []
missed = []


def load(name):
    path = os.path.join(results_dir, name)
    return json.load(open(path)) if os.path.exists(path) else None


def row(what, ours, other, ratio, goal, met):
    rows.append((what, ours, other, ratio, goal if goal else "-", "" if met is None else ("yes" if met else "NO")))
    if met is False:
        missed.append(what)


# Archive expansion: hyperfine medians of whole processes, ours against the
# fastest LHA peer that reads the format.
archive_sets = [("mixed-lh5", "-lh5-, 50 MB mixed", None), ("mixed-lh4", "-lh4-, 50 MB mixed", None),
                ("mixed-lh0", "-lh0-, 50 MB mixed", None), ("random", "-lh5-, 20 MB random", 1.5)]
for name, label, goal in archive_sets:
    data = load(name + ".json")
    if not data:
        continue
    times = {r["command"]: r["median"] for r in data["results"]}
    peers = {k: v for k, v in times.items() if k in ("lhasa", "7z", "bsdtar")}
    best = min(peers, key=peers.get)
    speedup = peers[best] / times["ours"]
    row("expand " + label, "%.3f s" % times["ours"], "%s %.3f s" % (best, peers[best]), "%.2fx faster" % speedup,
        ">= %.1fx faster" % goal if goal else None, speedup >= goal if goal else None)

# Extraction of many members: qpm extract against a plain loop and against
# a package of few members.
extract = load("extract.json")
if extract:
    t = {r["command"]: r["median"] for r in extract["results"]}
    many = next(k for k in t if k.startswith("extract ") and k.endswith("8000"))
    few = next(k for k in t if k.startswith("extract ") and k.endswith("400"))
    plain = next(k for k in t if k.startswith("plain loop"))
    r = t[many] / t[plain]
    row("qpm extract, 8,000 members", "%.3f s" % t[many], "plain loop %.3f s" % t[plain], "%.2fx" % r, "<= 5x", r <= 5)
    r = t[many] / t[few]
    row("qpm extract, 8,000 members against 400", "%.3f s" % t[many], "400 members %.3f s" % t[few], "%.1fx" % r,
        "<= 21x", r <= 21)


def google_times(name):
    data = load(name)
    if not data:
        return {}
    return {b["name"]: b for b in data["benchmarks"] if b.get("run_type", "iteration") == "iteration"}


def find(benchmarks, prefix, size=None):
    for name, b in benchmarks.items():
        parts = name.split("/")
        if parts[0] == prefix and (size is None or str(size) in parts[1:]):
            return b
    return None


def ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
    return b["real_time"] * scale


# One maker file's stay against five passes over a file of its size.
stay = google_times("maker_file_bench.json")
stay_ms = {}
for size in (10000, 100000):
    run, floor = find(stay, "BM_MakerFileStay", size), find(stay, "BM_IoFloor", size)
    if not run or not floor:
        continue
    stay_ms[size] = ms(run)
    r = ms(run) / ms(floor)
    row("maker-file stay, %s papers" % format(size, ","), "%.1f ms" % ms(run), "five passes %.1f ms" % ms(floor),
        "%.2fx floor" % r, "<= 1.5x", r <= 1.5)
if len(stay_ms) == 2:
    r = stay_ms[100000] / stay_ms[10000]
    row("maker-file stay, 100,000 against 10,000 papers", "%.1f ms" % stay_ms[100000], "%.1f ms" % stay_ms[10000],
        "%.1fx" % r, "<= 10.5x", r <= 10.5)
    rss = max(b.get("peak_rss_MB", 0) for b in stay.values())
    row("maker-file stay, peak memory", "%.1f MB" % rss, "-", "-", "< 64 MB", rss < 64)

# A whole update run against the floor that writes the same bytes and
# flushes each replaced file and the folder once.
update = google_times("update_bench.json")
run, floor = find(update, "BM_UpdateRun"), find(update, "BM_IoFloor")
kept = find(update, "BM_UpdateRunWithHistory")
if run and floor:
    r = ms(run) / ms(floor)
    row("update run, 1,000 papers into 21 maker files", "%.1f ms" % ms(run), "floor %.1f ms" % ms(floor),
        "%.2fx floor" % r, "<= 1.5x", r <= 1.5)
if kept and floor:
    r = ms(kept) / ms(floor)
    row("update run with its history", "%.1f ms" % ms(kept), "floor %.1f ms" % ms(floor),
        "%.2fx floor" % r, "<= 1.5x", r <= 1.5)
if kept and run:
    r = ms(kept) / ms(run)
    row("update run with its history against without", "%.1f ms" % ms(kept), "%.1f ms" % ms(run),
        "%.2fx" % r, "<= 1.15x", r <= 1.15)

print()
print("Measured on %s, %d cores (median wall time of each side, one run)." % (file_system, os.cpu_count() or 0))
print()
header = ("benchmark", "ours", "peer or floor", "ratio", "goal", "met")
print("| " + " | ".join(header) + " |")
print("|" + "|".join("---" for _ in header) + "|")
for r in rows:
    print("| " + " | ".join(r) + " |")
if missed:
    print("\nmissed: " + "; ".join(missed))
sys.exit(1 if missed else 0)
