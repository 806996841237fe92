#!/bin/bash
# Makes a small music collection whose albums keep their covers in every way
# people keep them, for the tests of covers and of the collection page, from
# a silent sound encoded with sox, flac and lame and the pictures beside this
# script. What each album is there for:
#   Ana Lima/Night Songs          Folder.PNG: a cover name in another case
#   Salt & Pepper/Live #1 100%?   cover.jpeg, and names that a URL must
#                                 percent-encode ("#", "%", "?")
#   Zed/Double/CD1, CD2           the cover in the parent of disc folders, a
#                                 cover of one disc beside it
#   Mira/Scans                    no cover by name: back.jpg and the larger
#                                 booklet.png, which wins
#   Ψυχή/Κύμα                     MP3 with the cover in its tags (ID3 APIC)
#   Кино/Группа крови             FLAC with the cover in its tags, and the
#                                 same picture as the next album
#   Nox/Echo                      FLAC with the same picture in its tags
#   Vela/Tides                    Ogg Vorbis with a METADATA_BLOCK_PICTURE
#   Hits                          a compilation of three performers, front.webp
#   Quiet/Demos                   no picture at all: the page's placeholder
# usage: make_collection.sh FOLDER   (FOLDER must not exist)
set -euo pipefail
export LC_ALL=C.UTF-8
here=$(cd "$(dirname "$0")" && pwd)
top=$1
mkdir -p "$top"
cd "$top"
source "$here/../support/music_fixtures.sh"

be32() {  # NUMBER: four bytes, most significant first
  printf "\\x$(printf %02x $(($1 >> 24 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))"
  printf "\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 & 255)))"
}
# A FLAC picture block (front cover) of a JPEG, as Vorbis comments carry it.
picture_block() {  # JPEG_FILE
  be32 3; be32 10; printf 'image/jpeg'; be32 0
  be32 0; be32 0; be32 0; be32 0
  be32 "$(stat -c %s "$1")"; cat "$1"
}

album="Ana Lima/Night Songs"
mkdir -p "$album"
flac_file "$album/01 Blue Hour.flac" "ARTIST=Ana Lima" "ALBUM=Night Songs" "TITLE=Blue Hour" TRACKNUMBER=1 DATE=1999 GENRE=Jazz
flac_file "$album/02 Rain.flac" "ARTIST=Ana Lima" "ALBUM=Night Songs" "TITLE=Rain & Rooftops" TRACKNUMBER=2 DATE=1999 GENRE=Jazz
cp "$here/teal.png" "$album/Folder.PNG"

album="Salt & Pepper/Live #1 100%?"
mkdir -p "$album"
mp3_file "$album/01 Say When.mp3" --ta "Salt & Pepper" --tl "Live <2001>" --tt 'Say "When"' --tn 1 --ty 2001 --tg Rock
cp "$here/amber.jpg" "$album/cover.jpeg"

mkdir -p Zed/Double/CD1 Zed/Double/CD2
double=(--ta "Zed" --tl "Double" --ty 1999 --tg Rock --tv TPE2=Zed)
mp3_file Zed/Double/CD1/a.mp3 "${double[@]}" --tt One --tn 1 --tv TPOS=1/2
mp3_file Zed/Double/CD2/a.mp3 "${double[@]}" --tt Two --tn 1 --tv TPOS=2/2 --ta "Zed feat. Ypsilon"
cp "$here/rose.jpg" Zed/Double/cover.jpg
cp "$here/slate.jpg" Zed/Double/CD2/cover.jpg

mkdir -p Mira/Scans
flac_file Mira/Scans/1.flac ARTIST=Mira ALBUM=Scans TITLE=Paper DATE=2020
cp "$here/slate.jpg" Mira/Scans/back.jpg
cp "$here/teal.png" Mira/Scans/booklet.png

mkdir -p Ψυχή/Κύμα
mp3_file Ψυχή/Κύμα/01.mp3 --ta "Ψυχή" --tl "Κύμα" --tt "Ωδή" --ty 2010 --ti "$here/amber.jpg"
mp3_file Ψυχή/Κύμα/02.mp3 --ta "Ψυχή" --tl "Κύμα" --tt "Νύχτα" --ty 2010 --ti "$here/amber.jpg"

mkdir -p "Кино/Группа крови" Nox/Echo
flac_file "Кино/Группа крови/01.flac" "ARTIST=Кино" "ALBUM=Группа крови" "TITLE=Группа крови" DATE=1988 \
  "--picture=3||||$here/rose.jpg"
flac_file Nox/Echo/01.flac ARTIST=Nox ALBUM=Echo TITLE=Echo DATE=2005 "--picture=3||||$here/rose.jpg"

mkdir -p Vela/Tides
picture_block "$here/amber.jpg" >"$work/block.bin"
sox "$work/silence.wav" --comment "ARTIST=Vela" --add-comment "ALBUM=Tides" --add-comment "TITLE=Ebb" \
  --add-comment "METADATA_BLOCK_PICTURE=$(base64 -w0 "$work/block.bin")" Vela/Tides/01.ogg

mkdir -p Hits
for n in 1 2 3; do
  mp3_file "Hits/$n.mp3" --tl "Hits" --tn "$n" --tt "Hit $n" --ta "Artist $n" --tv TCMP=1 --ty 2015
done
cp "$here/violet.webp" Hits/front.webp

mkdir -p Quiet/Demos
flac_file Quiet/Demos/1.flac ARTIST=Quiet ALBUM=Demos TITLE=Sketch DATE=2020
