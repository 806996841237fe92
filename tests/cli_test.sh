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
for mention in --raw --replace-a7= --macro-messages --version --scan --list --code-page= --paths= --sort= \
  --ignore-the --json --exclude --include-hidden --allow-empty docs/template-language.md \
  share/doc/dorvil/template-language.md "man dorvil"; do
  [[ "$out" == *"$mention"* ]] || fail "--help: $mention not mentioned"
done
expect_stderr "--help" ""

run --version
expect_status "--version" 0
# Text written as text ends its lines in CR LF on Windows.
[ "$windows" = 1 ] && out=${out%$'\r'}
[[ "$out" =~ ^dorvil\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed '$out'"
expect_stderr "--version" ""

# A wrong command line: the reason and a pointer to the help, two lines.
wrong_command_lines=("" "fields.tpl" "fields.tpl a b c" "--bogus fields.tpl out.txt" "-x fields.tpl out.txt"
  "--raw --replace-a7=_ fields.tpl out.txt" "fields.tpl out.txt --replace-a7")
# Wine converts a program's arguments from the Unix locale's encoding to the
# ANSI code page, so a lone byte 0xA7 does not reach it as that byte.
[ "$windows" = 1 ] || wrong_command_lines+=($'--replace-a7=\xa7 fields.tpl out.txt')
for arguments in "${wrong_command_lines[@]}"; do
  # shellcheck disable=SC2086
  run $arguments
  expect_status "arguments '$arguments'" 2
  [[ "$err" == dorvil:*$'\n'"Try 'dorvil --help'." ]] || fail "arguments '$arguments': standard error was '$err'"
  [ "$(printf '%s\n' "$err" | wc -l)" -eq 2 ] || fail "arguments '$arguments': more than two lines: '$err'"
  [ -z "$out" ] || fail "arguments '$arguments': standard output not empty"
done
[ ! -e out.txt ] || fail "a wrong command line wrote the output"

# The Windows builds have no TagLib: --scan says so (scan_test.sh checks
# --scan where it can read tags).
if [ "$windows" = 1 ]; then
  mkdir -p music
  run --scan music --list
  expect_status "--scan without TagLib" 2
  expect_stderr "--scan without TagLib" "dorvil: this dorvil was built without TagLib, so --scan cannot read tags"
fi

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

# A 0xA7 byte inside a tab-separated field would split it: the line is
# refused, naming the line and the field, unless the byte is replaced.
printf 'keep me' >existing.txt
printf 'Ok\tFine\n\nFran\xc3\xa7ois\tX\n' >cedilla.txt
printf 'A\tB\tC\tD\tE\tF\tT1\tP1\tT\xa72\tP2\n' >track.txt
while IFS='|' read -r file expected; do
  run fields.tpl existing.txt "$file"
  expect_status "0xA7 in $file" 2
  expect_stderr "0xA7 in $file" "dorvil: albums file '$file', $expected: the byte 0xA7 would split the field (the library separates fields at it); --replace-a7=TEXT replaces it"
  expect_file "0xA7 in $file leaves the output alone" existing.txt 'keep me'
done <<'CASES'
cedilla.txt|line 3, field 1 (artist)
track.txt|line 1, field 9 (title of track 2)
CASES
# The byte is replaced, or the whole UTF-8 character that holds it, so that
# no broken character is left: "ç" is C3 A7, "⧧" E2 A7 A7; a lone A7 and
# one after a byte that starts no such character are replaced alone. The
# text may also be the next argument.
printf 'Fran\xc3\xa7ois\t\xe2\xa7\xa7|\xa7|\xc3\xa7\xa7|a\xa7\xa7\n' >replace.txt
for option in --replace-a7=_ "--replace-a7 _"; do
  # shellcheck disable=SC2086
  run $option fields.tpl out.txt replace.txt
  expect_status "$option" 0
  expect_file "$option" out.txt $'[Fran_ois|_|_|__|a__||||]<>\nn=1\n'
done
run --replace-a7 '' fields.tpl out.txt track.txt
expect_status "--replace-a7 with nothing" 0
expect_file "--replace-a7 with nothing" out.txt $'[A|B|C|D|E|F]<T1=P1;T2=P2;>\nn=1\n'

# A UTF-8 byte-order mark at the start of an albums file is not data.
printf '\xef\xbb\xbfBom\tFirst\n\xef\xbb\xbfSecond\n' >bom.txt
run fields.tpl out.txt bom.txt
expect_status "byte-order mark" 0
expect_file "byte-order mark" out.txt $'[Bom|First||||]<>\n[\xef\xbb\xbfSecond|||||]<>\nn=2\n'
printf '\xef\xbb\xbfR\xa7 \xa7G\n' >bom_raw.txt
run --raw fields.tpl out.txt bom_raw.txt
expect_file "byte-order mark, raw" out.txt $'[R||G|||]<>\nn=1\n'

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

# '-' reads the albums from standard input, byte for byte as from a file
# (the byte 26 ends a stream read as text on Windows).
printf 'In\tStdin\x1a\r\nMore\n' | "$program" fields.tpl out.txt - >stdout.txt 2>stderr.txt
status=$?
err=$(cat stderr.txt)
expect_status "albums from standard input" 0
expect_file "albums from standard input" out.txt $'[In|Stdin\x1a||||]<>\n[More|||||]<>\nn=2\n'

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

# A line end inside a message is shown escaped; a run of the same message is
# shown once, with its count.
printf '@foreach v (1, 2, 3) {@else}@else\n@if (1 +\n) {}\n' >repeated.tpl
run repeated.tpl out.txt
expect_status "repeated messages" 1
expect_stderr "repeated messages" "KIV : Parsing [Syntax error at line 1 near <else> '@else'] (4 times)
KIV : Parsing [Object is not a scalar at line 3]
KIV : Parsing [Syntax error at line 3 near <closebrace> '}\n']"

# --- messages of macro bodies: dropped unless --macro-messages asks for
# them; then each names its macro and the line of the call, after the
# template's own, and the page stays the same ---
printf '@macro(row, a) {<td>@htmlescpe(${a})</td>}\n@row(x)\n@else\n@row(y)\n' >macro.tpl
run macro.tpl plain.txt
expect_status "macro messages dropped" 1
expect_stderr "macro messages dropped" "KIV : Parsing [Syntax error at line 3 near <else> '@else']"
run --macro-messages macro.tpl out.txt
expect_status "--macro-messages" 1
expect_stderr "--macro-messages" "KIV : Parsing [Syntax error at line 3 near <else> '@else']
KIV : Parsing [In macro @row called at line 2: Undefined macro: @htmlescpe at line 1]
  hint: did you mean @htmlescape?
KIV : Parsing [In macro @row called at line 4: Undefined macro: @htmlescpe at line 1]"
cmp -s plain.txt out.txt || fail "--macro-messages: the page changed"
printf '@macro(row, a) {<td>@htmlescape(${a})</td>}\n@row(x)\n' >good_macro.tpl
run --macro-messages good_macro.tpl out.txt
expect_status "--macro-messages, nothing to report" 0
expect_stderr "--macro-messages, nothing to report" ""

# --- hints below messages, marked as such: each case is a template, then
# what standard error shows (\n between lines) ---
printf 'A\tB\t\t1999\nC\tD\n' >two.txt
while IFS='|' read -r template expected; do
  printf '%b' "$template" >hint.tpl
  run hint.tpl out.txt two.txt
  # A negative start is the largest size there is, 64 or 32 bits wide.
  err=$(printf '%s' "$err" | sed -E 's/which is (18446744073709551615|4294967295)\)/which is SIZE)/')
  expect_status "hint for '$template'" 1
  expect_stderr "hint for '$template'" "$(printf '%b' "$expected")"
done <<'CASES'
<ul>\n@foreach a (${albums}) {\n<li>${a.artist} \\{x\\}@set(b, '}')\n@if (${a.year}) {\n</li>\n}\n|KIV : Parsing [Unexpected end of file at line 7] (2 times)\n  hint: the block opened at line 2 is never closed (a '}' is missing)
@if (0) {a}@elseif (1) {b}|KIV : Parsing [Undefined macro: @elseif at line 1]\n  hint: did you mean @elsif?\nKIV : Parsing [Syntax error at line 1 near <openbrace> '{']\nKIV : Parsing [Syntax error at line 1 near <closebrace> '}']
@macro(track) {t}@trakc()@nosuchthing()|KIV : Parsing [Undefined macro: @trakc at line 1]\n  hint: did you mean @track?\nKIV : Parsing [Undefined macro: @nosuchthing at line 1]\n  hint: @nosuchthing is neither a directive, a function nor a macro defined before this line
@substr('abc')@lpad('a')@substr('abc', 1, 2, 3)|KIV : Parsing [Error reported by function @substr() at line 1]\n  hint: @substr(text, start) or @substr(text, start, length): one text and one or two numbers\nKIV : Parsing [Error reported by function @lpad() at line 1]\n  hint: @lpad(text, width) takes exactly a text and a number\nKIV : Parsing [Error reported by function @substr() at line 1]
@substr('abc', 9)@substr('abc', -1)|KIV : Parsing [EXCEPTION caused by function @substr():basic_string::substr: __pos (which is 9) > this->size() (which is 3) at line 1]\n  hint: @substr was given the start 9, but the text is 3 bytes long: the start may be at most 3 (0 is the first byte)\nKIV : Parsing [EXCEPTION caused by function @substr():basic_string::substr: __pos (which is SIZE) > this->size() (which is 3) at line 1]\n  hint: @substr was given a negative start; the start counts from 0, the first byte
CASES

# --- OUTPUT '-': the page on standard output, no file named '-' ---
run errors.tpl -
expect_status "output to standard output" 1
[ "$out" = $'before\n\nafter  x' ] || fail "output to standard output: '$out'"
[ ! -e - ] || fail "output to standard output: a file named '-' was written"
"$program" fields.tpl - >/dev/full 2>stderr.txt </dev/null
status=$?
err=$(cat stderr.txt)
expect_status "standard output full" 2
expect_stderr "standard output full" "dorvil: cannot write output '-': No space left on device"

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

# The renderer tells a directory itself here, on every system.
run fields.tpl a_directory
expect_status "output is a directory" 2
expect_stderr "output is a directory" "dorvil: cannot write output 'a_directory': Is a directory"

# OUTPUT that is an input would destroy it: refused before anything is done.
cp fields.tpl same.tpl
printf 'A\tB\n' >same_albums.txt
while IFS='|' read -r arguments expected; do
  # shellcheck disable=SC2086
  run $arguments
  expect_status "same file: $arguments" 2
  expect_stderr "same file: $arguments" "$expected"
done <<'CASES'
same.tpl ./same.tpl|dorvil: OUTPUT './same.tpl' is the same file as the template 'same.tpl'
fields.tpl same_albums.txt same_albums.txt|dorvil: OUTPUT 'same_albums.txt' is the same file as the albums file 'same_albums.txt'
CASES
# The same through standard input and output. Wine gives a program's
# standard handles no volume serial number, so there they match no path.
if [ "$windows" != 1 ]; then
  "$program" fields.tpl same_albums.txt - <same_albums.txt >stdout.txt 2>stderr.txt
  status=$?
  err=$(cat stderr.txt)
  expect_status "same file: albums on standard input" 2
  expect_stderr "same file: albums on standard input" \
    "dorvil: OUTPUT 'same_albums.txt' is the same file as the albums file '-'"
  "$program" same.tpl - >>same.tpl 2>stderr.txt </dev/null
  status=$?
  err=$(cat stderr.txt)
  expect_status "same file: standard output" 2
  expect_stderr "same file: standard output" "dorvil: OUTPUT '-' is the same file as the template 'same.tpl'"
fi
expect_file "same file: template kept" same.tpl "$fields_template"
expect_file "same file: albums kept" same_albums.txt $'A\tB\n'

# --- a page that cannot be written: status 2, the one form of an output
# error (whether the library or the renderer found it), and never a
# half-written page where the old one was ---
printf 'One\nTwo\nThree\n' >three.txt
run fields.tpl /dev/full three.txt
expect_status "output /dev/full" 2
expect_stderr "output /dev/full" "dorvil: cannot write output '/dev/full': No space left on device"
[ -c /dev/full ] || fail "output /dev/full: no longer a device"
run fields.tpl /dev/null three.txt
expect_status "output /dev/null" 0
[ -c /dev/null ] || fail "output /dev/null: no longer a device"
if [ "$windows" = 1 ]; then
  # NUL is a device in every directory on Windows: written directly, so
  # neither a file of that name nor a temporary one appears here.
  run fields.tpl NUL three.txt
  expect_status "output NUL" 0
  [ -z "$(ls -A | grep -i nul)" ] || fail "output NUL: a file was made: $(ls -A)"
fi

# A file size limit makes the writes fail part way (SIGXFSZ ignored, so the
# write returns an error): the old page stays, and no temporary file is left.
# Wine turns the Unix error into a Windows one of its choosing, so under it
# the library's reason is not checked.
too_large="File too large"
[ "$windows" = 1 ] && too_large="*"
head -c 20000 /dev/zero | tr '\0' x >big.tpl
printf 'old page' >page.txt
chmod 640 page.txt
(trap '' XFSZ; ulimit -f 1; "$program" big.tpl page.txt) >stdout.txt 2>stderr.txt </dev/null
status=$?
err=$(cat stderr.txt)
expect_status "write fails part way" 2
[[ "$err" == "dorvil: cannot write output 'page.txt': "$too_large" (the page was not written completely; 'page.txt' was left as it was)" ]] ||
  fail "write fails part way: standard error was '$err'"
expect_file "write fails part way" page.txt 'old page'
[ -z "$(ls -A | grep dorvil-)" ] || fail "write fails part way: a temporary file was left: $(ls -A)"

# A good page replaces the old one and keeps its permissions; a link stays a
# link to the new page. Windows files have no permission bits to keep, and
# wine shows a Unix symbolic link as the file it points to, so neither is
# checked there.
run fields.tpl page.txt
expect_status "page replaced" 0
expect_file "page replaced" page.txt $'n=0\n'
if [ "$windows" != 1 ]; then
  [ "$(stat -c %a page.txt)" = 640 ] || fail "page replaced: permissions now $(stat -c %a page.txt)"
  ln -s page.txt link.txt
  run fields.tpl link.txt three.txt
  expect_status "output through a link" 0
  [ -L link.txt ] || fail "output through a link: the link was replaced"
  expect_file "output through a link" page.txt $'[One|||||]<>\n[Two|||||]<>\n[Three|||||]<>\nn=3\n'
fi

# --- a render stopped by a signal leaves no temporary file: neither beside
# OUTPUT (which keeps its old page) nor in the temporary folder for '-'.
# A background job of a script ignores Ctrl-C's signal, so a request to
# terminate stands for both. Wine passes no Unix signal on as such. ---
if [ "$windows" != 1 ]; then
  printf '@set(i, 0)@while (1) {@set(i, ${i} + 1)}' >forever.tpl
  printf 'old page' >kept.txt
  mkdir -p tmp
  for output in kept.txt -; do
    TMPDIR=$work/tmp "$program" forever.tpl "$output" </dev/null >/dev/null 2>stderr.txt &
    pid=$!
    for _ in $(seq 100); do
      [ -n "$(ls -A . tmp | grep dorvil-)" ] && break
      sleep 0.1
    done
    [ -n "$(ls -A . tmp | grep dorvil-)" ] || fail "interrupted, output '$output': no temporary file seen"
    kill -TERM "$pid"
    wait "$pid"
    status=$?
    [ "$status" -eq 143 ] || fail "interrupted, output '$output': exit status $status, expected 143"
    [ -z "$(ls -A . tmp | grep dorvil-)" ] || fail "interrupted, output '$output': left $(ls -A . tmp)"
  done
  expect_file "interrupted: OUTPUT kept" kept.txt 'old page'
fi

# --- progress: shown only when standard error is a terminal ---
run fields.tpl out.txt three.txt
expect_status "progress off a terminal" 0
expect_stderr "progress off a terminal" ""
if [ "$windows" = 1 ]; then
  echo "note: under wine; progress on a terminal not checked" >&2
elif command -v script >/dev/null 2>&1; then
  # script gives the program a terminal; its own output is what the terminal saw.
  # A template's own reports start a line of their own.
  # The line is redrawn at most every tenth of a second, so what comes
  # between the first report and the last of a line depends on the machine;
  # the last always shows.
  printf '@progress(5, 7)@progress(6, 7)' >progress.tpl
  terminal=$(script -qec "'$program' progress.tpl out.txt three.txt" /dev/null </dev/null | tr -d '\n')
  pattern=$'^\ralbums: 1/3(\ralbums: 2/3)?\ralbums: 3/3\r\rprogress: 5/7\rprogress: 6/7\r$'
  [[ "$terminal" =~ $pattern ]] || fail "progress on a terminal: '$(printf '%s' "$terminal" | od -c)'"
  # Ten thousand reports in a moment are not ten thousand redraws.
  printf '@set(i, 0)@while (${i} < 10000) {@progress(${i}, 10000)@set(i, ${i} + 1)}' >many.tpl
  terminal=$(script -qec "'$program' many.tpl out.txt" /dev/null </dev/null)
  draws=$(printf '%s' "$terminal" | tr -cd '\r' | wc -c)
  [ "$draws" -lt 1000 ] || fail "progress on a terminal: $draws redraws for 10000 reports"
  [[ "$terminal" == *$'progress: 9999/10000\r' ]] || fail "progress on a terminal: the last report not shown"
else
  echo "note: 'script' is not installed; progress on a terminal not checked" >&2
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all command-line checks passed"
