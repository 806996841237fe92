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
# DORVIL_TEST_WINDOWS=1: the program is a Windows one run under wine. Its C
# runtime words a directory opened as a file "Permission denied", and it
# never sees a terminal.
windows=${DORVIL_TEST_WINDOWS:-0}
is_a_directory="Is a directory"
[ "$windows" = 1 ] && is_a_directory="Permission denied"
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
[|X||||]<=p.mp3;>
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
printf 'A\xa7\xa7B\r\n\nC\xa7 \xa7D\n\xa7E\xa7F\xa7G\xa7H\xa7I\xa7J\xa7T1\xa7P1\xa7T2\n' >raw.txt
for option in --raw -r; do
  run "$option" fields.tpl out.txt raw.txt
  expect_status "$option" 0
  expect_file "$option" out.txt '[A|B||||]<>
[C||D|||]<>
[E|F|G|H|I|J]<T1=P1;>
n=3
'
done

# --- template messages: status 1, one message per line, output still written ---
printf 'before\n@else\nafter @else x\n' >errors.tpl
run errors.tpl out.txt
expect_status "template messages" 1
expect_stderr "template messages" "KIV : Parsing [Syntax error at line 2 near <else> '@else']
KIV : Parsing [Syntax error at line 3 near <else> '@else']"
expect_file "template messages" out.txt 'before

after  x
'

# --- files that cannot be used: status 2, a clear message, nothing written ---
printf 'keep me' >existing.txt
mkdir -p a_directory
run missing.tpl existing.txt
expect_status "missing template" 2
expect_stderr "missing template" "dorvil: cannot read template 'missing.tpl': No such file or directory"
expect_file "missing template leaves the output alone" existing.txt 'keep me'

run a_directory existing.txt
expect_status "template is a directory" 2
expect_stderr "template is a directory" "dorvil: cannot read template 'a_directory': $is_a_directory"

rm -f new.txt
run fields.tpl new.txt missing_albums.txt
expect_status "missing albums file" 2
expect_stderr "missing albums file" "dorvil: cannot read albums file 'missing_albums.txt': No such file or directory"
[ ! -e new.txt ] || fail "missing albums file: the output was created"

run fields.tpl existing.txt a_directory
expect_status "albums file is a directory" 2
expect_stderr "albums file is a directory" "dorvil: cannot read albums file 'a_directory': $is_a_directory"
expect_file "albums file is a directory" existing.txt 'keep me'

printf 'A\tB\nC\0D\tE\n' >zero.txt
run fields.tpl existing.txt zero.txt
expect_status "zero byte in the albums file" 2
expect_stderr "zero byte in the albums file" \
  "dorvil: albums file 'zero.txt', line 2: a zero byte cannot be passed to the library"
expect_file "zero byte in the albums file" existing.txt 'keep me'

run fields.tpl no_such_directory/out.txt
expect_status "output in a missing directory" 2
expect_stderr "output in a missing directory" \
  "dorvil: cannot write output 'no_such_directory/out.txt': No such file or directory"

run fields.tpl a_directory
expect_status "output is a directory" 2
expect_stderr "output is a directory" "dorvil: cannot write output 'a_directory': $is_a_directory"

# --- progress: shown only when standard error is a terminal ---
printf 'One\nTwo\nThree\n' >three.txt
run fields.tpl out.txt three.txt
expect_status "progress off a terminal" 0
expect_stderr "progress off a terminal" ""
if [ "$windows" = 1 ]; then
  echo "note: under wine; progress on a terminal not checked" >&2
elif command -v script >/dev/null 2>&1; then
  # script gives the program a terminal; its own output is what the terminal saw.
  # A template's own reports start a line of their own.
  printf '@progress(5, 7)@progress(6, 7)' >progress.tpl
  terminal=$(script -qec "'$program' progress.tpl out.txt three.txt" /dev/null </dev/null | tr -d '\n')
  expected=$(printf '\ralbums: 1/3\ralbums: 2/3\ralbums: 3/3\r\rprogress: 5/7\rprogress: 6/7\r')
  [ "$terminal" = "$expected" ] || fail "progress on a terminal: '$(printf '%s' "$terminal" | od -c)'"
else
  echo "note: 'script' is not installed; progress on a terminal not checked" >&2
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all command-line checks passed"
