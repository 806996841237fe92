# Sourced by the scripts that make music fixtures: a silent sound encoded
# into tagged files. `work` is a scratch folder removed on exit.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -n -r 8000 -c 1 -b 16 "$work/silence.wav" trim 0 0.05

flac_file() {  # PATH TAG=VALUE... [--FLAC-OPTION...]
  local path=$1
  shift
  local options=()
  for tag in "$@"; do
    case $tag in
      --*) options+=("$tag") ;;
      *) options+=(-T "$tag") ;;
    esac
  done
  flac -s --no-padding --no-utf8-convert "${options[@]}" -o "$path" "$work/silence.wav"
}
mp3_file() {  # PATH LAME_TAG_OPTIONS...
  local path=$1
  shift
  lame --quiet --id3v2-only --id3v2-utf16 "$@" "$work/silence.wav" "$path"
}
