#!/bin/bash
# Runs the command-line renderer and checks its exit statuses, its messages on
# standard error, the output it writes and how it turns an albums file into
# records.
# usage: cli_test.sh PATH_OF_DORVIL_PROGRAM
set -u
if [ $# -ne 1 ]; then
  echo "usage: cli_test.sh PATH_OF_DORVIL_PROGRAM" >&2
  exit 2
fi
program=$1
work=$(mktemp -d /tmp/dorvil_cli_test.XXXXXX) || exit 2
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# run ARGS...: the program's status, standard output and standard error in
# $status, $out and $err. Standard input is empty unless redirected.
run() {
  "$program" "$@" >stdout.txt 2>stderr.txt </dev/null
  status=$?
  out=$(cat stdout.txt)
  err=$(cat stderr.txt)
}

expect_status() {  # NAME STATUS
  [ "$status" -eq "$2" ] || fail "$1: exit status $status, expected $2 (stderr: $err)"
}

expect_file() {  # NAME FILE EXPECTED_TEXT (compared byte for byte)
  if [ ! -f "$2" ]; then
    fail "$1: $2 was not written"
  elif ! printf '%s' "$3" | cmp -s - "$2"; then
    fail "$1: $2 holds $(od -c "$2" | head -5), expected $(printf '%s' "$3" | od -c | head -5)"
  fi
}

expect_stderr() {  # NAME EXPECTED_TEXT
  [ "$err" = "$2" ] || fail "$1: standard error was '$err', expected '$2'"
}

# A template that shows every field of every album between brackets.
fields_template='@foreach a (${albums}) {[${a.artist}|${a.album}|${a.genre}|${a.year}|${a.playlistpath}|${a.coverpath}]<@foreach t (${a.tracks}) {${t.title}=${t.trackpath};}>
}n=@size(${albums})
'
printf '%s' "$fields_template" >fields.tpl

# --- help and command line ---
run --help
expect_status "--help" 0
[[ "$out" == usage:* ]] || fail "--help: usage not on standard output"
[[ "$out" == *--raw* ]] || fail "--help: --raw not described"
expect_stderr "--help" ""

for arguments in "" "fields.tpl" "fields.tpl a b c" "--bogus fields.tpl out.txt" "-x fields.tpl out.txt"; do
  # shellcheck disable=SC2086
  run $arguments
  expect_status "arguments '$arguments'" 2
  [[ "$err" == *"usage: dorvil"* ]] || fail "arguments '$arguments': no usage on standard error"
  [ -z "$out" ] || fail "arguments '$arguments': standard output not empty"
done
[ ! -e out.txt ] || fail "a wrong command line wrote the output"

# --- tab-separated albums: CR LF and LF line ends, empty lines, empty fields ---
printf 'Artist\tAlbum\tRock\t1999\tpl.m3u\tcover.jpg\tT1\tp1.mp3\tT2\tp2.mp3\r\n' >albums.txt
printf '\r\n\n' >>albums.txt
printf 'A\t\tB\n' >>albums.txt                  # the empty album title keeps its place
printf '\tX\t\t\t\t\t\tp.mp3\tT\n' >>albums.txt  # empty artist; a track without title; T unpaired
printf 'Spaces  \t \tG' >>albums.txt              # no line end at the end of the file
run fields.tpl out.txt albums.txt
expect_status "tab albums" 0
expect_stderr "tab albums" ""
expect_file "tab albums" out.txt '[Artist|Album|Rock|1999|pl.m3u|cover.jpg]<T1=p1.mp3;T2=p2.mp3;>
[A||B|||]<>
[|X|||||]<=p.mp3;>
[Spaces  ||G|||]<>
n=4
'

# A 0xA7 byte inside a tab-separated field splits it, as it would in a record
# from the host.
printf 'A\xa7B\tC\n' >section.txt
run fields.tpl out.txt section.txt
expect_status "0xA7 in a tab field" 0
expect_file "0xA7 in a tab field" out.txt '[A|B|C|||]<>
n=1
'

# No albums file: no albums. An empty albums file: the same.
run fields.tpl out.txt
expect_status "no albums file" 0
expect_file "no albums file" out.txt 'n=0
'
: >empty.txt
run fields.tpl out.txt empty.txt
expect_status "empty albums file" 0
expect_file "empty albums file" out.txt 'n=0
'

# '-' reads the albums from standard input.
printf 'In\tStdin\n' | "$program" fields.tpl out.txt - >stdout.txt 2>stderr.txt
status=$?
err=$(cat stderr.txt)
expect_status "albums from standard input" 0
expect_file "albums from standard input" out.txt '[In|Stdin||||]<>
n=1
'

# --- raw records, exactly as the host sends them ---
printf 'A\xa7\xa7B\r\n\nC\xa7 \xa7D\n\xa7E\xa7F\xa7G\xa7H\xa7I\xa7T1\xa7P1\xa7T2\n' >raw.txt
for option in --raw -r; do
  run "$option" fields.tpl out.txt raw.txt
  expect_status "$option" 0
  expect_file "$option" out.txt '[A|B||||]<>
[C||D|||]<>
[E|F|G|H|I]<T1=P1;>
n=3
'
done
# The same file read as TAB fields is one field per line.
run fields.tpl out.txt raw.txt
expect_status "raw file read as tab fields" 0
expect_file "raw file read as tab fields" out.txt "$(printf '[A\xa7 \xa7B|||||]<>\n[C\xa7 \xa7D|||||]<>\n[\xa7E\xa7F\xa7G\xa7H\xa7I\xa7T1\xa7P1\xa7T2|||||]<>\nn=3')
"
