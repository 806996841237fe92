#!/bin/sh
# Checks the Windows DLL: it exports exactly its functions under their
# plain names (no leading underscore, no @N of stdcall), and imports from no
# DLL but the system's own (the C and C++ runtimes are linked into it, so a
# host can load it from any folder without MinGW's DLLs).
# usage: check_dll.sh OBJDUMP DLL
set -eu
if [ $# -ne 2 ]; then
  echo "usage: check_dll.sh OBJDUMP DLL" >&2
  exit 2
fi
objdump_tool=$1
library=$2
headers=$("$objdump_tool" -p "$library")

# The name table's lines read "[   0] addAlbum" (older binutils put the
# ordinal and hint between): the name is the last field.
exported=$(printf '%s\n' "$headers" |
  awk '/\[Ordinal\/Name Pointer\] Table/ { table = 1; next }
       table && /^[ \t]*\[/ { print $NF; next }
       table && NF { table = 0 }' |
  LC_ALL=C sort)
expected="addAlbum
clearAlbums
dorvilAddAlbumFields
dorvilAddTrack
dorvilSetAlbumField
dorvilSetMacroMessages
dorvilSetTrackField
processTemplate
setCommentCallBackFunc
setProgressCallBackFunc"

imported=$(printf '%s\n' "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | LC_ALL=C sort -u)

status=0
if [ "$exported" != "$expected" ]; then
  echo "exported names of $library:" >&2
  printf '%s\n' "$exported" >&2
  echo "--- expected:" >&2
  printf '%s\n' "$expected" >&2
  status=1
fi
for dll in $imported; do
  case $dll in
    kernel32.dll | msvcrt.dll) ;;
    *)
      echo "$library depends on $dll; only kernel32.dll and msvcrt.dll are allowed" >&2
      status=1
      ;;
  esac
done
exit $status
