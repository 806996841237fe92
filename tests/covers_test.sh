#!/bin/bash
# Runs the command-line renderer's --scan over the collection of
# covers/make_collection.sh and checks the cover each album gets: by name in
# any case, in a disc folder's parent, the largest picture, taken out of the
# tags into --covers (shared, and found again by a scan again), scaled by
# --thumbnails; and the options' refusals.
# usage: covers_test.sh PATH_OF_DORVIL_PROGRAM
# Exits 77 (a skip for CTest) when the renderer was built without TagLib or
# the tools that make the fixtures are missing.
set -u
if [ $# -ne 1 ]; then
  echo "usage: covers_test.sh PATH_OF_DORVIL_PROGRAM" >&2
  exit 2
fi
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
export LC_ALL=C.UTF-8

# Asked of a folder that does not exist, so that nothing is walked.
if "$program" --scan /nonexistent/dorvil-probe --list 2>&1 >/dev/null | grep -q 'built without TagLib'; then
  echo "SKIPPED: this dorvil was built without TagLib (install libtag1-dev and configure again)"
  exit 77
fi
for tool in sox flac lame base64 file; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: the fixtures need $tool (Debian: sox flac lame)"; exit 77; }
done

work=$(mktemp -d /tmp/dorvil_covers_test.XXXXXX) || exit 2
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
bash "$here/covers/make_collection.sh" music || { echo "FAIL: could not make the collection" >&2; exit 1; }

# shellcheck source=support/script_checks.sh
source "$here/support/script_checks.sh"

covers_template='@foreach a (${albums}) {${a.album}=${a.coverpath}
}'
printf '%s' "$covers_template" >covers.kiv
expect_covers() {  # NAME EXPECTED: each album's title and cover path, one a line
  if [ "$(cat page.txt)" != "$2" ]; then
    fail "$1:"$'\n'"$(diff <(echo "$2") page.txt)"
  fi
}

# --- which picture is the cover; the pictures in tags only with --covers ---
run --scan music covers.kiv page.txt
[ "$status" -eq 0 ] || fail "scan: status $status: $err"
expect_covers "covers found by file" "Night Songs=music/Ana Lima/Night Songs/Folder.PNG
Scans=music/Mira/Scans/booklet.png
Echo=
Demos=
Live <2001>=music/Salt & Pepper/Live #1 100%?/cover.jpeg
Hits=music/Hits/front.webp
Tides=
Double=music/Zed/Double/cover.jpg
Κύμα=
Группа крови="
[ ! -e covers ] || fail "a covers folder was made without --covers"

