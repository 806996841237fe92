#!/bin/bash
# Runs the command-line renderer's --scan over a music folder made at test
# time (scan/make_music.sh) and checks the albums it finds, exactly, the
# summary on standard error, the code page and path options, what is skipped,
# the JSON and TAB lists read back, and the example pages rendered from the
# folder, each in the code page it declares.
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
for tool in sox flac lame xmllint mkfifo iconv; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: the music fixtures need ${missing[*]} (Debian: sox flac lame libxml2-utils)"
  exit 77
fi

work=$(mktemp -d /tmp/dorvil_scan_test.XXXXXX) || exit 2
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
bash "$here/scan/make_music.sh" music || { echo "FAIL: could not make the music folder" >&2; exit 1; }

# shellcheck source=support/script_checks.sh
source "$here/support/script_checks.sh"

# --- the albums, exactly, as --list writes them by default: JSON, UTF-8,
# native paths. Albums by artist as people read them (the untagged folder,
# without one, last); a compilation credited to "Various Artists" with its
# performers kept; a guest who does not split an album; two editions apart;
# disc folders joined with their numbers; an album ripped to one file given
# the tracks and lengths of its cue sheet; the decomposed accent composed;
# the Latin-1 file name read as Windows-1252; the "§" whole. ---
expected_json=$(cat <<'JSON'
{"albums": [
{"artist":"Beyoncé","album":"Ole","genre":"","year":"","playlistpath":"","coverpath":"","folder":"music/Ole","tracks":[{"title":"Olé","trackpath":"music/Ole/Olé.flac","artist":"Beyoncé"}]},
{"artist":"Léa Marchetti","album":"Café Lumière","genre":"Chanson","year":"2004","playlistpath":"music/Léa Marchetti/Café Lumière/Café Lumière.m3u","coverpath":"music/Léa Marchetti/Café Lumière/folder.jpg","folder":"music/Léa Marchetti/Café Lumière","tracks":[{"title":"Rue des Étoiles","trackpath":"music/Léa Marchetti/Café Lumière/01 - Rue des Étoiles.flac","artist":"Léa Marchetti","tracknumber":"1"},{"title":"Le Thé","trackpath":"music/Léa Marchetti/Café Lumière/02 - Le Thé.flac","artist":"Léa Marchetti","tracknumber":"2"},{"title":"Dernière Valse","trackpath":"music/Léa Marchetti/Café Lumière/03 - Dernière Valse.flac","artist":"Léa Marchetti","tracknumber":"3"}]},
{"artist":"Mira Holt","album":"Sea","genre":"","year":"1999","playlistpath":"","coverpath":"","folder":"music/Mira Holt/Sea","tracks":[{"title":"Tide","trackpath":"music/Mira Holt/Sea/1.flac","artist":"Mira Holt","tracknumber":"1"},{"title":"Foam","trackpath":"music/Mira Holt/Sea/2.flac","artist":"Mira Holt feat. Dax Rell","tracknumber":"2"}]},
{"artist":"Mira Holt","album":"Sea","genre":"","year":"2019","playlistpath":"","coverpath":"","folder":"music/Mira Holt/Sea (2019)","tracks":[{"title":"Tide","trackpath":"music/Mira Holt/Sea (2019)/1.flac","artist":"Mira Holt","tracknumber":"1"}]},
{"artist":"Nox","album":"Set","genre":"","year":"","playlistpath":"","coverpath":"","folder":"music/Nox/Set","tracks":[{"title":"First","trackpath":"music/Nox/Set/CD1/1.flac","artist":"Nox","tracknumber":"1","discnumber":"1"},{"title":"Second","trackpath":"music/Nox/Set/Disc 2/1.flac","artist":"Nox","tracknumber":"1","discnumber":"2"}]},
{"artist":"Quiet Harbours","album":"Live at Sea","genre":"","year":"2005","playlistpath":"","coverpath":"","folder":"music/Live","tracks":[{"title":"Opening","trackpath":"music/Live/live.flac","artist":"Quiet Harbours","tracknumber":"1","duration":"2"},{"title":"Encore","trackpath":"music/Live/live.flac","artist":"Quiet Harbours & Guest","tracknumber":"2","duration":"1"}]},
{"artist":"Sigma","album":"Signs","genre":"","year":"","playlistpath":"","coverpath":"","folder":"music/Section","tracks":[{"title":"Part § 2","trackpath":"music/Section/01 part.flac","artist":"Sigma"}]},
{"artist":"Various Artists","album":"Hits","genre":"","year":"","playlistpath":"","coverpath":"","folder":"music/Hits","tracks":[{"title":"Hit 1","trackpath":"music/Hits/1.mp3","artist":"Artist 1","tracknumber":"1"},{"title":"Hit 2","trackpath":"music/Hits/2.mp3","artist":"Artist 2","tracknumber":"2"},{"title":"Hit 3","trackpath":"music/Hits/3.mp3","artist":"Artist 3","tracknumber":"3"}]},
{"artist":"Zed","album":"Double","genre":"Rock","year":"1999","playlistpath":"music/Zed/Double/CD1/double.m3u8","coverpath":"music/Zed/Double/CD2/cover.png","folder":"music/Zed/Double","tracks":[{"title":"One","trackpath":"music/Zed/Double/CD1/a.mp3","artist":"Zed feat. Ypsilon","tracknumber":"1","discnumber":"1"},{"title":"Two","trackpath":"music/Zed/Double/CD1/b.mp3","artist":"Zed","tracknumber":"2","discnumber":"1"},{"title":"Three","trackpath":"music/Zed/Double/CD2/a.mp3","artist":"Zed","tracknumber":"1","discnumber":"2"}]},
{"artist":"Ψυχή","album":"Κύμα","genre":"","year":"2010","playlistpath":"","coverpath":"","folder":"music/Ψυχή","tracks":[{"title":"Ωδή €","trackpath":"music/Ψυχή/01.mp3","artist":"Ψυχή"}]},
{"artist":"","album":"Untagged","genre":"","year":"","playlistpath":"","coverpath":"","folder":"music/Untagged","tracks":[{"title":"01 intro","trackpath":"music/Untagged/01 intro.mp3"},{"title":"02 outro","trackpath":"music/Untagged/02 outro.mp3"}]}
]}
JSON
)
run --scan music --list
expect_status "--list" 0
expect_file "--list" out.txt "$expected_json"$'\n'
cp out.txt listed.json

