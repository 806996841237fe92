#!/usr/bin/env python3
"""The table of the comparison from the runs run.sh recorded.

Usage: report.py RUNS_TSV "SIZES" "MISSING"

Per engine and album count: the median of the per-round ratios of its wall
time to the hand-written renderer's in the same round ("x handwritten"), its
median wall and processor time, and its largest peak resident set size.
"""
import statistics
import sys
from collections import defaultdict

ORDER = ["handwritten", "dorvil", "ctemplate", "jinja2", "handlebars"]


def main():
    runs_path, sizes, missing = sys.argv[1], sys.argv[2].split(), sys.argv[3]
    runs = defaultdict(dict)  # (size, round) -> engine -> (wall, cpu, peak)
    failed = set()
    with open(runs_path) as table:
        next(table)
        for line in table:
            round_, size, engine, wall, cpu, peak, status = line.rstrip("\n").split("\t")
            if status != "0":
                failed.add((engine, size))
                continue
            runs[(size, round_)][engine] = (float(wall), float(cpu), int(peak))
    engines = [e for e in ORDER if any(e in r for r in runs.values())]
    print("| engine | " + " | ".join("x handwritten, %s" % s for s in sizes) +
          " | wall s, %s | cpu s, %s | peak MiB, %s |" % (sizes[-1], sizes[-1], sizes[-1]))
    print("|---|" + "---:|" * (len(sizes) + 3))
    for engine in engines:
        cells = []
        for size in sizes:
            ratios = [r[engine][0] / r["handwritten"][0] for (s, _), r in runs.items()
                      if s == size and engine in r and "handwritten" in r]
            cells.append("%.2f" % statistics.median(ratios) if ratios else "-")
        last = [r[engine] for (s, _), r in runs.items() if s == sizes[-1] and engine in r]
        if last:
            cells.append("%.3f" % statistics.median(w for w, _, _ in last))
            cells.append("%.3f" % statistics.median(c for _, c, _ in last))
            cells.append("%d" % round(max(p for _, _, p in last) / 1024))
        else:
            cells += ["-", "-", "-"]
        print("| %s | %s |" % (engine, " | ".join(cells)))
    # The same per album count, in the form bench/plot_ratios.py draws.
    print("\n| engine | albums | x handwritten | wall s | cpu s | peak MiB |")
    print("|---|---:|---:|---:|---:|---:|")
    for size in sizes:
        for engine in engines:
            ratios = [r[engine][0] / r["handwritten"][0] for (s, _), r in runs.items()
                      if s == size and engine in r and "handwritten" in r]
            own = [r[engine] for (s, _), r in runs.items() if s == size and engine in r]
            if not ratios or not own:
                continue
            print("| %s | %s | %.2f | %.3f | %.3f | %d |" % (
                engine, size, statistics.median(ratios), statistics.median(w for w, _, _ in own),
                statistics.median(c for _, c, _ in own), round(max(p for _, _, p in own) / 1024)))
    rounds = len({r for (_, r) in runs})
    print("\n%d rounds, the engines interleaved. Every page was compared byte for byte with the hand-written "
          "one (a difference is a WARNING from run.sh, which then exits with 1)." % rounds)
    if failed:
        print("Runs that failed (left out): " + ", ".join("%s at %s" % f for f in sorted(failed)))
    if missing:
        print("Not installed, left out: " + missing)


if __name__ == "__main__":
    main()