# --- --covers: the picture in the tags of an MP3, a FLAC and an Ogg file,
# named after its content, one file for the albums that share it ---
run --scan music --covers covers covers.kiv page.txt
[ "$status" -eq 0 ] || fail "--covers: status $status: $err"
amber=$(grep '^Tides=' page.txt | sed 's/^Tides=//')
rose=$(grep '^Echo=' page.txt | sed 's/^Echo=//')
[[ "$amber" =~ ^covers/[0-9a-f]{16}\.jpg$ ]] || fail "--covers: the Ogg album's cover is '$amber'"
cmp -s "$amber" "$here/covers/amber.jpg" || fail "--covers: $amber is not the picture in the Ogg file's tags"
cmp -s "$rose" "$here/covers/rose.jpg" || fail "--covers: $rose is not the picture in the FLAC file's tags"
expect_covers "--covers" "Night Songs=music/Ana Lima/Night Songs/Folder.PNG
Scans=music/Mira/Scans/booklet.png
Echo=$rose
Demos=
Live <2001>=music/Salt & Pepper/Live #1 100%?/cover.jpeg
Hits=music/Hits/front.webp
Tides=$amber
Double=music/Zed/Double/cover.jpg
Κύμα=$amber
Группа крови=$rose"
[ "$(ls covers | wc -l)" -eq 2 ] || fail "--covers: two pictures shared by four albums, found: $(ls covers)"
before=$(stat -c '%i %Y' covers/*)
sleep 1
run --scan music --covers covers covers.kiv again.txt
cmp -s page.txt again.txt || fail "a scan again names other covers: $(diff page.txt again.txt)"
[ "$(stat -c '%i %Y' covers/*)" = "$before" ] || fail "a scan again wrote the covers again"

# --- --thumbnails: copies no larger than SIZE for the larger pictures, the
# pictures themselves where they are smaller (teal.png is 240 pixels); a
# renderer built without gdk-pixbuf refuses the option, saying so ---
run --scan music --covers thumbs --thumbnails 250 covers.kiv page.txt
if [[ "$err" == *"built without gdk-pixbuf"* ]]; then
  [ "$status" -eq 2 ] || fail "--thumbnails without gdk-pixbuf: status $status"
  echo "note: this dorvil was built without gdk-pixbuf; --thumbnails is checked only to be refused"
else
  [ "$status" -eq 0 ] || fail "--thumbnails: status $status: $err"
  grep -qxF 'Night Songs=music/Ana Lima/Night Songs/Folder.PNG' page.txt || fail "--thumbnails: a small picture was copied"
  grep -q '^Demos=$' page.txt || fail "--thumbnails: the album without a picture got one"
  while IFS='=' read -r album cover; do
    case $album in Night\ Songs | Scans | Demos) continue ;; esac
    [[ "$cover" =~ ^thumbs/[0-9a-f]{16}-250\.jpg$ ]] || { fail "--thumbnails: $album's cover is '$cover'"; continue; }
    size=$(file -b "$cover" | grep -o '[0-9]\+x[0-9]\+' | tail -1)
    [ "$size" = 250x250 ] || fail "--thumbnails: $cover is $size, not 250x250"
  done <page.txt
  before=$(stat -c '%i %Y' thumbs/*)
  sleep 1
  run --scan music --covers thumbs --thumbnails 250 covers.kiv again.txt
  cmp -s page.txt again.txt || fail "--thumbnails again names other copies: $(diff page.txt again.txt)"
  [ "$(stat -c '%i %Y' thumbs/*)" = "$before" ] || fail "--thumbnails again made the copies again"

  # A picture that cannot be read is named in the summary and shown as it is.
  printf 'not a picture' >"music/Quiet/Demos/cover.jpg"
  run --scan music --covers thumbs --thumbnails 250 covers.kiv page.txt
  [ "$status" -eq 0 ] || fail "a broken picture: status $status"
  grep -qxF 'Demos=music/Quiet/Demos/cover.jpg' page.txt || fail "a broken picture: $(grep Demos page.txt)"
  [[ "$err" == *"covers not shown as asked"*"(1):"$'\n'"  music/Quiet/Demos/cover.jpg: "* ]] ||
    fail "a broken picture is not named in the summary: $err"
fi

# --- the options' refusals ---
printf 'x' >a_file
while IFS='|' read -r arguments expected; do
  # shellcheck disable=SC2086
  run $arguments
  [ "$status" -eq 2 ] || fail "'$arguments': status $status"
  [[ "$err" == *"$expected"* ]] || fail "'$arguments': standard error was '$err'"
done <<'CASES'
--scan music --thumbnails 100 --list|--thumbnails needs --covers DIR
--scan music --covers c --thumbnails 15 --list|--thumbnails needs a SIZE in pixels from 16 to 4096, not '15'
--scan music --covers c --thumbnails 4097 --list|not '4097'
--scan music --covers c --thumbnails 2x --list|not '2x'
--scan music --list --covers|--covers needs a DIR
--covers c covers.kiv page.txt|apply to --scan only
--scan music --covers a_file --list|dorvil: cannot make the covers folder 'a_file': Not a directory
--scan music --covers a_file/c --list|dorvil: cannot make the covers folder 'a_file/c': Not a directory
CASES

finish_checks cover
