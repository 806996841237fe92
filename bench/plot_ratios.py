#!/usr/bin/env python3
"""Bar chart of the album-page benchmark's "x handwritten" column.

Usage: plot_ratios.py RESULTS.md [AFTER.md] [-o OUT.svg] [--title TEXT]

Reads the details table of a results.md written by the album-page
benchmark's run.sh (the table whose header has the columns engine, albums
and "x handwritten") and writes a self-contained SVG: one group of bars per
album count, one bar per engine, each labelled with its value, and a legend.

With two files (a run before and a run after a change to the library), the
library's rows become two engines, dorvil-before from the first file and
dorvil-after from the second. Each other engine is drawn once, from the
second file when it has the engine and size, else from the first: the
ratios are taken within one run, so either run's peers serve as the
yardstick.

"x handwritten" is the median over rounds of an engine's wall time divided
by the hand-written renderer's in the same round, so the chart compares
engines without the machine's drift between runs.

Only the Python standard library.
"""
import argparse
import math
import sys
from xml.sax.saxutils import escape

RATIO = "x handwritten"
LIBRARY = "dorvil"

# Distinguishable on white and in grey print; the library's two rows get the
# last two so they stand out from the peers.
PALETTE = ["#4e79a7", "#f28e2b", "#59a14f", "#b07aa1", "#76b7b2", "#edc948",
           "#9c755f", "#bab0ac", "#ff9da7", "#8cd17d", "#86bcb6", "#d4a6c8"]
