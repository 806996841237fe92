#!/bin/bash
# Runs the command-line renderer's --scan over a music folder made at test
# time (scan/make_music.sh) and checks the albums it finds, exactly, the
# summary on standard error, the code page and path options, the byte 0xA7,
# and the example pages rendered from the folder.
# usage: scan_test.sh PATH_OF_DORVIL_PROGRAM
# Exits 77 (a skip for CTest) when the renderer was built without TagLib or
# the tools that make the fixtures are missing.
set -u
if [ $# -ne 1 ]; then
  echo "usage: scan_test.sh PATH_OF_DORVIL_PROGRAM" >&2
  exit 2
fi
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
examples=$here/../examples
export LC_ALL=C.UTF-8

if "$program" --scan . --list 2>&1 >/dev/null | grep -q 'built without TagLib'; then
  echo "SKIPPED: this dorvil was built without TagLib (install libtag1-dev and configure again)"
  exit 77
fi
missing=()
for tool in sox flac lame xmllint mkfifo; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: the music fixtures need ${missing[*]} (Debian: sox flac lame libxml2-utils)"
  exit 77
fi

work=$(mktemp -d /tmp/dorvil_scan_test.XXXXXX) || exit 2
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
bash "$here/scan/make_music.sh" music || { echo "FAIL: could not make the music folder" >&2; exit 1; }

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
run() {  # ARGS...: status, standard output and error in $status, out.txt, $err
  "$program" "$@" >out.txt 2>err.txt </dev/null
  status=$?
  err=$(cat err.txt)
}
expect_status() {  # NAME STATUS
  [ "$status" -eq "$2" ] || fail "$1: exit status $status, expected $2 (stderr: $err)"
}
expect_file() {  # NAME FILE EXPECTED_TEXT (byte for byte)
  if ! printf '%s' "$3" | cmp -s - "$2"; then
    fail "$1: $2 differs:"$'\n'"$(printf '%s' "$3" | diff <(cat -A "$2") <(cat -A) | head -20)"
  fi
}

# --- the albums, exactly: Windows-1252 and Windows paths by default ---
# Albums by artist (the untagged folder has none; "????" is the Greek one),
# tracks by disc and number; genre and year the most common; the cover and
# playlist from whichever folder of the album has them.
lea='L\xe9a Marchetti'
cafe='Caf\xe9 Lumi\xe8re'
folder="music\\\\$lea\\\\$cafe"
expected_list=$(printf '%b' \
  "\tUntagged\t\t\t\t\t01 intro\tmusic\\\\Untagged\\\\01 intro.mp3\t02 outro\tmusic\\\\Untagged\\\\02 outro.mp3\n" \
  "????\t????\t\t2010\t\t\t??? \x80\tmusic\\\\????\\\\01.mp3\n" \
  "$lea\t$cafe\tChanson\t2004\t$folder\\\\$cafe.m3u\t$folder\\\\folder.jpg" \
  "\tRue des \xc9toiles\t$folder\\\\01 - Rue des \xc9toiles.flac\tLe Th\xe9\t$folder\\\\02 - Le Th\xe9.flac" \
  "\tDerni\xe8re Valse\t$folder\\\\03 - Derni\xe8re Valse.flac\n" \
  "Sigma\tSigns\t\t\t\t\tPart S 2\tmusic\\\\Section\\\\01 part.flac\n" \
  "Zed\tDouble\tRock\t1999\tmusic\\\\Zed\\\\Double\\\\CD1\\\\double.m3u8\tmusic\\\\Zed\\\\Double\\\\CD2\\\\cover.png" \
  "\tOne\tmusic\\\\Zed\\\\Double\\\\CD1\\\\a.mp3\tTwo\tmusic\\\\Zed\\\\Double\\\\CD1\\\\b.mp3" \
  "\tThree\tmusic\\\\Zed\\\\Double\\\\CD2\\\\a.mp3\n"; printf x)
expected_list=${expected_list%x}
run --scan music --list --replace-a7=S
expect_status "--list" 0
expect_file "--list" out.txt "$expected_list"
cp out.txt listed.txt

# The summary: every kind of problem counted, the first ten of each named.
expected_summary="dorvil: scanned 'music': 5 albums, 10 tracks, 14 files skipped
dorvil: files skipped, cannot be read (2):
  music/Untagged/gone.flac: No such file or directory
  music/Untagged/pipe.mp3: not a regular file
dorvil: files skipped, no audio found in them (12):
$(for i in 01 02 03 04 05 06 07 08 09 10; do echo "  music/Junk/j$i.mp3"; done)
  ... and 2 more
dorvil: files without tags, titled after the file and grouped by folder (2):
  music/Untagged/01 intro.mp3
  music/Untagged/02 outro.mp3
dorvil: folders not entered again, reached before through a link (1):
  music/Untagged/back
dorvil: fields with characters windows-1252 cannot hold, written as '?' (4):
  music/Ψυχή (path)
  music/Ψυχή/01.mp3 (title)
  music/Ψυχή/01.mp3 (artist)
  music/Ψυχή/01.mp3 (album)
dorvil: fields with the byte 0xA7, replaced by the text of --replace-a7 (1):
  music/Section/01 part.flac (title)"
[ "$err" = "$expected_summary" ] || fail "summary:"$'\n'"$(diff <(echo "$expected_summary") <(echo "$err"))"
run --scan music/ --list --replace-a7=S
cmp -s out.txt listed.txt || fail "'music/' scans otherwise than 'music': $(diff out.txt listed.txt | head -3)"

# What --list writes reads back as an albums file into the same page as the
# scan itself gives.
fields_template='@foreach a (${albums}) {[${a.artist}|${a.album}|${a.genre}|${a.year}|${a.playlistpath}|${a.coverpath}]<@foreach t (${a.tracks}) {${t.title}=${t.trackpath};}>
}'
printf '%s' "$fields_template" >fields.tpl
run --scan music --replace-a7=S fields.tpl scanned.txt
expect_status "render the scan" 0
run fields.tpl from_list.txt listed.txt
expect_status "render the list" 0
cmp -s scanned.txt from_list.txt || fail "the scan and its list render differently: $(diff scanned.txt from_list.txt | head)"

