#!/usr/bin/env bash
# Whole-process time and peak memory of libdorvil.so on templates that do
# more than copy fields: the example HTML page, a macro call per track
# against the same body written inline, and a page full of conditions, @set
# and arithmetic; the album-page benchmark's own template for comparison.
#
# Usage: bench/templates.sh LIB [LIB2]
#
# With LIB2, both libraries run the same pages, their runs interleaved round
# by round, and the table gains a speed-up column (LIB time / LIB2 time).
#
# Steps:
#   1. build a tiny timer (measure.c) and the dlopen host into $WORK/bin
#      (the host is the album-page benchmark's dorvil_host.c, or album_host.c
#      when that is not there)
#   2. generate the records with the album-page benchmark's gen_data.py
#   3. verify: each template renders once per library; it must report no
#      message, macro_call and macro_inline must give the same bytes, LIB2's
#      page must equal LIB's, and albums.kiv must give the reference page
#   4. time: WARMUP uncounted rounds, then RUNS rounds; each round runs every
#      (template, library) pair once, starting one pair later than the round
#      before, so a slow spell of the machine hits them all alike; every
#      page is compared with LIB's page from step 3
#   5. report: a markdown table on standard output and in $WORK/results.md
#      (wall and CPU time medians, peak RSS, the speed-up as the median of
#      per-round ratios, the macro-call ratio), every counted run in
#      $WORK/runs.tsv
#
# Environment (all optional):
#   SIZES="10000"       album counts
#   RUNS=5 WARMUP=1     counted and uncounted rounds
#   TEMPLATES="album-list macro_call macro_inline track_loop logic_heavy albums"
#   WORK=$TMPDIR/dorvil-templates (or /tmp/...)  data, pages, results, built helpers
#   PEERS=../shared/bench/peers      the album-page benchmark (gen_data.py,
#                       albums.kiv, reference.py, dorvil_host.c)
#   PYTHON=python3  CC=cc
#
# Exit status: 0 when every check passed, 1 when one failed (the figures
# are still printed), 2 on bad usage or a missing input.
set -euo pipefail

usage() {
  echo "usage: $0 LIB [LIB2]   (see the comment at the top of $0)" >&2
  exit 2
}
if [ $# -lt 1 ] || [ $# -gt 2 ]; then usage; fi

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$HERE")
EXAMPLES=$ROOT/examples
# The shared folder sits beside the checkout.
PEERS=${PEERS:-$(cd "$ROOT/.." && pwd)/shared/bench/peers}
WORK=${WORK:-${TMPDIR:-/tmp}/dorvil-templates}
SIZES=${SIZES:-10000}
RUNS=${RUNS:-5}
WARMUP=${WARMUP:-1}
TEMPLATES=${TEMPLATES:-album-list macro_call macro_inline track_loop logic_heavy albums}
PYTHON=${PYTHON:-python3}
CC=${CC:-cc}

# Absolute paths: every render runs from inside examples/ (see run_one).
LIBS=()
for lib in "$@"; do
  [ -f "$lib" ] || { echo "templates.sh: no such library: $lib" >&2; exit 2; }
  LIBS+=("$(realpath -- "$lib")")
done
NLIBS=${#LIBS[@]}

[ -f "$PEERS/gen_data.py" ] || { echo "templates.sh: $PEERS/gen_data.py not found (set PEERS)" >&2; exit 2; }

log() { printf '== %s\n' "$*" >&2; }
problems=0
warn() {
  printf 'WARNING: %s\n' "$*" >&2
  problems=$((problems + 1))
}

mkdir -p "$WORK/bin" "$WORK/out" "$WORK/err"

# ------------------------------------------------------------------ build
stale() {  # stale TARGET SOURCE...: TARGET is missing or older than a source
  local target=$1 source
  shift
  [ -e "$target" ] || return 0
  for source in "$@"; do [ "$source" -nt "$target" ] && return 0; done
  return 1
}
MEASURE=$WORK/bin/measure
if stale "$MEASURE" "$HERE/measure.c"; then
  log "build measure"
  $CC -O2 -o "$MEASURE" "$HERE/measure.c"
fi
HOST_SOURCE=$PEERS/dorvil_host.c
[ -f "$HOST_SOURCE" ] || HOST_SOURCE=$HERE/album_host.c
HOST=$WORK/bin/$(basename "$HOST_SOURCE" .c)
if stale "$HOST" "$HOST_SOURCE"; then
  log "build $(basename "$HOST") from $HOST_SOURCE"
  $CC -O2 -o "$HOST" "$HOST_SOURCE" -ldl
fi

# -------------------------------------------------------------- templates
template_path() {
  case $1 in
    album-list) echo "$EXAMPLES/album-list.html.kiv" ;;
    albums) echo "$PEERS/albums.kiv" ;;
    *) echo "$HERE/templates/$1.kiv" ;;
  esac
}
NAMES=()
for name in $TEMPLATES; do
  path=$(template_path "$name")
  if [ -f "$path" ]; then
    NAMES+=("$name")
  else
    log "skip $name: $path not found"
  fi
