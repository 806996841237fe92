#!/bin/bash
# The collection page at N albums (default 10,000, of 12 tracks each): the
# render's time and size, then the page in headless Chromium, opened and
# searched (measure.mjs). Needs the renderer built, Chromium, and the
# browser test's driver (npm ci in tests/browser).
# usage: bench/page/run.sh [PATH_OF_DORVIL_PROGRAM] [N]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$here/../..
program=$(realpath "${1:-$root/build/tools/dorvil}")
count=${2:-10000}
work=$(mktemp -d /tmp/dorvil_page_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/covers"
cp "$root/tests/covers/"{amber.jpg,rose.jpg,teal.png,violet.webp} "$work/covers/"
(cd "$work" && node "$here/make_albums.mjs" "$count" covers >albums.json)
start=$(date +%s%N)
(cd "$root/examples" && "$program" collection.html.kiv "$work/page.html" "$work/albums.json")
echo "render: $(( ($(date +%s%N) - start) / 1000000 )) ms, page $(( $(stat -c %s "$work/page.html") / 1024 )) KiB, $count albums"
node "$here/measure.mjs" "$work/page.html" 5
