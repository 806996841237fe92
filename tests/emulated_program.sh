#!/bin/sh
# Runs a Windows program under an emulator (wine) as if it were a native one:
# the DLL's directory on its search path, and its standard error with the CR
# of each CR LF removed (the C runtime writes text-mode streams with CR LF).
# Standard output is passed through untouched: it may carry a page's bytes.
# usage: emulated_program.sh EMULATOR DLL_DIRECTORY PROGRAM [ARGUMENTS...]
emulator=$1
WINEPATH=$2
export WINEPATH
program=$3
shift 3
errors=$(mktemp "${TMPDIR:-/tmp}/dorvil_emulated.XXXXXX") || exit 2
"$emulator" "$program" "$@" 2>"$errors"
status=$?
tr -d '\r' <"$errors" >&2
rm -f "$errors"
exit $status