# The summary: every kind of problem counted, the first ten of each named;
# a link to a drive that is not there is named, and counted in the first line.
latin1_name=$(printf 'music/Ole/Ol\xe9.flac')
expected_summary="dorvil: scanned 'music': 11 albums, 21 tracks, 14 files skipped, 1 folder or name not read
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
dorvil: names not read, they lead nowhere or cannot be opened (1):
  music/Offline: No such file or directory
dorvil: names skipped: hidden, system folders or --exclude (--include-hidden walks hidden ones) (3):
  music/.hidden
  music/@eaDir
  music/Hits/._1.mp3
dorvil: names that are not UTF-8, read as windows-1252 (1):
  $latin1_name"
[ "$err" = "$expected_summary" ] || fail "summary:"$'\n'"$(diff <(echo "$expected_summary") <(echo "$err"))"
run --scan music/ --list
cmp -s out.txt listed.json || fail "'music/' scans otherwise than 'music': $(diff out.txt listed.json | head -3)"
# The threads change nothing in the list, nor in the summary.
for threads in 1 3; do
  run --scan music --list --threads "$threads"
  cmp -s out.txt listed.json || fail "--threads $threads lists otherwise: $(diff out.txt listed.json | head -3)"
  [ "$err" = "$expected_summary" ] || fail "--threads $threads: the summary differs: $(diff <(echo "$expected_summary") <(echo "$err"))"
done

# What --list writes reads back as an albums file into the same page as the
# scan itself gives, every field and every extra one included.
fields_template='@foreach a (${albums}) {[${a.artist}|${a.album}|${a.genre}|${a.year}|${a.playlistpath}|${a.coverpath}|${a.folder}]<@foreach t (${a.tracks}) {${t.title}=${t.trackpath}/${t.artist}/${t.tracknumber}/${t.discnumber}/${t.duration};}>
}'
printf '%s' "$fields_template" >fields.tpl
run --scan music fields.tpl scanned.txt
expect_status "render the scan" 0
grep -qF "[Sigma|Signs|||||music/Section]<Part § 2=music/Section/01 part.flac/Sigma///;>" scanned.txt ||
  fail "the section sign does not reach the page whole: $(grep Sigma scanned.txt)"
