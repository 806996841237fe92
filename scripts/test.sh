#!/usr/bin/env bash
# Builds and runs every test twice: a plain optimised build, and one with
# AddressSanitizer and UndefinedBehaviorSanitizer; then installs the package
# and builds a host against it, cross-builds the Windows DLLs and runs their
# tests under wine (DORVIL_SKIP_WINDOWS=1 skips that), and runs each fuzz
# target for a bounded time (DORVIL_FUZZ_SECONDS per target, default 60; 0
# skips).
#
# Each step is a phase: its name is printed when it starts, with its time
# when it ends, and a summary of all phases closes the run. A phase that
# fails does not stop the later ones (a sanitizer finding is worth knowing
# even when a plain test failed); the script then exits non-zero. A phase
# whose command exits with 77 was skipped (it says why): the summary shows
# it as skipped, neither ok nor failed.
# More checks are added as one line each at the end: phase NAME COMMAND...
# Environment: DORVIL_JOBS, parallel compile and test jobs (default: the
# number of processors).
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=${DORVIL_JOBS:-$(nproc 2>/dev/null || echo 2)}

run_started=$SECONDS
summary=()
failed=0
skipped=0

# phase NAME COMMAND...: runs the command as one named, timed phase.
phase() {
  local name=$1
  shift
  local started=$SECONDS
  printf '\n=== %s\n' "$name"
  local result=ok status=0
  "$@" || status=$?
  if [ "$status" -eq 77 ]; then
    result=skipped
    skipped=$((skipped + 1))
  elif [ "$status" -ne 0 ]; then
    result=FAILED
    failed=1
  fi
  local seconds=$((SECONDS - started))
  printf '=== %s: %s, %d min %02d s\n' "$name" "$result" $((seconds / 60)) $((seconds % 60))
  summary+=("$(printf '%-28s %-7s %3d min %02d s' "$name" "$result" $((seconds / 60)) $((seconds % 60)))")
}

print_summary() {
  local seconds=$((SECONDS - run_started))
  printf '\n=== summary\n'
  printf '%s\n' "${summary[@]}"
  printf '%-28s %-7s %3d min %02d s%s\n' "total" "$([ "$failed" -eq 0 ] && echo ok || echo FAILED)" \
    $((seconds / 60)) $((seconds % 60)) "$([ "$skipped" -eq 0 ] || echo ", $skipped phase(s) skipped")"
}
# The summary and the exit status come at the very end, after any phase
# added below.
finish() {
  print_summary
  exit "$failed"
}
trap finish EXIT

configure() {  # BUILD_DIRECTORY CMAKE_OPTIONS...
  local build=$1
  shift
  cmake -S . -B "$build" -DDORVIL_BUILD_TESTS=ON "$@" >/dev/null
}

sanitized_ctest() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
}

phase "configure" configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
phase "build" cmake --build build -j "$jobs"
phase "tests" ctest --test-dir build --output-on-failure -j "$jobs"

phase "configure (sanitizers)" configure build-sanitize -DCMAKE_BUILD_TYPE=Debug -DDORVIL_SANITIZE=ON
phase "build (sanitizers)" cmake --build build-sanitize -j "$jobs"
phase "tests (sanitizers)" sanitized_ctest

# The collection page opened in headless Chromium; skipped, saying why, where
# no browser or driver is installed. Its screenshots stay in build/browser-test.
phase "browser (collection page)" tests/browser/run.sh build/tools/dorvil build/browser-test

phase "package (install and use)" scripts/test-package.sh
# Each width on its own, so that the summary can show 32 bits skipped on a
# machine that cannot run them (scripts/test-windows.sh says why).
phase "Windows, 64-bit DLL" scripts/test-windows.sh build 64
phase "Windows, 32-bit DLL" scripts/test-windows.sh build 32

skip() {  # REASON: a phase that is not run this time
  echo "skipped: $1"
  return 77
}
fuzz_seconds=${DORVIL_FUZZ_SECONDS:-60}
if [ "$fuzz_seconds" -gt 0 ]; then
  phase "fuzzing (${fuzz_seconds} s per target)" fuzz/run.sh "$fuzz_seconds"
else
  phase "fuzzing" skip "DORVIL_FUZZ_SECONDS=0"
fi