LIBRARY_COLOURS = {"dorvil-before": "#a0a0a0", "dorvil-after": "#d62728"}


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def read_details(path):
    """Rows (engine, albums, ratio or None) of the first table that has an
    "x handwritten" column, in file order."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for i, line in enumerate(lines):
        if not line.lstrip().startswith("|"):
            continue
        head = cells(line)
        if RATIO not in head or "engine" not in head or "albums" not in head:
            continue
        col_engine, col_albums, col_ratio = head.index("engine"), head.index("albums"), head.index(RATIO)
        rows = []
        for row in lines[i + 2:]:  # i + 1 is the |---| rule
            if not row.lstrip().startswith("|"):
                break
            c = cells(row)
            if len(c) != len(head):
                continue
            try:
                ratio = float(c[col_ratio])
            except ValueError:
                ratio = None  # "n/a": the engine ran, the ratio could not be paired
            rows.append((c[col_engine], int(c[col_albums]), ratio))
        return rows
    raise SystemExit(f"plot_ratios.py: {path}: no table with an '{RATIO}' column")


def is_library(engine):
    return engine == LIBRARY or engine.startswith(LIBRARY + " ")


def collect(paths):
    """(engines in order, sizes ascending, {(engine, albums): ratio})."""
    tables = [read_details(p) for p in paths]
    engines, values = [], {}

    def put(engine, albums, ratio):
        if engine not in engines:
            engines.append(engine)
        if ratio is not None:
            values[(engine, albums)] = ratio

    if len(tables) == 1:
        for engine, albums, ratio in tables[0]:
            put(engine, albums, ratio)
    else:
        before, after = tables
        for engine, albums, ratio in before:
            if not is_library(engine):
                put(engine, albums, ratio)
        for engine, albums, ratio in after:
            if not is_library(engine):
                put(engine, albums, ratio)  # the later run wins
        for label, table in (("dorvil-before", before), ("dorvil-after", after)):
            for engine, albums, ratio in table:
                if is_library(engine):
                    put(label, albums, ratio)
    sizes = sorted({albums for table in tables for _, albums, _ in table})
    return engines, sizes, values


def nice_top(value):
    """A round axis maximum at or above value, with its tick step."""
    if value <= 0:
        return 1.0, 0.25
    magnitude = 10 ** math.floor(math.log10(value))
    for step in (0.1, 0.2, 0.25, 0.5, 1, 2, 2.5, 5, 10):
        tick = step * magnitude
        if value / tick <= 8:
            return math.ceil(value / tick) * tick, tick
    return value, value / 4


def fmt(x):
    return f"{x:g}"


def svg_chart(engines, sizes, values, title):
    bar, gap, group_gap = 34, 4, 48
    left, right, top, bottom = 64, 24, 56, 48
    plot_h = 360
    legend_row = 20
    legend_cols = 4
    legend_h = legend_row * math.ceil(len(engines) / legend_cols) + 16
    group_w = len(engines) * (bar + gap) - gap
    plot_w = max(len(sizes) * group_w + (len(sizes) - 1) * group_gap, 480)
    width = left + plot_w + right
    height = top + plot_h + bottom + legend_h
    ymax, tick = nice_top(max(values.values(), default=1.0) * 1.08)

    colours = {}
    palette = iter(PALETTE * 4)
    for engine in engines:
        colours[engine] = LIBRARY_COLOURS.get(engine) or next(palette)

    def y(v):
        return top + plot_h - v / ymax * plot_h

    out = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}" font-family="sans-serif" font-size="11">',
        f'<rect width="{width}" height="{height}" fill="white"/>',
        f'<text x="{width / 2}" y="24" text-anchor="middle" font-size="15" font-weight="bold">'
        f"{escape(title)}</text>",
        f'<text x="{width / 2}" y="42" text-anchor="middle" fill="#555">wall time / hand-written '
        "renderer's wall time in the same round (lower is faster)</text>",
    ]
    steps = int(round(ymax / tick))
    for k in range(steps + 1):
        v = k * tick
        out.append(f'<line x1="{left}" x2="{left + plot_w}" y1="{y(v):.1f}" y2="{y(v):.1f}" '
                   f'stroke="{"#888" if k == 0 else "#e4e4e4"}"/>')
        out.append(f'<text x="{left - 6}" y="{y(v) + 4:.1f}" text-anchor="end">{fmt(round(v, 6))}</text>')
    if 1.0 < ymax:  # the hand-written renderer itself
        out.append(f'<line x1="{left}" x2="{left + plot_w}" y1="{y(1):.1f}" y2="{y(1):.1f}" '
                   'stroke="#444" stroke-dasharray="4 3"/>')
    out.append(f'<text transform="translate(16 {top + plot_h / 2}) rotate(-90)" text-anchor="middle">'
               f"{escape(RATIO)}</text>")

    for g, albums in enumerate(sizes):
        x0 = left + g * (group_w + group_gap)
        for e, engine in enumerate(engines):
            v = values.get((engine, albums))
            x = x0 + e * (bar + gap)
            if v is None:
                out.append(f'<text x="{x + bar / 2}" y="{y(0) - 4:.1f}" text-anchor="middle" '
                           'fill="#999" font-size="9">n/a</text>')
                continue
            out.append(f'<rect x="{x}" y="{y(v):.1f}" width="{bar}" height="{y(0) - y(v):.1f}" '
                       f'fill="{colours[engine]}"><title>{escape(engine)}, {albums} albums: '
                       f"{v:.2f}</title></rect>")
            out.append(f'<text x="{x + bar / 2}" y="{y(v) - 4:.1f}" text-anchor="middle" '
                       f'font-size="10">{v:.2f}</text>')
        out.append(f'<text x="{x0 + group_w / 2}" y="{top + plot_h + 20}" text-anchor="middle" '
                   f'font-weight="bold">{albums} albums</text>')

    ly = top + plot_h + bottom
    col_w = plot_w / legend_cols
    for i, engine in enumerate(engines):
        lx = left + (i % legend_cols) * col_w
        ry = ly + (i // legend_cols) * legend_row
        out.append(f'<rect x="{lx:.1f}" y="{ry}" width="12" height="12" fill="{colours[engine]}"/>')
        out.append(f'<text x="{lx + 18:.1f}" y="{ry + 10}">{escape(engine)}</text>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("results", nargs="+", metavar="RESULTS.md",
                        help="one results.md, or two: before and after")
    parser.add_argument("-o", "--output", default="ratios.svg", help="SVG file to write (default ratios.svg)")
    parser.add_argument("--title", default="Album page: time relative to the hand-written renderer")
    args = parser.parse_args(argv)
    if len(args.results) > 2:
        parser.error("give one results.md, or two (before and after)")
    engines, sizes, values = collect(args.results)
    if not values:
        raise SystemExit("plot_ratios.py: no ratios found")
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(svg_chart(engines, sizes, values, args.title))
    print(f"wrote {args.output}: {len(engines)} engines, albums {', '.join(map(str, sizes))}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
