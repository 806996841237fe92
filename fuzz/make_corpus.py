#!/usr/bin/env python3
"""Builds the seed corpus of the fuzz targets from the tests and examples.

Templates are the string literals of tests/test_*.cpp that hold a directive or
a reference (adjacent literals joined, escapes decoded), plus the example
templates. fuzz_lexer gets the same texts behind a byte that picks its reading
mode; fuzz_records gets the example album list and a few hand-made records.
Files are named after a hash of their content, so running the script again
adds only what changed. Reproducers of findings live in the corpus too; the
script never deletes files.

Usage: fuzz/make_corpus.py            (from anywhere in the checkout)
"""
import hashlib
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"
MAX_TEMPLATE_BYTES = 2048
MAX_RENDER_FILES = 180
MAX_LEXER_FILES = 60
FILE_FORM_FILES = 10
LEXER_MODES = 6  # template, argument, significant, read block, skip block, mixed

SIMPLE_ESCAPES = {"n": 10, "r": 13, "t": 9, "a": 7, "b": 8, "f": 12, "v": 11, "0": 0,
                  "\\": 92, "'": 39, '"': 34, "?": 63}


def decode_literal(body):
    """Decodes the body of an ordinary C++ string literal into bytes."""
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("latin-1", errors="replace")
            i += 1
            continue
        nxt = body[i + 1]
        if nxt == "x":
            m = re.match(r"[0-9A-Fa-f]+", body[i + 2:])
            out.append(int(m.group(0), 16) & 0xFF)
            i += 2 + len(m.group(0))
        elif nxt in "01234567" and re.match(r"[0-7]{1,3}", body[i + 1:]):
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            out.append(int(m.group(0), 8) & 0xFF)
            i += 1 + len(m.group(0))
        else:
            out.append(SIMPLE_ESCAPES.get(nxt, ord(nxt)))
            i += 2
    return bytes(out)