# --- the byte 0xA7 without --replace-a7: every such field named, nothing
# written, status 2 ---
printf 'old page' >page.txt
a7_refusal="dorvil: fields with the byte 0xA7, which would split them (1):
  music/Section/01 part.flac (title)
dorvil: nothing was written: the byte 0xA7 would split the fields named above (the library separates fields at it); --replace-a7=TEXT replaces it"
for arguments in "--list" "fields.tpl page.txt"; do
  # shellcheck disable=SC2086
  run --scan music $arguments
  expect_status "0xA7, $arguments" 2
  [[ "$err" == *"$a7_refusal" ]] || fail "0xA7, $arguments: standard error ends '$(echo "$err" | tail -3)'"
  [ ! -s out.txt ] || fail "0xA7, $arguments: standard output not empty"
done
expect_file "0xA7 leaves the page alone" page.txt 'old page'

# --- UTF-8 and native paths: the Greek album whole; in UTF-8 "§" is C2 A7,
# replaced whole ---
run --scan music --list --code-page=utf-8 --paths=native --replace-a7=_
expect_status "utf-8" 0
grep -qxF "$(printf 'Ψυχή\tΚύμα\t\t2010\t\t\tΩδή €\tmusic/Ψυχή/01.mp3')" out.txt || fail "utf-8: the Greek album: $(grep 2010 out.txt)"
grep -qxF "$(printf 'Sigma\tSigns\t\t\t\t\tPart _ 2\tmusic/Section/01 part.flac')" out.txt ||
  fail "utf-8: the section sign: $(grep Sigma out.txt | od -c)"
[[ "$err" != *"cannot hold"* ]] || fail "utf-8: characters reported as replaced: $err"

