#!/usr/bin/env bash
# Builds and runs every test twice: a plain optimised build, and one with
# AddressSanitizer and UndefinedBehaviorSanitizer; then runs each fuzz target
# for a bounded time (DORVIL_FUZZ_SECONDS per target, default 60; 0 skips).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DDORVIL_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

scripts/test-package.sh
scripts/test-windows.sh

fuzz_seconds=${DORVIL_FUZZ_SECONDS:-60}
if [ "$fuzz_seconds" -gt 0 ]; then
  fuzz/run.sh "$fuzz_seconds"
fi