def string_literals(source):
    """Yields the byte values of the string literals in a C++ source, with
    adjacent literals (separated by blanks or comments only) joined."""
    token = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\((.*?)\)\1"|"((?:[^"\\\n]|\\.)*)"s?|\'(?:[^\'\\\n]|\\.)*\'|\s+|.',
                       re.S)
    pending = None
    for m in token.finditer(source):
        text = m.group(0)
        if m.group(2) is not None:
            piece = m.group(2).encode("latin-1", errors="replace")
        elif m.group(3) is not None:
            piece = decode_literal(m.group(3))
        elif text.isspace() or text.startswith("//") or text.startswith("/*"):
            continue
        else:
            if pending is not None:
                yield pending
            pending = None
            continue
        pending = piece if pending is None else pending + piece
    if pending is not None:
        yield pending


def templates():
    """The test templates, thinned out evenly over their sizes, and the
    example templates."""
    found = set()
    for path in sorted((ROOT / "tests").glob("test_*.cpp")):
        for literal in string_literals(path.read_text(encoding="latin-1")):
            # Expected messages hold directives too; they are not templates.
            if (b"@" in literal or b"${" in literal) and b" at line " not in literal:
                if len(literal) <= MAX_TEMPLATE_BYTES:
                    found.add(literal)
    examples = [path.read_bytes() for path in sorted((ROOT / "examples").glob("*.kiv"))]
    unique = sorted(found, key=lambda t: (len(t), t))
    room = MAX_RENDER_FILES - len(examples)
    if len(unique) > room:
        step = len(unique) / room
        unique = [unique[int(i * step)] for i in range(room)]
    return unique + examples


# Templates for corners the test literals reach rarely or not at all: names
# that cannot be written, deep nesting, escapes in strings, numbers in the
# host functions' own format, values that hold themselves, and statements
# that change the value they read.
HAND_SEEDS = [
    b"@set(a..b, 1)@setif(.x, 1)@push(x., 1)@keys([0], ${albums[0]})@pop(a..b, l)@pop(x, a..b)@unset(a..b)",
    b"@if (1) {" * 70 + b"x" + b"}" * 70,
    b"@foreach (1) {" * 40 + b"@macro(m) {@m()}@m()" + b"}" * 40,
    b"@set(s, \"a\\nb\\tc\\rd\\ae\\\\f\\'g\")@set(t, 'h\\\nk')${s}${t}",
    b"@progress('1.5e3', '-2.5E-1')@progress(' +7.9e+2x', '.5e1')@progress('0e999999999', '9e-99')"
    b"@progress(1, 2, 3)@progress()@progress(${albums})",
    b"@set(a[0], 1)@set(a[1], ${a})@set(h.x, ${a})@set(h.h, ${h})@foreach x (${a}) {@pop(x, a)@push(a, ${x})}"
    b"@pop(a[1], a)@pop(a, a)@keys(h, ${h})@keys(h.k, ${h})@size(${h}, ${a})${h.h.h.x[1][0]}",
    b"@set(n, '${n}')${${n}}@set(m, '$')@set(${m}x, 1)@set(i, '1 + ')${l[${i}${i}${i}2]}"
    b"@set(l[@size(${albums})], 1)${l[@size(${albums})]}${x[${x[${x[${x[${x[0]}]}]}]}]}",
    b"@set(l[3], 1)${l[1]}@isscalar(${l[1]})@empty(${l[1]})@foreach x (${l}) {[${x}]}@pop(y, l)@pop(y, l)${y}",
    b"@include(${albums})@includetext(${albums})@include(1, 2)@include('a.kiv')@ma(${fromA})${listA}"
    b"@include('bad.kiv')@include('self.kiv')@include('ping.kiv')@includetext('raw.txt')@include('empty.txt')",
    b"@replace('aaa', 'aa', 'b')@replace('abc', '', 'x')@replace('a.b', '.', '..')@replace()"
    b"@filename('C:\\a\\b.mp3', 'x\\')@filepath('C:\\a\\b.mp3', 'nopath')@xmlescape('\xe9<&>\"')"
    b"@htmlescape('a<b', 'x & y')@lpad('x', 2147483647)@rpad('x', -1)@repeat('ab', 2147483647)",
    b"@set(i, 0)@while (${i} < 5) {@set(i, ${i} + 1)@if (${i} == 2) {@next} @elsif (${i} == 4) {@last} @else {${i}}}"
    b"@while (1) x\n@while (${i}) {@set(i, ${i} - 1)@while (1) {@last}}",
]


def records():
    lines = (ROOT / "examples" / "albums.txt").read_bytes().splitlines()
    albums = [line.replace(b"\t", b"\xa7") for line in lines if line]
    made = [
        b"\n".join(albums),
        albums[0],
        b"",
        b"\xa7\xa7\xa7",
        b"Artist\xa7Album",
        b"A\xa7B\xa7 \xa7 \xa7 \xa7 \xa7Title without its path",
        b"A\xa7B\xa7G\xa7Y\xa7P\xa7C\xa7T1\xa7P1\xa7T2\xa7P2\nsecond\x00after zero\xa7x",
        b"<a href=\"x\">&amp;</a>\xa7\xe9\xff\x80\xa7C:\\dir\\\xa7\\\\server\\share\\f.mp3",
    ]
    return made


def write(directory, contents):
    directory.mkdir(parents=True, exist_ok=True)
    for content in contents:
        name = hashlib.sha1(content).hexdigest()[:16]
        (directory / name).write_bytes(content)


def main():
    texts = templates()
    # fuzz_render reads an input that starts with the byte 1 from a file, with
    # the template straddling the end of the first chunk: a few loops for it.
    loops = [t for t in texts if b"@while" in t or b"@foreach" in t][:FILE_FORM_FILES]
    write(CORPUS / "fuzz_render", texts + HAND_SEEDS + [b"\x01" + t for t in loops])
    lexer_step = max(1, len(texts) // MAX_LEXER_FILES)
    chosen = texts[::lexer_step][:MAX_LEXER_FILES]
    # The selector's high bit makes fuzz_lexer read from a file across a chunk
    # boundary; every fifth seed has it.
    write(CORPUS / "fuzz_lexer",
          [bytes([i % LEXER_MODES | (0x80 if i % 5 == 0 else 0)]) + t for i, t in enumerate(chosen)])
    write(CORPUS / "fuzz_records", records())
    for target in ("fuzz_lexer", "fuzz_render", "fuzz_records"):
        files = list((CORPUS / target).iterdir())
        print(f"{target}: {len(files)} files, {sum(f.stat().st_size for f in files)} bytes")


if __name__ == "__main__":
    main()
