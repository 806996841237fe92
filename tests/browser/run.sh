#!/bin/bash
# The collection page in a real browser: renders examples/collection.html.kiv
# over the collection of tests/covers/make_collection.sh (covers by name, in
# a disc folder's parent, the largest picture, pictures in tags), checks that
# the page is valid HTML5, then opens it in headless Chromium through
# puppeteer-core (page_test.mjs). The screenshots are kept in ARTEFACT_FOLDER.
# usage: run.sh PATH_OF_DORVIL_PROGRAM ARTEFACT_FOLDER
# Exits 77 (skipped), saying why, where there is no browser, no Node.js, no
# driver (npm ci in tests/browser installs it), no TagLib in the renderer or
# no tools to make the music files.
set -u
if [ $# -ne 2 ]; then
  echo "usage: run.sh PATH_OF_DORVIL_PROGRAM ARTEFACT_FOLDER" >&2
  exit 2
fi
program=$(realpath "$1")
mkdir -p "$2" && artefacts=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
examples=$here/../../examples
export LC_ALL=C.UTF-8

skip() {
  echo "SKIPPED: $1"
  exit 77
}
chromium=${DORVIL_CHROMIUM:-/usr/bin/chromium}
[ -x "$chromium" ] || skip "no Chromium at $chromium (Debian: apt-get install chromium; or set DORVIL_CHROMIUM)"
command -v node >/dev/null || skip "no Node.js (Debian: apt-get install nodejs npm)"
[ -d "$here/node_modules/puppeteer-core" ] || skip "the browser driver is not installed (run 'npm ci' in tests/browser)"
"$chromium" --headless --no-sandbox --disable-gpu --dump-dom about:blank >/dev/null 2>&1 ||
  skip "Chromium at $chromium does not start here"
# Asked of a folder that does not exist, so that nothing is walked.
if "$program" --scan /nonexistent/dorvil-probe --list 2>&1 >/dev/null | grep -q 'built without TagLib'; then
  skip "this dorvil was built without TagLib, so it cannot scan the collection"
fi
for tool in sox flac lame tidy; do
  command -v "$tool" >/dev/null || skip "the test needs $tool (Debian: sox flac lame tidy)"
done

work=$(mktemp -d /tmp/dorvil_browser_test.XXXXXX) || exit 2
trap 'rm -rf "$work"' EXIT
bash "$here/../covers/make_collection.sh" "$work/music" || { echo "FAIL: could not make the collection" >&2; exit 1; }
(cd "$examples" && "$program" --scan "$work/music" --covers "$work/covers" collection.html.kiv "$work/page.html") ||
  { echo "FAIL: the page was not rendered" >&2; exit 1; }
cp "$work/page.html" "$artefacts/collection.html"
# The page of an empty collection takes the other branches.
(cd "$examples" && "$program" collection.html.kiv "$work/empty.html") ||
  { echo "FAIL: the page of no albums was not rendered" >&2; exit 1; }

# Valid HTML5, as far as tidy tells: it predates the "loading" and
# "decoding" attributes of images, and flags letters beyond ASCII in a URL,
# which HTML5 allows; everything else it says is a fault.
for page in page.html empty.html; do
  tidy -errors -q "$work/$page" 2>&1 |
    grep -v -e 'proprietary attribute "loading"' -e 'proprietary attribute "decoding"' \
      -e 'escaping malformed URI reference' >"$work/tidy.txt"
  if [ -s "$work/tidy.txt" ]; then
    echo "FAIL: $page is not valid HTML5:" >&2
    head -20 "$work/tidy.txt" >&2
    exit 1
  fi
done

DORVIL_CHROMIUM=$chromium node "$here/page_test.mjs" "$work/page.html" "$artefacts"
