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
#   Hits                        MP3, a compilation (TCMP) of three artists
#                               without an album artist
#   Mira Holt/Sea, Sea (2019)   FLAC, two editions of one title; a guest on
#                               one track of the first
#   Nox/Set/CD1, Disc 2         FLAC, disc folders without disc tags
#   Ole                         FLAC, a file name in Latin-1 bytes, a
#                               decomposed accent in the tags
#   Live                        one untagged FLAC of three seconds and its cue
#                               sheet (CR LF) of two tracks
#   .hidden, @eaDir, ._x.mp3,   what is skipped by default; a link to a
#   Offline                     folder that does not exist
# usage: make_music.sh FOLDER   (FOLDER must not exist)
set -euo pipefail
export LC_ALL=C.UTF-8
here=$(cd "$(dirname "$0")" && pwd)
top=$1
mkdir -p "$top"
cd "$top"
source "$here/../support/music_fixtures.sh"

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

mkdir -p Hits
for n in 1 2 3; do
  mp3_file "Hits/$n.mp3" --tl "Hits" --tn "$n" --tt "Hit $n" --ta "Artist $n" --tv TCMP=1
done

mkdir -p "Mira Holt/Sea" "Mira Holt/Sea (2019)"
flac_file "Mira Holt/Sea/1.flac" "ARTIST=Mira Holt" ALBUM=Sea TITLE=Tide TRACKNUMBER=1 DATE=1999
flac_file "Mira Holt/Sea/2.flac" "ARTIST=Mira Holt feat. Dax Rell" ALBUM=Sea TITLE=Foam TRACKNUMBER=2 DATE=1999
flac_file "Mira Holt/Sea (2019)/1.flac" "ARTIST=Mira Holt" ALBUM=Sea TITLE=Tide TRACKNUMBER=1 DATE=2019

mkdir -p "Nox/Set/CD1" "Nox/Set/Disc 2"
flac_file "Nox/Set/Disc 2/1.flac" ARTIST=Nox ALBUM=Set TITLE=Second TRACKNUMBER=1
flac_file "Nox/Set/CD1/1.flac" ARTIST=Nox ALBUM=Set TITLE=First TRACKNUMBER=1

mkdir -p Ole
flac_file "Ole/$(printf 'Ol\xe9').flac" "ARTIST=$(printf 'Beyonce\xcc\x81')" ALBUM=Ole

mkdir -p Live
sox -n -r 8000 -c 1 -b 16 "$work/three.wav" trim 0 3
flac -s --no-padding -o Live/live.flac "$work/three.wav"
printf '%s\r\n' 'PERFORMER "Quiet Harbours"' 'TITLE "Live at Sea"' 'REM DATE 2005' 'FILE "live.wav" WAVE' \
  '  TRACK 01 AUDIO' '    TITLE "Opening"' '    INDEX 01 00:00:00' '  TRACK 02 AUDIO' '    TITLE "Encore"' \
  '    PERFORMER "Quiet Harbours & Guest"' '    INDEX 00 00:01:70' '    INDEX 01 00:02:00' >Live/live.cue

mkdir -p .hidden @eaDir
cp Hits/1.mp3 .hidden/1.mp3
cp Hits/1.mp3 @eaDir/1.mp3
printf 'resource fork' >Hits/._1.mp3
ln -s /nonexistent/dorvil/drive Offline