run fields.tpl from_list.txt listed.json
expect_status "render the list" 0
cmp -s scanned.txt from_list.txt || fail "the scan and its list render differently: $(diff scanned.txt from_list.txt | head)"

# --- Windows-1252 and Windows paths, as the host application's pages have
# them: characters it cannot hold become "?" and the summary says which
# option keeps them; a Latin-1 file name keeps its bytes; in the TAB form
# the byte 0xA7 is replaced as asked. The TAB list and the JSON list read in
# Windows-1252 render as the scan does. ---
run --scan music --list=tab --code-page=windows-1252 --paths=windows --replace-a7=S
expect_status "--list=tab" 0
cp out.txt listed.txt
for line in '????\t????\t\t2010\t\t\t??? \x80\tmusic\\????\\01.mp3' \
  'Beyonc\xe9\tOle\t\t\t\t\tOl\xe9\tmusic\\Ole\\Ol\xe9.flac' \
  'Sigma\tSigns\t\t\t\t\tPart S 2\tmusic\\Section\\01 part.flac'; do
  grep -qxF "$(printf "$line")" out.txt || fail "--list=tab: no line $line"
done
[[ "$err" == *"fields with characters windows-1252 cannot hold, written as '?' (--code-page=utf-8 keeps them) (4):"* ]] ||
  fail "--list=tab: the summary does not name the code page option: $err"
six_fields='@foreach a (${albums}) {[${a.artist}|${a.album}|${a.genre}|${a.year}|${a.playlistpath}|${a.coverpath}]<@foreach t (${a.tracks}) {${t.title}=${t.trackpath};}>
}'
printf '%s' "$six_fields" >six.tpl
run --scan music --code-page=windows-1252 --paths=windows six.tpl scanned.txt
run six.tpl from_list.txt listed.txt --replace-a7=S
expect_status "render the TAB list" 0
sed 's/Part \xa7 2/Part S 2/' scanned.txt >scanned_s.txt
cmp -s scanned_s.txt from_list.txt || fail "the scan and its TAB list render differently: $(diff scanned_s.txt from_list.txt | head)"
# The list keeps the order of the UTF-8 names; a Windows-1252 scan sorts the
# Greek album's "????" where question marks go, so the albums are compared.
run --scan music --code-page=windows-1252 fields.tpl scanned.txt
run --code-page=windows-1252 fields.tpl from_list.txt listed.json
cmp -s <(sort scanned.txt) <(sort from_list.txt) ||
  fail "the JSON list in windows-1252 renders otherwise: $(diff scanned.txt from_list.txt | head)"

# --- what is skipped, on purpose or not ---
run --scan music --list --exclude 'Jun?' --exclude '*.flac'
[[ "$err" == "dorvil: scanned 'music': 4 albums, 9 tracks, 2 files skipped, 1 folder or name not read"* ]] ||
  fail "--exclude: $(echo "$err" | head -1)"
[[ "$err" == *"  music/Junk"$'\n'* ]] || fail "--exclude: the folder is not named: $err"
run --scan music --list --include-hidden
[[ "$err" == "dorvil: scanned 'music': 13 albums, 23 tracks, 15 files skipped, 1 folder or name not read"* ]] ||
  fail "--include-hidden: $(echo "$err" | head -1)"
[[ "$err" != *"names skipped"* ]] || fail "--include-hidden: names skipped: $err"
# --cache: a scan again takes every file read from the cache, gives the same
# albums, and reads again only a file that changed.
run --scan music --list --cache tags.cache
[[ "$err" == *"dorvil: tags of 0 files taken from the cache 'tags.cache'" ]] || fail "--cache, first: $err"
run --scan music --list --cache tags.cache
[[ "$err" == *"dorvil: tags of 32 files taken from the cache 'tags.cache'" ]] || fail "--cache, again: $err"
expect_file "--cache, again" out.txt "$expected_json"$'\n'
touch -d '2001-02-03' music/Hits/2.mp3
run --scan music --list --cache tags.cache
[[ "$err" == *"dorvil: tags of 31 files taken from the cache 'tags.cache'" ]] || fail "--cache, one changed: $err"

