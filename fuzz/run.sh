#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each one for a bounded time, seeded
# from fuzz/corpus/<target> with the dictionary fuzz/dorvil.dict. Exits
# non-zero on any finding: a crash or sanitizer report, a leak, a timeout of
# one input (10 s) or memory beyond 2 GB. The reproducer is then in
# fuzz/build/artifacts/<target>/ and the log in fuzz/build/<target>.log.
#
# Usage: fuzz/run.sh [seconds per target, default 60]
# Environment: DORVIL_FUZZ_CXX (default clang++), DORVIL_FUZZ_BUILD (default
# fuzz/build).
set -euo pipefail
seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
build=${DORVIL_FUZZ_BUILD:-$here/build}
cxx=${DORVIL_FUZZ_CXX:-clang++}
jobs=$(nproc 2>/dev/null || echo 2)

if ! command -v "$cxx" >/dev/null; then
  echo "fuzz/run.sh: $cxx not found; the fuzz targets need clang with libFuzzer" >&2
  exit 2
fi

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"

status=0
for target in fuzz_lexer fuzz_render fuzz_records fuzz_replay; do
  # New inputs go to the working corpus under the build directory; the seeds
  # in the checkout are only read.
  work=$build/corpus/$target
  artifacts=$build/artifacts/$target
  log=$build/$target.log
  mkdir -p "$work" "$artifacts"
  # fuzz_replay starts from its own seeds and the templates of fuzz_render.
  seeds=("$here/corpus/$target")
  [ "$target" = fuzz_replay ] && seeds+=("$here/corpus/fuzz_render")
  if "$build/$target" "$work" "${seeds[@]}" -dict="$here/dorvil.dict" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$artifacts/" -print_final_stats=1 >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: ${runs:-?} executions in ${seconds} s, no finding"
  else
    status=1
    echo "$target: FINDING (log: $log)"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|ALARM|.*runtime error|dorvil fuzz invariant|artifact_prefix|Test unit written)' "$log" |
      head -n 20 || true
  fi
done
exit $status