done
[ ${#NAMES[@]} -gt 0 ] || { echo "templates.sh: no template to run" >&2; exit 2; }

# ------------------------------------------------------------------- data
for n in $SIZES; do
  data=$WORK/albums-$n.txt
  if stale "$data" "$PEERS/gen_data.py"; then
    log "generate $n albums"
    "$PYTHON" "$PEERS/gen_data.py" "$n" "$data"
  fi
  if [ -f "$PEERS/reference.py" ] && stale "$WORK/expected-$n.html" "$data" "$PEERS/reference.py"; then
    "$PYTHON" "$PEERS/reference.py" "$data" "$WORK/expected-$n.html"
  fi
done

# ------------------------------------------------------------------ a run
# run_one TEMPLATE N LIBINDEX OUT: renders once and sets WALL, CPU,
# PEAK_KIB, STATUS; the host's standard error (the library's messages) lands in
# $WORK/err/TEMPLATE-N-LIBINDEX.txt. The example page includes footer.kiv
# relative to the current directory, hence examples/ for every render.
run_one() {
  local name=$1 n=$2 i=$3 out=$4 line
  ERR=$WORK/err/$name-$n-$i.txt
  rm -f "$out"
  line=$(cd "$EXAMPLES" && "$MEASURE" "$HOST" "${LIBS[$i]}" "$(template_path "$name")" \
    "$WORK/albums-$n.txt" "$out" 2> "$ERR") || true
  read -r WALL CPU PEAK_KIB STATUS <<< "${line:-0 0 0 1}"
}
first_page() { echo "$WORK/out/$1-$2-first.html"; }

# ----------------------------------------------------------------- verify
for n in $SIZES; do
  for name in "${NAMES[@]}"; do
    for ((i = 0; i < NLIBS; i++)); do
      if [ "$i" = 0 ]; then out=$(first_page "$name" "$n"); else out=$WORK/out/$name-$n-$i.html; fi
      run_one "$name" "$n" "$i" "$out"
      if [ "$STATUS" != 0 ] || [ -s "$ERR" ]; then
        warn "$name, $n albums, $(basename "${LIBS[$i]}") (library $((i + 1))): exit status $STATUS, messages:"
        head -5 "$ERR" >&2
      fi
      if [ "$i" -gt 0 ] && ! cmp -s "$out" "$(first_page "$name" "$n")"; then
        warn "$name, $n albums: library $((i + 1)) renders a page that differs from library 1's"
      fi
    done
    log "verified $name $n"
  done
  # Messages from inside a macro body are dropped by the library, so the
  # inline twin is what shows that the call's body rendered cleanly.
  if [ -f "$(first_page macro_call "$n")" ] && [ -f "$(first_page macro_inline "$n")" ] &&
    ! cmp -s "$(first_page macro_call "$n")" "$(first_page macro_inline "$n")"; then
    warn "macro_call and macro_inline render different pages at $n albums"
  fi
  if [ -f "$(first_page albums "$n")" ] && [ -f "$WORK/expected-$n.html" ] &&
    ! cmp -s "$(first_page albums "$n")" "$WORK/expected-$n.html"; then
    warn "albums.kiv at $n albums differs from the album-page benchmark's reference page"
  fi
done

# ------------------------------------------------------------------- time
RAW=$WORK/runs.tsv
printf 'template\talbums\tlibrary\tround\twall_s\tcpu_s\tpeak_kib\tstatus\tsame_page\n' > "$RAW"
for n in $SIZES; do
  pairs=()
  for name in "${NAMES[@]}"; do
    for ((i = 0; i < NLIBS; i++)); do pairs+=("$name $i"); done
  done
  k=${#pairs[@]}
  for ((round = 1 - WARMUP; round <= RUNS; round++)); do
    if [ "$round" -le 0 ]; then log "$n albums: warm-up round"; else log "$n albums: round $round of $RUNS"; fi
    for ((j = 0; j < k; j++)); do
      read -r name i <<< "${pairs[$(( (j + (round > 0 ? round : 0)) % k ))]}"
      out=$WORK/out/$name-$n-run.html
      run_one "$name" "$n" "$i" "$out"
      same=1
      if ! cmp -s "$out" "$(first_page "$name" "$n")"; then
        same=0
        warn "$name, $n albums, library $((i + 1)), round $round: page differs from library 1's first page"
      fi
      [ "$round" -gt 0 ] || continue
      printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$n" "$((i + 1))" "$round" "$WALL" "$CPU" "$PEAK_KIB" \
        "$STATUS" "$same" >> "$RAW"
    done
  done
  rm -f "$WORK/out/"*-"$n"-run.html
done

# ----------------------------------------------------------------- report
machine="$(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), Linux $(uname -r)"
"$PYTHON" - "$RAW" "$machine" "$RUNS" "$WARMUP" "$(basename "$HOST")" "${NAMES[*]}" "${LIBS[@]}" > "$WORK/results.md" <<'EOF'
import statistics
import sys

raw, machine, runs, warmup, host, names = sys.argv[1:7]
libs = sys.argv[7:]
rows = [line.rstrip("\n").split("\t") for line in open(raw)][1:]
wall = {}   # (template, albums, library, round) -> seconds
cpu = {}    # same keys
peak = {}   # (template, albums, library) -> [KiB]
flagged = set()
for name, n, lib, rnd, w, c, kib, status, same in rows:
    n, lib, rnd = int(n), int(lib), int(rnd)
    wall[(name, n, lib, rnd)] = float(w)
    cpu[(name, n, lib, rnd)] = float(c)
    peak.setdefault((name, n, lib), []).append(int(kib))
    if status != "0" or same != "1":
        flagged.add((name, n, lib))
order = [name for name in names.split() if any(k[0] == name for k in wall)]
sizes = sorted({k[1] for k in wall})
rounds = sorted({k[3] for k in wall})


def series(times, name, n, lib):
    return [times[(name, n, lib, r)] for r in rounds if (name, n, lib, r) in times]


def paired(times, keys_of):
    """Median over rounds of a ratio of runs from the same round, which
    cancels most of the machine's drift. keys_of(round) gives the keys of
    the numerator, the denominator and optionally a baseline taken out of
    both."""
    out = []
    for r in rounds:
        keys = keys_of(r)
        if not all(k in times for k in keys):
            continue
        a, b = times[keys[0]], times[keys[1]]
        if len(keys) == 3:
            a, b = a - times[keys[2]], b - times[keys[2]]
        if b > 0:
            out.append(a / b)
    return f"{statistics.median(out):.2f}" if out else "n/a"


def cells(name, n, lib):
    w = series(wall, name, n, lib)
    if not w:
        return ["n/a"] * 4
    mark = " (!)" if (name, n, lib) in flagged else ""
    return [f"{statistics.median(w):.3f}{mark}", f"{min(w):.3f}..{max(w):.3f}",
            f"{statistics.median(series(cpu, name, n, lib)):.3f}",
            f"{statistics.median(peak[(name, n, lib)]) / 1024:.1f}"]


print(f"Machine: {machine}. Host: {host} (dlopen). Whole process: start-up, records, "
      f"rendering, writing the page; median of {runs} runs after {warmup} warm-up round(s), "
      "all pages and libraries interleaved round by round. CPU = user + system time of the "
      "process, less disturbed than wall time when other work shares the cores.")
print()
for i, lib in enumerate(libs, 1):
    print(f"- library {i}: `{lib}`")
print()
per_lib = ["wall median s", "wall min..max s", "cpu median s", "peak MiB"]
if len(libs) == 1:
    print("| template | albums | " + " | ".join(per_lib) + " |")
    print("|---|---:|" + "---:|" * len(per_lib))
else:
    print("| template | albums | " + " | ".join(f"lib {i} {h}" for i in (1, 2) for h in per_lib)
          + " | speed-up wall (lib 1 / lib 2) | speed-up cpu |")
    print("|---|---:|" + "---:|" * (2 * len(per_lib) + 2))
for n in sizes:
    for name in order:
        line = [name, str(n)] + cells(name, n, 1)
        if len(libs) == 2:
            line += cells(name, n, 2)
            for times in (wall, cpu):
                line.append(paired(times, lambda r: [(name, n, 1, r), (name, n, 2, r)]))
        print("| " + " | ".join(line) + " |")
if flagged:
    print()
    print("(!) at least one run failed, reported messages or wrote a different page.")

if {"macro_call", "macro_inline"} <= set(order):
    print()
    print("Macro call against the same body inline, medians of per-round ratios. Whole: "
          "macro_call / macro_inline. Net: the time the two share (track_loop.kiv: same records "
          "and loops, no row) taken out of both, (macro_call - track_loop) / (macro_inline - track_loop).")
    print()
    print("| library | albums | whole, wall | net, wall | whole, cpu | net, cpu |")
    print("|---|---:|---:|---:|---:|---:|")
    for n in sizes:
        for i in range(1, len(libs) + 1):
            line = [str(i), str(n)]
            for times in (wall, cpu):
                line.append(paired(times, lambda r: [("macro_call", n, i, r), ("macro_inline", n, i, r)]))
                line.append(paired(times, lambda r: [("macro_call", n, i, r), ("macro_inline", n, i, r),
                                                     ("track_loop", n, i, r)]) if "track_loop" in order else "n/a")
            print("| " + " | ".join(line) + " |")
EOF
cat "$WORK/results.md"
if [ "$problems" -gt 0 ]; then
  log "$problems check(s) failed; see the warnings above"
  exit 1
fi