# --- the example pages from the folder: well-formed, every album there ---
for page in html xml; do
  (cd "$examples" && "$program" --scan "$work/music" --replace-a7=S "album-list.$page.kiv" "$work/page.$page" 2>"$work/err.txt")
  status=$?
  err=$(cat err.txt)
  expect_status "album-list.$page.kiv" 0
done
xmllint --html --noout page.html 2>xmllint.txt && [ ! -s xmllint.txt ] || fail "page.html: $(head -5 xmllint.txt)"
xmllint --noout page.xml || fail "page.xml is not well-formed"
grep -q '<p>5 albums</p>' page.html || fail "page.html does not say 5 albums"
grep -q '<span class="file">02 - Le Th'$'\xe9''.flac</span>' page.html || fail "page.html: @filename did not split the path"
grep -q '<albums count="5">' page.xml || fail "page.xml does not hold 5 albums"

# UTF-8 text in XML: @htmlescape keeps each letter whole (what the reference
# tells authors to use instead of @xmlescape).
printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
  '<albums>@foreach a (${albums}) {<album artist="@htmlescape(${a.artist})">@htmlescape(${a.album})</album>}</albums>' \
  >utf8.xml.kiv
run --scan music --code-page=utf-8 --replace-a7=_ utf8.xml.kiv utf8.xml
expect_status "utf-8 XML" 0
xmllint --noout utf8.xml || fail "utf8.xml is not well-formed"
grep -qF '<album artist="Ψυχή">Κύμα</album>' utf8.xml || fail "utf8.xml: $(cat utf8.xml)"

# --- folders that cannot be scanned, and a wrong command line ---
printf 'x' >a_file
while IFS='|' read -r folder expected; do
  run --scan "$folder" --list
  expect_status "scan '$folder'" 2
  [ "$err" = "$expected" ] || fail "scan '$folder': standard error was '$err'"
done <<'CASES'
no_such_folder|dorvil: cannot scan folder 'no_such_folder': No such file or directory
a_file|dorvil: cannot scan folder 'a_file': Not a directory
CASES
for arguments in "--list" "--code-page=utf-8 fields.tpl out.txt" "--scan" "--scan music fields.tpl" \
  "--scan music --list out.txt" "--scan music --raw fields.tpl out.txt" "--scan music --code-page=latin-9 --list" \
  "--scan music --paths=unix --list" "--scan music --scan music --list"; do
  # shellcheck disable=SC2086
  run $arguments
  expect_status "arguments '$arguments'" 2
  [[ "$err" == dorvil:*$'\n'"Try 'dorvil --help'." ]] || fail "arguments '$arguments': standard error was '$err'"
done

# --- permissions: root reads and lists everything, so only as another user ---
if [ "$(id -u)" -ne 0 ]; then
  mkdir -p locked/closed && cp music/Section/*.flac locked/ && chmod 000 locked/closed "locked/01 part.flac"
  run --scan locked --list
  chmod 755 locked/closed && chmod 644 "locked/01 part.flac"
  expect_status "permissions" 0
  [[ "$err" == *"files skipped, cannot be read (1):"$'\n'"  locked/01 part.flac: Permission denied"* ]] ||
    fail "permissions: file: $err"
  [[ "$err" == *"folders skipped, cannot be read (1):"$'\n'"  locked/closed: Permission denied"* ]] ||
    fail "permissions: folder: $err"
else
  echo "note: running as root, which may read anything; permission denials not checked"
fi

# --- progress: on a terminal only ---
if command -v script >/dev/null 2>&1; then
  terminal=$(script -qec "'$program' --scan music --list --replace-a7=S >/dev/null" /dev/null </dev/null)
  [[ "$terminal" == $'\r'"scanning: 22 files"$'\r'* ]] || fail "progress on a terminal: $(printf '%s' "$terminal" | head -c 80 | od -c | head -3)"
else
  echo "note: 'script' is not installed; progress on a terminal not checked"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all scan checks passed"
