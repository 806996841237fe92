#!/usr/bin/env bash
# Cross-builds dorvil.dll, the renderer and the tests for 64-bit and 32-bit
# Windows with MinGW-w64, runs the tests under wine, and checks that both
# example pages rendered through each DLL equal the Linux build's byte for
# byte. GoogleTest is cross-built once from Debian's source package.
#
# Needs g++-mingw-w64-x86-64-posix, g++-mingw-w64-i686-posix, googletest,
# wine64 and wine32 (see README); fails when one is missing.
# DORVIL_SKIP_WINDOWS=1 skips all of it (for machines without them).
#
# Some kernels cannot run 32-bit programs at all: there the 32-bit wine
# loader, through which `wine` and `wineboot` go, fails with "Exec format
# error". On such a machine the 64-bit loader (wine64) is called directly,
# and the 32-bit DLL is still built and its exports checked, but its tests
# cannot run: that is said plainly, and the 32-bit part counts as skipped.
# DORVIL_SIMULATE_NO_32BIT=1 takes that path on any machine, to check it.
#
# Exit status: 0 passed, 1 failed, 77 skipped (wholly, or the 32-bit tests
# alone when only 32 bits were asked for).
# usage: scripts/test-windows.sh [LINUX_BUILD_DIR [BITS...]]
#   (default: build, then 64 32)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux_build=${1:-build}
shift || true
bit_widths=("$@")
[ ${#bit_widths[@]} -gt 0 ] || bit_widths=(64 32)
readonly skipped=77

say() { echo "== windows: $*"; }
fail() { echo "windows: FAIL: $*" >&2; exit 1; }

if [ "${DORVIL_SKIP_WINDOWS:-0}" = 1 ]; then
  say "skipped (DORVIL_SKIP_WINDOWS=1)"
  exit $skipped
fi

missing=()
for tool in x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix wine; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=("/usr/src/googletest (googletest)")
[ -e /usr/lib/wine/wine64 ] || missing+=("wine64")
[ -e /usr/lib/wine/wine ] || missing+=("wine32:i386")
if [ ${#missing[@]} -gt 0 ]; then
  fail "missing ${missing[*]}; .ci/run installs them, or set DORVIL_SKIP_WINDOWS=1 to skip this phase"
fi

# Whether this machine's kernel runs 32-bit programs: only the loader's
# "Exec format error" says no; any other failure shows up later as usual.
runs_32_bit_programs() {
  [ "${DORVIL_SIMULATE_NO_32BIT:-0}" = 1 ] && return 1
  local error
  error=$(/usr/lib/wine/wine --version 2>&1 >/dev/null) && return 0
  [[ "$error" != *"Exec format error"* ]]
}
wine=wine
wine_setting=()
no_32_bit_reason=
if ! runs_32_bit_programs; then
  no_32_bit_reason="this machine's kernel cannot run 32-bit programs (the 32-bit wine loader fails with 'Exec format error')"
  [ "${DORVIL_SIMULATE_NO_32BIT:-0}" = 1 ] && no_32_bit_reason="DORVIL_SIMULATE_NO_32BIT=1 says $no_32_bit_reason"
  say "$no_32_bit_reason: 64-bit programs run through wine64 itself; the 32-bit tests will not be run"
  wine=/usr/lib/wine/wine64
  wine_setting=(-DDORVIL_WINE="$wine")
fi

out=$root/build-windows
mkdir -p "$out"
# One wine prefix for both: a 64-bit prefix runs 32-bit programs too. Its
# first start sets it up, which takes a while.
export WINEPREFIX=$out/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  say "creating the wine prefix"
  "$wine" wineboot --init >/dev/null 2>&1 && wineserver -w || fail "wine could not set up $WINEPREFIX"
fi

say "building the Linux renderer for the reference pages"
cmake -S . -B "$linux_build" >/dev/null
cmake --build "$linux_build" -j 2 --target dorvil_cli >/dev/null
reference=$out/reference
mkdir -p "$reference"
for page in album-list.html album-list.xml; do
  (cd examples && "$root/$linux_build/tools/dorvil" "$page.kiv" "$reference/$page" albums.txt) ||
    fail "the Linux renderer failed on $page.kiv"
done

version=$(sed -n 's/^project(dorvil VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
host_page=$reference/album_host_page.html
sed "s/@VERSION@/$version/g" tests/data/album_host_page.html >"$host_page"

jobs=2
tests_not_run=0
for bits in "${bit_widths[@]}"; do
  if [ "$bits" = 64 ]; then triplet=x86_64-w64-mingw32; else triplet=i686-w64-mingw32; fi
  toolchain=$root/cmake/$triplet.cmake
  gtest=$out/googletest-$bits

  if [ ! -f "$gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
    say "$bits-bit: cross-building GoogleTest"
    cmake -S /usr/src/googletest -B "$gtest/build" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$gtest/install" >/dev/null
    cmake --build "$gtest/build" -j "$jobs" >/dev/null
    cmake --install "$gtest/build" >/dev/null
  fi

  build=$out/win$bits
  say "$bits-bit: building dorvil.dll, dorvil.exe and the tests"
  # The emulator is given on every run, so that a build directory follows
  # the machine it is on.
  emulator=()
  [ "$bits" = 64 ] && emulator=("${wine_setting[@]}")
  [ "$bits" = 64 ] && [ ${#emulator[@]} -eq 0 ] && emulator=(-UDORVIL_WINE)
  cmake -S . -B "$build" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DGTest_DIR="$gtest/install/lib/cmake/GTest" "${emulator[@]}" >/dev/null
  cmake --build "$build" -j "$jobs" >/dev/null

  if [ "$bits" = 32 ] && [ -n "$no_32_bit_reason" ]; then
    say "32-bit: checking the exports and imports of dorvil.dll"
    ctest --test-dir "$build" --output-on-failure -R '^exported_symbols$' || fail "32-bit: dorvil.dll's exports"
    say "32-bit: tests NOT RUN (skipped): $no_32_bit_reason"
    tests_not_run=1
    continue
  fi

  say "$bits-bit: running the tests under wine"
  # A test program that fails is run once more: wine has been seen to crash
  # a 32-bit program while it exits, after every test in it had passed, once
  # in dozens of runs. A failure that repeats still fails the phase, and the
  # same tests run natively, and under the sanitizers, without a second try.
  ctest --test-dir "$build" --output-on-failure -j "$jobs" --repeat until-pass:2 ||
    fail "$bits-bit tests failed"

  say "$bits-bit: rendering both examples through dorvil.dll"
  for page in album-list.html album-list.xml; do
    (cd examples && WINEPATH=$build "$wine" "$build/tools/dorvil.exe" "$page.kiv" "$build/$page" albums.txt) ||
      fail "$bits-bit: dorvil.exe failed on $page.kiv"
    cmp "$build/$page" "$reference/$page" || fail "$bits-bit: $page differs from the Linux render"
  done
  # The host example as a Windows host builds it: linked through the import
  # library, and loading the DLL with LoadLibrary; callbacks and all.
  say "$bits-bit: the host example, linked and with LoadLibrary"
  host_flags=(-std=c11 -Wall -Wextra -Werror -static -I"$root/include" "$root/examples/host/album_host.c")
  "$triplet-gcc-posix" "${host_flags[@]}" "$build/libdorvil.dll.a" -o "$build/album_host_linked.exe"
  "$triplet-gcc-posix" "${host_flags[@]}" -DALBUM_HOST_LOADS_LIBRARY -o "$build/album_host_loading.exe"
  for host in linked loading; do
    arguments=(album-list.html.kiv "$build/host-$host.html")
    [ "$host" = loading ] && arguments+=("$build/dorvil.dll")
    (cd examples && WINEPATH=$build "$wine" "$build/album_host_$host.exe" "${arguments[@]}" 2>"$build/host-$host.err") ||
      fail "$bits-bit: album_host ($host) failed: $(cat "$build/host-$host.err")"
    cmp "$build/host-$host.html" "$host_page" || fail "$bits-bit: album_host ($host) page differs from the expected one"
    tr -d '\r' <"$build/host-$host.err" | grep -qx "preparing album 3 of 3" || fail "$bits-bit: album_host ($host) saw no progress"
  done
  say "$bits-bit: dorvil.dll is $(stat -c %s "$build/dorvil.dll") bytes; all pages as expected"
done
if [ "$tests_not_run" = 1 ]; then
  say "the 32-bit tests were not run: $no_32_bit_reason"
  exit $skipped
fi
say "all good"
