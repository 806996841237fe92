#!/bin/bash
# Makes a small music folder of tagged files for the scanner's tests, from a
# silent sound encoded with flac and lame. What each album is there for:
#   Léa Marchetti/Café Lumière  FLAC, Latin-1 letters, tracks out of name order,
#                               a minority genre, a playlist, two covers
#   Zed/Double/CD1, CD2         MP3 (ID3v2), two discs in two folders, an album
#                               artist beside a track artist, the playlist in
#                               one folder and the cover in the other
#   Ψυχή                        MP3, text Windows-1252 cannot hold
#   Section                     FLAC, a "§" in a title
#   Untagged                    MP3s without tags, a junk .mp3, a link that
#                               leads nowhere, a pipe, a link back to the top
#   Junk                        eleven junk .mp3 files (more than are named)
#   Empty                       nothing
# usage: make_music.sh FOLDER   (FOLDER must not exist)
set -euo pipefail
export LC_ALL=C.UTF-8
top=$1
mkdir -p "$top"
cd "$top"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -n -r 8000 -c 1 -b 16 "$work/silence.wav" trim 0 0.05

flac_file() {  # PATH TAG=VALUE...
  local path=$1
  shift
  local tags=()
  for tag in "$@"; do tags+=(-T "$tag"); done
  flac -s --no-padding --no-utf8-convert "${tags[@]}" -o "$path" "$work/silence.wav"
}
mp3_file() {  # PATH LAME_TAG_OPTIONS...
  local path=$1
  shift
  lame --quiet --id3v2-only --id3v2-utf16 "$@" "$work/silence.wav" "$path"
}

album="Léa Marchetti/Café Lumière"
mkdir -p "$album"
common=("ARTIST=Léa Marchetti" "ALBUM=Café Lumière")
flac_file "$album/03 - Dernière Valse.flac" "${common[@]}" "TITLE=Dernière Valse" TRACKNUMBER=3 DATE=2004 GENRE=Chanson
flac_file "$album/01 - Rue des Étoiles.flac" "${common[@]}" "TITLE=Rue des Étoiles" TRACKNUMBER=1/3 DATE=2004-05-01 GENRE=Chanson
flac_file "$album/02 - Le Thé.flac" "${common[@]}" "TITLE=Le Thé" TRACKNUMBER=2 DATE=2004 GENRE=Jazz
printf 'jpeg' >"$album/folder.jpg"
printf 'jpeg' >"$album/cover.jpg"
printf '#EXTM3U\n' >"$album/Café Lumière.m3u"

mkdir -p Zed/Double/CD1 Zed/Double/CD2
double=(--ta "Zed" --tl "Double" --ty 1999 --tg Rock --tv TPE2=Zed)
mp3_file Zed/Double/CD1/b.mp3 "${double[@]}" --tt Two --tn 2 --tv TPOS=1/2
mp3_file Zed/Double/CD1/a.mp3 "${double[@]}" --tt One --tn 1 --tv TPOS=1/2 --ta "Zed feat. Ypsilon"
mp3_file Zed/Double/CD2/a.mp3 "${double[@]}" --tt Three --tn 1/1 --tv TPOS=2/2
printf '#EXTM3U\n' >Zed/Double/CD1/double.m3u8
printf 'png' >Zed/Double/CD2/cover.png

mkdir -p Ψυχή
mp3_file Ψυχή/01.mp3 --ta "Ψυχή" --tl "Κύμα" --tt "Ωδή €" --ty 2010

mkdir -p Section
flac_file "Section/01 part.flac" "TITLE=Part § 2" ARTIST=Sigma ALBUM=Signs

mkdir -p Untagged
lame --quiet "$work/silence.wav" "Untagged/02 outro.mp3"
lame --quiet "$work/silence.wav" "Untagged/01 intro.mp3"
printf 'not audio at all\n' >Untagged/junk.mp3
ln -s nowhere.flac Untagged/gone.flac
mkfifo Untagged/pipe.mp3
ln -s .. Untagged/back

mkdir -p Junk
for i in 01 02 03 04 05 06 07 08 09 10 11; do head -c 700 /dev/zero >"Junk/j$i.mp3"; done

mkdir -p Empty
