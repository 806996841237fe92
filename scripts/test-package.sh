#!/usr/bin/env bash
# Installs the Linux build into a temporary prefix, checks the installed tree,
# then builds examples/host against it as a user would: once through the CMake
# package, once through pkg-config, once loading the library at run time. Each
# host renders the example page, which must equal tests/data/album_host_page.html
# (with @VERSION@ standing for the project version).
# usage: scripts/test-package.sh [BUILD_DIR]   (default build; built if needed)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}

say() { echo "== package: $*"; }
fail() { echo "package: FAIL: $*" >&2; exit 1; }

say "building $build"
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j 2 --target dorvil dorvil_cli >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/dorvil-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

say "installing into a temporary prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
version=$(sed -n 's/^Version: //p' "$prefix/lib/pkgconfig/dorvil.pc")
major=${version%%.*}
for file in "lib/libdorvil.so.$version" include/dorvil.h bin/dorvil lib/cmake/dorvil/dorvilConfig.cmake \
            lib/cmake/dorvil/dorvilConfigVersion.cmake share/doc/dorvil/README.md share/doc/dorvil/LICENSE \
            share/doc/dorvil/examples/album-list.html.kiv share/doc/dorvil/examples/host/album_host.c \
            share/doc/dorvil/template-language.md share/man/man1/dorvil.1; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
# The manual page reads as one, and --help of the installed renderer names
# where the reference went (the prefix it was configured for).
if command -v man >/dev/null; then
  man -l "$prefix/share/man/man1/dorvil.1" 2>/dev/null | grep -q -- --macro-messages || fail "man dorvil does not render"
fi
"$prefix/bin/dorvil" --help | grep -q "share/doc/dorvil/template-language.md" || fail "--help names no installed reference"
[ "$(readlink "$prefix/lib/libdorvil.so.$major")" = "libdorvil.so.$version" ] || fail "libdorvil.so.$major is no link to libdorvil.so.$version"
[ "$(readlink "$prefix/lib/libdorvil.so")" = "libdorvil.so.$major" ] || fail "libdorvil.so is no link to libdorvil.so.$major"
soname=$(readelf -d "$prefix/lib/libdorvil.so.$version" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
[ "$soname" = "libdorvil.so.$major" ] || fail "SONAME is '$soname', expected libdorvil.so.$major"
say "installed libdorvil.so.$version, SONAME $soname"

expected=$work/expected.html
sed "s/@VERSION@/$version/g" "$root/tests/data/album_host_page.html" >"$expected"
# check_host NAME COMMAND...: runs a host from examples/ (the page includes
# footer.kiv by a relative path) and compares its page and its exit status.
check_host() {
  local name=$1
  shift
  (cd "$root/examples" && "$@" album-list.html.kiv "$work/$name.html" 2>"$work/$name.err") ||
    fail "$name: exit status $? ($(cat "$work/$name.err"))"
  cmp "$work/$name.html" "$expected" || fail "$name: the page differs from tests/data/album_host_page.html"
  grep -qx "preparing album 3 of 3" "$work/$name.err" || fail "$name: no progress reported"
  say "$name: page as expected"
}

say "building examples/host through find_package(dorvil)"
cmake -S examples/host -B "$work/host-cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/host-cmake" >/dev/null
check_host cmake "$work/host-cmake/album_host"

say "building examples/host through pkg-config"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
[ "$(pkg-config --modversion dorvil)" = "$version" ] || fail "pkg-config reports $(pkg-config --modversion dorvil)"
# shellcheck disable=SC2046
cc -std=c11 -Wall -Wextra -Werror examples/host/album_host.c $(pkg-config --cflags --libs dorvil) -o "$work/album_host_pc"
LD_LIBRARY_PATH=$prefix/lib check_host pkg-config "$work/album_host_pc"

say "building examples/host to load the library at run time"
cmake -S examples/host -B "$work/host-dlopen" -DCMAKE_PREFIX_PATH="$prefix" -DALBUM_HOST_LOADS_LIBRARY=ON >/dev/null
cmake --build "$work/host-dlopen" >/dev/null
dlopen_host() { "$work/host-dlopen/album_host" "$@" "$prefix/lib/libdorvil.so.$major"; }
check_host dlopen dlopen_host

say "rendering the examples with the installed renderer"
(cd examples && "$prefix/bin/dorvil" album-list.xml.kiv "$work/cli.xml" albums.txt) || fail "installed dorvil failed"
(cd examples && "$root/$build/tools/dorvil" album-list.xml.kiv "$work/build.xml" albums.txt) || fail "built dorvil failed"
cmp "$work/cli.xml" "$work/build.xml" || fail "the installed renderer's page differs from the build's"
say "all good"
