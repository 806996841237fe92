#!/bin/sh
# Checks that the shared library exports exactly its functions (the five
# of the record interface, the switch for macro messages and those that take
# fields separated), as functions, and nothing else: no C++ symbol of the engine or of the standard
# library may leak into the host's symbol space.
# usage: check_exports.sh NM LIBRARY
set -eu
if [ $# -ne 2 ]; then
  echo "usage: check_exports.sh NM LIBRARY" >&2
  exit 2
fi
nm_tool=$1
library=$2

# Every defined dynamic symbol, "TYPE NAME"; absolute symbols (version nodes)
# are not code or data.
defined=$("$nm_tool" -D --defined-only "$library" | awk 'NF >= 3 && $2 != "A" { print $2, $3 }' | LC_ALL=C sort -k2)
expected="T addAlbum
T clearAlbums
T dorvilAddAlbumFields
T dorvilAddTrack
T dorvilSetAlbumField
T dorvilSetMacroMessages
T dorvilSetTrackField
T processTemplate
T setCommentCallBackFunc
T setProgressCallBackFunc"

if [ "$defined" != "$expected" ]; then
  echo "exported symbols of $library:" >&2
  printf '%s\n' "$defined" >&2
  echo "--- expected:" >&2
  printf '%s\n' "$expected" >&2
  exit 1
fi
