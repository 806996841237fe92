#!/usr/bin/env bash
# Differential check of two builds of libdorvil.so: every case is rendered
# with each library in a process of its own, and the output file (bytes, and
# whether it exists), the callback transcript (messages and progress, in
# order) and the way the process ended must be the same. See README.md.
#
#   bench/differential/check.sh REF_LIB NEW_LIB
#
# Environment:
#   CASES_FROM      a build directory: its test binaries are run once with
#                   DORVIL_DUMP_CASES set, and what they render becomes cases
#   DIFF_SOURCES    which sources to use (default: all of
#                   "fuzz-render fuzz-records fuzz-replay generated examples
#                   page tests")
#   DIFF_TIMEOUT    seconds one render may take (default 60)
#   DIFF_MEMORY_MB  address space of one render, 0 for no limit (default 4096)
#   DIFF_JOBS       renders side by side (default: the number of processors)
#   DIFF_PAGE_DIR   where albums.kiv and gen_data.py of the benchmark page are
#                   (default ../shared/bench/peers beside the checkout;
#                   skipped when missing)
#   DIFF_WORK       work directory to use instead of a fresh temporary one
#   DIFF_KEEP=1     keep the work directory even when nothing differs
#
# Exit status: 0 no difference, 1 some case differs, 2 the check could not run.
# Functions below run through trap and xargs (in an inner shell, whose $1 is
# quoted on purpose), out of shellcheck's sight.
# shellcheck disable=SC2317,SC2016
set -euo pipefail

usage() {
  sed -n '2,/^# Exit status/s/^# \{0,1\}//p' "${BASH_SOURCE[0]}" >&2
  exit 2
}
[[ $# -eq 2 ]] || usage

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
ref_lib=$(realpath -e "$1") || { echo "check.sh: no library at $1" >&2; exit 2; }
new_lib=$(realpath -e "$2") || { echo "check.sh: no library at $2" >&2; exit 2; }
sources=${DIFF_SOURCES:-fuzz-render fuzz-records fuzz-replay generated examples page tests}
timeout_s=${DIFF_TIMEOUT:-60}
memory_mb=${DIFF_MEMORY_MB:-4096}
jobs=${DIFF_JOBS:-$(nproc)}
page_dir=${DIFF_PAGE_DIR:-$(cd "$repo/.." && pwd)/shared/bench/peers}

if [[ -n ${DIFF_WORK:-} ]]; then
  work=$(realpath -m "$DIFF_WORK")
  rm -rf "$work"
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/dorvil-diff-XXXXXX")
fi
keep=${DIFF_KEEP:-0}
finish() {
  if [[ $keep == 1 ]]; then
    echo "work directory kept: $work"
  else
    rm -rf "$work"
  fi
}
trap finish EXIT

host=$work/diff_host
cc -std=c11 -O2 -Wall -Wextra -rdynamic -I"$repo/include" -o "$host" "$here/diff_host.c" -ldl

# Both libraries must load and render before the cases mean anything.
mkdir -p "$work/preflight"
printf 'ok\n' >"$work/preflight/t.kiv"
for lib in "$ref_lib" "$new_lib"; do
  if ! (cd "$work/preflight" && timeout 30 "$host" "$lib" t.kiv out >/dev/null); then
    echo "check.sh: $lib does not load or render through diff_host" >&2
    exit 2
  fi
done

# ---- cases: $work/cases/SOURCE/NAME (layout in make_cases.py)
declare -A counts=()
make_cases() {
  local source=$1
  shift
  counts[$source]=$(python3 "$here/make_cases.py" "$source" "$work/cases/$source" "$@")
}

for source in $sources; do
  case $source in
    fuzz-render | fuzz-records | fuzz-replay | generated | examples) make_cases "$source" "$repo" ;;
    page)
      if [[ -f $page_dir/albums.kiv && -f $page_dir/gen_data.py ]]; then
        python3 "$page_dir/gen_data.py" 1000 "$work/page-albums.txt" >/dev/null
        make_cases page "$page_dir/albums.kiv" "$work/page-albums.txt"
      else
        echo "check.sh: no benchmark page in $page_dir, source 'page' skipped" >&2
      fi
      ;;
    tests)
      if [[ -z ${CASES_FROM:-} ]]; then
        echo "check.sh: CASES_FROM not set, source 'tests' skipped" >&2
        continue
      fi
      test_dir=$(realpath -e "$CASES_FROM")
      if [[ -d $test_dir/tests ]]; then test_dir=$test_dir/tests; fi
      mkdir -p "$work/dump" "$work/test-run"
      found=0
      for binary in "$test_dir"/test_*; do
        [[ -f $binary && -x $binary ]] || continue
        found=1
        # Failing tests do not matter here: only what they rendered does.
        (cd "$work/test-run" && DORVIL_DUMP_CASES="$work/dump" timeout 600 "$binary") \
          >>"$work/test-run.log" 2>&1 || true
      done
      if [[ $found == 0 ]]; then
        echo "check.sh: no test binaries in $test_dir" >&2
        exit 2
      fi
      make_cases tests "$work/dump"
      rm -rf "$work/dump"
      ;;
    *)
      echo "check.sh: unknown source '$source'" >&2
      exit 2
      ;;
  esac
