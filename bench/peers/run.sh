#!/usr/bin/env bash
# The album page beside other template engines: the same records rendered
# by a hand-written C++ renderer (the floor), ctemplate, Jinja2, Handlebars
# and libdorvil.so, every page compared byte for byte with the hand-written
# one, every engine timed as a whole process (start, reading the records,
# rendering, writing the page) in one interleaved run, with its peak memory.
#
# usage: bench/peers/run.sh path/to/libdorvil.so
#
# Needs g++, python3; for the peers libctemplate-dev, Jinja2
# (python3-jinja2) and node with the handlebars package (installed with npm
# into $WORK when missing, unless NO_INSTALL=1). A peer that is missing is
# left out, and the report says so.
#
# Environment (all optional):
#   SIZES="1000 10000 50000"   album counts
#   RUNS=7                     rounds; each runs every engine once, starting
#                              one engine later than the round before, so a
#                              slow spell of the machine hits all alike
#   WORK=${TMPDIR:-/tmp}/dorvil-peers
# Report: standard output and $WORK/results.md; every run in $WORK/runs.tsv.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=$(dirname "$here")
[ $# -eq 1 ] || { echo "usage: bench/peers/run.sh path/to/libdorvil.so" >&2; exit 2; }
library=$(realpath -- "$1")
SIZES=${SIZES:-1000 10000 50000}
RUNS=${RUNS:-7}
WORK=${WORK:-${TMPDIR:-/tmp}/dorvil-peers}
bin=$WORK/bin
mkdir -p "$bin" "$WORK/data" "$WORK/pages"
say() { echo "== peers: $*" >&2; }

# --- what can run
engines=(handwritten dorvil)
missing=()
if [ -f /usr/include/ctemplate/template.h ]; then engines+=(ctemplate); else missing+=("ctemplate (libctemplate-dev)"); fi
if python3 -c 'import jinja2' 2>/dev/null; then engines+=(jinja2); else missing+=("Jinja2 (python3-jinja2)"); fi
export NODE_PATH=$WORK/node_modules
if command -v node >/dev/null; then
  if ! node -e 'require("handlebars")' 2>/dev/null && [ "${NO_INSTALL:-0}" != 1 ] && command -v npm >/dev/null; then
    say "installing handlebars with npm into $WORK"
    npm install --silent --prefix "$WORK" handlebars@4 >&2
  fi
  if node -e 'require("handlebars")' 2>/dev/null; then engines+=(handlebars); else missing+=("Handlebars (npm handlebars)"); fi
else
  missing+=("Handlebars (node)")
fi
[ ${#missing[@]} -eq 0 ] || say "left out, not installed: ${missing[*]}"

# --- build
say "building into $bin"
gcc -O2 -o "$bin/measure" "$bench/measure.c"
gcc -O2 -o "$bin/album_host" "$bench/album_host.c" -ldl
g++ -O2 -std=c++17 -o "$bin/handwritten" "$here/handwritten.cpp"
if [[ " ${engines[*]} " == *" ctemplate "* ]]; then
  g++ -O2 -std=c++17 -o "$bin/ctemplate_page" "$here/ctemplate_page.cpp" -lctemplate -pthread
fi

# command ENGINE RECORDS OUTPUT: the command line that renders the page.
command_of() {
  case $1 in
    handwritten) echo "$bin/handwritten $2 $3" ;;
    dorvil) echo "$bin/album_host $library $here/page.kiv $2 $3" ;;
    ctemplate) echo "$bin/ctemplate_page $here/page.tpl $2 $3" ;;
    jinja2) echo "python3 $here/jinja_page.py $here/page.j2 $2 $3" ;;
    handlebars) echo "node $here/handlebars_page.js $here/page.hbs $2 $3" ;;
  esac
}

# --- data and the check of every page
status=0
valid=()
for size in $SIZES; do
  records=$WORK/data/records-$size.txt
  [ -f "$records" ] || python3 "$here/make_records.py" "$size" "$records"
  for engine in "${engines[@]}"; do
    page=$WORK/pages/$engine-$size.html
    # shellcheck disable=SC2046
    if ! $(command_of "$engine" "$records" "$page") 2>"$WORK/pages/$engine-$size.err"; then
      say "WARNING: $engine failed at $size albums: $(head -c 300 "$WORK/pages/$engine-$size.err")"
      status=1
    elif [ "$engine" != handwritten ] && ! cmp -s "$page" "$WORK/pages/handwritten-$size.html"; then
      say "WARNING: the page of $engine differs from the hand-written one at $size albums; not timed"
      status=1
    else
      valid+=("$engine:$size")
    fi
  done
done

# --- one interleaved run
runs=$WORK/runs.tsv
printf 'round\tsize\tengine\twall_s\tcpu_s\tpeak_kib\tstatus\n' >"$runs"
for round in $(seq 1 "$RUNS"); do
  say "round $round of $RUNS"
  for size in $SIZES; do
    count=${#engines[@]}
    for i in $(seq 0 $((count - 1))); do
      engine=${engines[$(((i + round) % count))]}
      [[ " ${valid[*]} " == *" $engine:$size "* ]] || continue
      # shellcheck disable=SC2046
      read -r wall cpu peak code < <("$bin/measure" $(command_of "$engine" "$WORK/data/records-$size.txt" \
        "$WORK/pages/timed-$engine-$size.html") 2>/dev/null)
      printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$round" "$size" "$engine" "$wall" "$cpu" "$peak" "$code" >>"$runs"
      if ! cmp -s "$WORK/pages/timed-$engine-$size.html" "$WORK/pages/handwritten-$size.html"; then
        say "WARNING: a timed page of $engine differs at $size albums"
        status=1
      fi
    done
  done
done

python3 "$here/report.py" "$runs" "$SIZES" "${missing[*]:-}" | tee "$WORK/results.md"
exit $status