printf 'old page' >page.txt
run --scan music/Empty fields.tpl page.txt
expect_status "no album" 2
[[ "$err" == *"dorvil: no album found in 'music/Empty'; nothing was written (--allow-empty writes it anyway)" ]] ||
  fail "no album: $err"
expect_file "no album leaves the page alone" page.txt 'old page'
run --scan music/Empty --allow-empty fields.tpl page.txt
expect_status "--allow-empty" 0
expect_file "--allow-empty" page.txt ''

# --- UTF-8 and native paths: the Greek album whole; in UTF-8 "§" is C2 A7,
# replaced whole ---
run --scan music --list=tab --code-page=utf-8 --paths=native --replace-a7=_
expect_status "utf-8" 0
grep -qxF "$(printf 'Ψυχή\tΚύμα\t\t2010\t\t\tΩδή €\tmusic/Ψυχή/01.mp3')" out.txt || fail "utf-8: the Greek album: $(grep 2010 out.txt)"
grep -qxF "$(printf 'Sigma\tSigns\t\t\t\t\tPart _ 2\tmusic/Section/01 part.flac')" out.txt ||
  fail "utf-8: the section sign: $(grep Sigma out.txt | od -c)"
[[ "$err" != *"cannot hold"* ]] || fail "utf-8: characters reported as replaced: $err"

# --- the example pages from the folder: each declares the code page its
# bytes are in, well-formed, every album there ---
(cd "$examples" && "$program" --scan "$work/music" album-list.utf8.html.kiv "$work/page.utf8.html" 2>/dev/null &&
  "$program" --scan "$work/music" --code-page=windows-1252 --paths=windows album-list.html.kiv "$work/page.html" \
    2>/dev/null &&
  "$program" --scan "$work/music" --code-page=windows-1252 --paths=windows album-list.xml.kiv "$work/page.xml" \
    2>/dev/null) || fail "the example pages were not rendered"
for page in page.utf8.html page.html; do
  charset=$(sed -n 's/.*<meta charset="\([^"]*\)">.*/\1/p' "$page")
  iconv -f "$charset" -t UTF-8 "$page" >"$page.utf8" 2>/dev/null || fail "$page: its bytes are not $charset"
  grep -q 'Léa Marchetti' "$page.utf8" || fail "$page: its bytes read as $charset do not give the names"
  xmllint --html --noout "$page" 2>xmllint.txt && [ ! -s xmllint.txt ] || fail "$page: $(head -5 xmllint.txt)"
  grep -q '<p>11 albums</p>' "$page" || fail "$page does not say 11 albums"
  grep -q '<span class="file">1.mp3</span>' "$page" || fail "$page: @filename did not split the path"