done

# ---- one case: rendered with each library, then compared

describe_status() {
  case $1 in
    0) echo "rendered" ;;
    124 | 137) echo "timed out after ${timeout_s}s" ;;
    *) if (($1 > 128)); then echo "killed by signal $(($1 - 128)) ($(kill -l $(($1 - 128)) 2>/dev/null || echo ?))"; else echo "exit status $1"; fi ;;
  esac
}

run_case() {
  set -uo pipefail
  local case_dir=$1
  local id=${case_dir#"$work/cases/"}
  local scratch=$work/scratch/$id
  local results=$work/results/$id
  local template side lib status
  template=$(<"$case_dir/template")
  mkdir -p "$results"
  for side in ref new; do
    lib=$ref_lib
    [[ $side == new ]] && lib=$new_lib
    # The same fresh directory for both sides: messages may name paths.
    rm -rf "$scratch"
    mkdir -p "$scratch"
    cp -R "$case_dir/root" "$scratch/root"
    # The outer redirection silences bash's own word on a crashed child;
    # the status says it.
    {
      (
        cd "$scratch/root" || exit 2
        if ((memory_mb > 0)); then ulimit -v $((memory_mb * 1024)); fi
        exec timeout -k 5 "$timeout_s" "$host" "$lib" "$template" ../output "$case_dir/albums.txt"
      ) >"$results/$side.transcript" 2>"$results/$side.stderr"
      status=$?
    } 2>/dev/null
    echo "$status" >"$results/$side.status"
    [[ -e $scratch/output ]] && mv "$scratch/output" "$results/$side.output"
  done
  rm -rf "$scratch"

  local ref_status new_status ref_what new_what
  ref_status=$(<"$results/ref.status")
  new_status=$(<"$results/new.status")
  ref_what=$(describe_status "$ref_status")
  new_what=$(describe_status "$new_status")
  local origin=$id
  [[ -f $case_dir/origin ]] && origin=$(<"$case_dir/origin")

  # Renders stopped by the clock are cut at a moment that says nothing.
  if [[ $ref_what == timed* && $new_what == timed* ]]; then
    printf 'timeout\t%s\t%s\n' "$id" "$origin"
    rm -rf "$results"
    return
  fi

  local report=$results/diff.txt
  : >"$report"
  if [[ $ref_what != "$new_what" ]]; then
    printf 'process: ref %s, new %s\n' "$ref_what" "$new_what" >>"$report"
    if [[ -s $results/new.stderr || -s $results/ref.stderr ]]; then
      { echo "stderr of ref:"; head -c 2000 "$results/ref.stderr"; echo "stderr of new:"; head -c 2000 "$results/new.stderr"; } >>"$report"
    fi
  fi
  if [[ -e $results/ref.output && ! -e $results/new.output ]]; then
    echo "output: ref wrote one, new wrote none" >>"$report"
  elif [[ ! -e $results/ref.output && -e $results/new.output ]]; then
    echo "output: new wrote one, ref wrote none" >>"$report"
  elif [[ -e $results/ref.output ]] && ! cmp -s "$results/ref.output" "$results/new.output"; then
    {
      printf 'output: ref %s bytes, new %s bytes; %s\n' "$(stat -c %s "$results/ref.output")" \
        "$(stat -c %s "$results/new.output")" \
        "$(cmp "$results/ref.output" "$results/new.output" 2>&1 | sed 's/.*differ: //' | head -n 1)"
      diff -a <(head -c 1048576 "$results/ref.output") <(head -c 1048576 "$results/new.output") | head -n 12
    } >>"$report"
  fi
  if ! cmp -s "$results/ref.transcript" "$results/new.transcript"; then
    {
      echo "transcript (< ref, > new):"
      diff -a "$results/ref.transcript" "$results/new.transcript" | head -n 12
    } >>"$report"
  fi

  if [[ -s $report ]]; then
    printf 'differ\t%s\t%s\n' "$id" "$origin"
    # Kept for a look, but a runaway page need not fill the disk.
    for side in ref new; do
      if [[ -e $results/$side.output ]] && (($(stat -c %s "$results/$side.output") > 67108864)); then
        truncate -s 64M "$results/$side.output"
        echo "($side.output kept cut to 64 MiB)" >>"$report"
      fi
    done
  else
    # Equal, but worth a word when neither library rendered it.
    if [[ $ref_status != 0 ]]; then
      printf 'failed-both\t%s\t%s (%s)\n' "$id" "$origin" "$ref_what"
    else
      printf 'same\t%s\t%s\n' "$id" "$origin"
    fi
    rm -rf "$results"
  fi
  return 0
}
export -f run_case describe_status
export work host ref_lib new_lib timeout_s memory_mb

total=$(find "$work/cases" -mindepth 2 -maxdepth 2 -type d | wc -l)
echo "rendering $total cases with each library ($jobs at a time, ${timeout_s}s each at most)" >&2
find "$work/cases" -mindepth 2 -maxdepth 2 -type d -print0 | sort -z |
  xargs -0 -n 1 -P "$jobs" bash -c 'run_case "$1"' _ >"$work/verdicts.txt" ||
  { echo "check.sh: some cases could not be run" >&2; exit 2; }

# ---- summary
echo
printf '%-14s %s\n' source cases
for source in $sources; do
  if [[ -n ${counts[$source]:-} ]]; then printf '%-14s %s\n' "$source" "${counts[$source]}"; fi
done
echo

differ=$(grep -c '^differ' "$work/verdicts.txt" || true)
timed=$(grep -c '^timeout' "$work/verdicts.txt" || true)
failed=$(grep -c '^failed-both' "$work/verdicts.txt" || true)
echo "$total cases, $differ differ"
if ((timed > 0)); then
  echo "$timed timed out with both libraries (not compared):"
  grep '^timeout' "$work/verdicts.txt" | sort | cut -f2- | sed 's/\t/  /; s/^/  /'
fi
if ((failed > 0)); then
  echo "$failed ended the same way without rendering, with both libraries:"
  grep '^failed-both' "$work/verdicts.txt" | sort | cut -f2- | sed 's/\t/  /; s/^/  /'
fi
if ((differ > 0)); then
  echo
  echo "differing cases (inputs under $work/cases, results under $work/results):"
  shown=0
  while IFS=$'\t' read -r _ id origin; do
    echo "== $id  ($origin)"
    if ((shown < 20)); then
      sed 's/^/   /' "$work/results/$id/diff.txt" | head -n 30 | cut -c 1-200
      shown=$((shown + 1))
    fi
  done < <(grep '^differ' "$work/verdicts.txt" | sort)
  keep=1
  exit 1
fi
exit 0
