#!/bin/bash
# Makes a folder of raw AAC streams (ADTS frames) named .mp3, as some
# converters leave them, written byte by byte (no encoder needed):
#   tagged.mp3  an ID3v2.3 tag (title, artist, album), then 16 frames
#   bare.mp3    20 frames, no tag
#   junk.mp3    an ID3v2.3 tag, then one ADTS sync word in junk
# Each frame is MPEG-4 AAC LC at 8000 Hz, one channel, no CRC: a 7-byte
# header and 9 bytes standing in for the audio, 1024 samples (0.128 s).
# usage: make_adts.sh FOLDER   (FOLDER must not exist)
set -euo pipefail
mkdir -p "$1"
cd "$1"

adts_frames() {  # COUNT
  local i
  for ((i = 0; i < $1; i++)); do printf '\377\361\154\100\002\037\374\0\0\0\0\0\0\0\0\0'; done
}
octal() { printf '\\%03o' "$1"; }
# An ID3v2.3 tag of Latin-1 text frames, the whole tag under 128 bytes (so
# that its sizes need one byte each).
id3v2_tag() {  # ID TEXT [ID TEXT]...
  local size=0 i
  local args=("$@")
  for ((i = 1; i < $#; i += 2)); do size=$((size + 11 + ${#args[i]})); done
  printf "ID3\\3\\0\\0\\0\\0\\0$(octal $size)"
  for ((i = 0; i < $#; i += 2)); do
    printf "%s\\0\\0\\0$(octal $((${#args[i + 1]} + 1)))\\0\\0\\0%s" "${args[i]}" "${args[i + 1]}"
  done
}

{
  id3v2_tag TIT2 Tide TPE1 "Mira Holt" TALB Sea
  adts_frames 16
} >tagged.mp3
adts_frames 20 >bare.mp3
{
  id3v2_tag TIT2 x
  printf '\377\361junk'
  head -c 100 /dev/zero
} >junk.mp3