done
[ "$(sed -n 's/.*<meta charset="\([^"]*\)">.*/\1/p' page.utf8.html)" = utf-8 ] || fail "page.utf8.html is not UTF-8"
grep -qF '<h2>Ψυχή &ndash; Κύμα</h2>' page.utf8.html || fail "page.utf8.html: the Greek album"
grep -qF '<dt>Folder</dt><dd>'"$work"'/music/Nox/Set</dd>' page.utf8.html || fail "page.utf8.html: no folder"
grep -qF '<li><span class="title">Hit 2</span> <span class="artist">Artist 2</span> <span class="file">2.mp3</span></li>' \
  page.utf8.html || fail "page.utf8.html: a compilation's track without its artist"
grep -qF '<li><span class="title">Tide</span> <span class="file">1.flac</span></li>' page.utf8.html ||
  fail "page.utf8.html: the album's own artist shown on its track"
xmllint --noout page.xml || fail "page.xml is not well-formed"
grep -q '<albums count="11">' page.xml || fail "page.xml does not hold 11 albums"

# UTF-8 text in XML: @htmlescape keeps each letter whole (what the reference
# tells authors to use instead of @xmlescape).
printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
  '<albums>@foreach a (${albums}) {<album artist="@htmlescape(${a.artist})">@htmlescape(${a.album})</album>}</albums>' \
  >utf8.xml.kiv
run --scan music utf8.xml.kiv utf8.xml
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
  "--scan music --paths=unix --list" "--scan music --scan music --list" "--scan music --list=xml" \
  "--scan music --code-page=windows-1252 --list" "--scan music --replace-a7=x --list" \
  "--scan music --sort=size --list" "--scan music --exclude" "--sort=year fields.tpl out.txt" \
  "--scan music --threads 0 --list" "--scan music --threads=257 --list" "--scan music --threads two --list" \
  "--scan music --list --threads" "--threads 2 fields.tpl out.txt"; do
  # shellcheck disable=SC2086
  run $arguments
  expect_status "arguments '$arguments'" 2
  [[ "$err" == dorvil:*$'\n'"Try 'dorvil --help'." ]] || fail "arguments '$arguments': standard error was '$err'"
done

# --- names that lead nowhere: a link loop (to a folder and to a file with an
# audio name), a link to its own folder, a folder whose path is too long to
# open (with a track in it, 24 folders of 200 letters down). Each is named,
# and the first line counts what was not read beside the files skipped. ---
mkdir -p odd/ok
cp music/Hits/1.mp3 odd/ok/1.mp3
ln -s loop_b odd/loop_a
ln -s loop_a odd/loop_b
ln -s loop_c.mp3 odd/loop_c.mp3
ln -s . odd/self
long_name=$(printf 'd%.0s' {1..200})
(cd odd && for _ in {1..24}; do mkdir "$long_name" && cd "$long_name" || exit 1; done &&
  cp "$work/music/Hits/1.mp3" deep.mp3) || fail "could not make the long path"
# The first folder whose path is longer than the system opens (4096 bytes).
long_path=odd$(for _ in {1..21}; do printf '/%s' "$long_name"; done)
run --scan odd --list
expect_status "links and long paths" 0
expected_odd="dorvil: scanned 'odd': 1 album, 1 track, 1 file skipped, 3 folders or names not read
dorvil: files skipped, cannot be read (1):
  odd/loop_c.mp3: Too many levels of symbolic links
dorvil: folders not entered again, reached before through a link (1):
  odd/self
dorvil: names not read, they lead nowhere or cannot be opened (3):
  odd/loop_a: Too many levels of symbolic links
  odd/loop_b: Too many levels of symbolic links
  $long_path: File name too long"
[ "$err" = "$expected_odd" ] || fail "links and long paths:"$'\n'"$(diff <(echo "$expected_odd") <(echo "$err") | cut -c1-200)"

# --- raw AAC named .mp3, read by its content: its ID3v2 tag and the length
# of its frames; one without a tag titled after its file; a sync word in junk
# is no stream. ---
bash "$here/scan/make_adts.sh" aac || fail "could not make the AAC folder"
run --scan aac --list
expect_status "AAC named .mp3" 0
expect_file "AAC named .mp3" out.txt '{"albums": [
{"artist":"Mira Holt","album":"Sea","genre":"","year":"","playlistpath":"","coverpath":"","folder":"aac","tracks":[{"title":"Tide","trackpath":"aac/tagged.mp3","artist":"Mira Holt","duration":"2"}]},
{"artist":"","album":"aac","genre":"","year":"","playlistpath":"","coverpath":"","folder":"aac","tracks":[{"title":"bare","trackpath":"aac/bare.mp3","duration":"2"}]}
]}
'
[[ "$err" == "dorvil: scanned 'aac': 2 albums, 2 tracks, 1 file skipped"$'\n'"dorvil: files skipped, no audio found in them (1):"$'\n'"  aac/junk.mp3"$'\n'* ]] ||
  fail "AAC named .mp3: $err"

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
  terminal=$(script -qec "'$program' --scan music --list >/dev/null" /dev/null </dev/null)
  [[ "$terminal" == $'\r'"scanning: 32/32 files"$'\r'* ]] || fail "progress on a terminal: $(printf '%s' "$terminal" | head -c 80 | od -c | head -3)"
else
  echo "note: 'script' is not installed; progress on a terminal not checked"
fi

finish_checks scan
