#!/usr/bin/env python3
"""Turns the check's sources into render cases for check.sh.

Usage: make_cases.py SOURCE OUT_DIR [ARGS...]

  fuzz-render  OUT_DIR REPO      every input of fuzz/corpus/fuzz_render
  fuzz-records OUT_DIR REPO      every input of fuzz/corpus/fuzz_records
  fuzz-replay  OUT_DIR REPO      every input of fuzz/corpus/fuzz_replay
  generated    OUT_DIR REPO      templates whose loop passes and macro calls
                                 differ from the first (generate_passes.py)
  examples     OUT_DIR REPO      examples/*.kiv over examples/albums.txt
  page         OUT_DIR TEMPLATE ALBUMS   one template over a raw albums file
  tests        OUT_DIR DUMP_DIR  what the test harness left under DORVIL_DUMP_CASES

Each case is a directory OUT_DIR/NAME holding:
  root/       copied to a fresh scratch directory; the render runs inside it
  template    the template's path relative to root/
  albums.txt  the albums, one raw record a line (0xA7 between fields)
  origin      optional: where the case came from, shown when it differs

The fuzz targets' fixed files, album records and constants are read from
their sources, so the cases follow the fuzzers when those change; a source
that no longer parses stops the check rather than silently testing less.
Prints the number of cases made.
"""
import hashlib
import os
import re
import shutil
import sys


def fail(message):
    sys.stderr.write("make_cases.py: %s\n" % message)
    sys.exit(2)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# ---- C++ source reading: just enough for the literals the fuzzers use.

_LITERAL = re.compile(rb'"((?:[^"\\\n]|\\.)*)"')
_SIMPLE_ESCAPES = {b"n": 10, b"r": 13, b"t": 9, b"0": 0, b"\\": 92, b"'": 39, b'"': 34, b"?": 63,
                   b"a": 7, b"b": 8, b"f": 12, b"v": 11}


def decode_literal(body):
    """The bytes of one C string literal's body (hex escapes are greedy, as in C)."""
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i:i + 1]
        if c != b"\\":
            out += c
            i += 1
            continue
        e = body[i + 1:i + 2]
        if e == b"x":
            j = i + 2
            while j < len(body) and body[j:j + 1] in b"0123456789abcdefABCDEF":
                j += 1
            out.append(int(body[i + 2:j], 16) & 0xFF)
            i = j
        elif e in b"01234567" and e != b"":
            j = i + 1
            while j < len(body) and j < i + 4 and body[j:j + 1] in b"01234567":
                j += 1
            out.append(int(body[i + 1:j], 8) & 0xFF)
            i = j
        elif e in _SIMPLE_ESCAPES:
            out.append(_SIMPLE_ESCAPES[e])
            i += 2
        else:
            fail("unknown escape \\%s" % e.decode("latin-1"))
    return bytes(out)


def strip_comments(text):
    """Drops // comments outside literals, so quotes in them do not count."""
    lines = []
    for line in text.split(b"\n"):
        cut = len(line)
        pos = 0
        while True:
            m = re.search(rb'"|//', line[pos:])
            if not m:
                break
            if m.group(0) == b"//":
                cut = pos + m.start()
                break
            lit = _LITERAL.match(line, pos + m.start())
            if not lit:
                break
            pos = lit.end()
        lines.append(line[:cut])
    return b"\n".join(lines)


def block_after(text, marker):
    """The text between the first '{' after `marker` and its matching '}'."""
    start = text.find(marker)
    if start < 0:
        fail("cannot find %r" % marker)
    open_at = text.index(b"{", start)
    depth = 0
    i = open_at
    while i < len(text):
        if text[i:i + 1] == b'"':
            i = _LITERAL.match(text, i).end()
            continue
        if text[i:i + 1] == b"{":
            depth += 1
        elif text[i:i + 1] == b"}":
            depth -= 1
            if depth == 0:
                return text[open_at + 1:i]
        i += 1
    fail("unbalanced braces after %r" % marker)


def string_items(block):
    """Top-level comma-separated items of an initializer, each the
    concatenation of its adjacent string literals; braces group items."""
    items = []
    current = None
    group = []
    i = 0
    while i < len(block):
        c = block[i:i + 1]
        if c == b'"':
            m = _LITERAL.match(block, i)
            current = (current or b"") + decode_literal(m.group(1))
            i = m.end()
            continue
        if c in (b",", b"}"):
            if current is not None:
                group.append(current)
            current = None
            if c == b"}":
                items.append(tuple(group))
                group = []
        elif c == b"{":
            group = []
        i += 1
    if current is not None:
        group.append(current)
    if group:
        items.append(tuple(group))
    return items


def literals_after(text, marker):
    """The adjacent string literals that follow `marker`, up to the ';'."""
    i = text.find(marker)
    if i < 0:
        fail("cannot find %r" % marker)
    i += len(marker)
    out = b""
    while i < len(text) and text[i:i + 1] != b";":
        if text[i:i + 1] == b'"':
            m = _LITERAL.match(text, i)
            out += decode_literal(m.group(1))
            i = m.end()
        else:
            i += 1
    return out


def constant(text, name):
    m = re.search(rb"\b" + name.encode() + rb"\s*=\s*(\d+)", text)
    if not m:
        fail("cannot find the constant %s" % name)
    return int(m.group(1))


def fuzz_sources(repo):
    support = strip_comments(read(os.path.join(repo, "fuzz/fuzz_support.cpp")))
    files = [(name.decode(), content)
             for name, content in (item for item in string_items(block_after(support, b"includableFiles() {"))
                                   if len(item) == 2)]
    # One initializer list of records, each made of adjacent literals.
    groups = [item for item in string_items(block_after(support, b"sampleRecords() {")) if item]
    records = list(groups[0]) if len(groups) == 1 else []
    if not files or not records:
        fail("no includable files or sample records found in fuzz_support.cpp")
    return files, records


# ---- cases

class Writer:
    def __init__(self, out_dir):
        self.out_dir = out_dir
        self.count = 0

    def case(self, name, files, template, records, origin=None):
        """files: (relative name, bytes) pairs; template: its name among them."""
        d = os.path.join(self.out_dir, name)
        os.makedirs(os.path.join(d, "root"), exist_ok=True)
        for fname, data in files:
            write(os.path.join(d, "root", fname), data)
        write(os.path.join(d, "template"), template.encode())
        write(os.path.join(d, "albums.txt"), b"".join(r + b"\n" for r in records))
        if origin:
            write(os.path.join(d, "origin"), origin.encode() + b"\n")
        self.count += 1


def fuzz_render(w, repo):
    files, records = fuzz_sources(repo)
    rendering = strip_comments(read(os.path.join(repo, "fuzz/fuzz_rendering.h")) +
                               read(os.path.join(repo, "fuzz/fuzz_rendering.cpp")))
    mark = constant(rendering, "kFileFormMark")
    before_end = constant(rendering, "kBytesBeforeChunkEnd")
    chunk = constant(read(os.path.join(repo, "engine/source/buffer.h")), "ChunkSize")
    corpus = os.path.join(repo, "fuzz/corpus/fuzz_render")
    for name in sorted(os.listdir(corpus)):
        data = read(os.path.join(corpus, name))
        if data[:1] == bytes([mark]):
            # The fuzzer's file form: its comment line ends a few bytes
            # before the first chunk does.
            data = b"@#" + b"-" * (chunk - before_end - 3) + b"\n" + data[1:]
        w.case(name, files + [("input.kiv", data)], "input.kiv", records,
               "fuzz/corpus/fuzz_render/" + name)


def fuzz_replay(w, repo):
    files, records = fuzz_sources(repo)
    corpus = os.path.join(repo, "fuzz/corpus/fuzz_replay")
    for name in sorted(os.listdir(corpus)):
        w.case(name, files + [("input.kiv", read(os.path.join(corpus, name)))], "input.kiv", records,
               "fuzz/corpus/fuzz_replay/" + name)


GENERATED_CASES = 300


def generated(w, repo):
    import generate_passes
    files, records = fuzz_sources(repo)
    for number, text in enumerate(generate_passes.templates(GENERATED_CASES)):
        w.case("passes-%03d" % number, files + [("input.kiv", text)], "input.kiv", records,
               "generate_passes.py case %d" % number)


def fuzz_records(w, repo):
    files, _ = fuzz_sources(repo)
    target = strip_comments(read(os.path.join(repo, "fuzz/fuzz_records.cpp")))
    walk = literals_after(target, b"kTemplate[] =")
    if b"@foreach album" not in walk:
        fail("cannot read the album walk template of fuzz_records.cpp")
    max_records = constant(target, "kMaxRecords")
    corpus = os.path.join(repo, "fuzz/corpus/fuzz_records")
    for name in sorted(os.listdir(corpus)):
        data = read(os.path.join(corpus, name))
        # As the fuzzer cuts them: at LF, the piece after a final LF included.
        records = data.split(b"\n")[:max_records]
        w.case(name, files + [("walk.kiv", walk)], "walk.kiv", records,
               "fuzz/corpus/fuzz_records/" + name)


def record_from_tab_line(line):
    # As tools/albums_file.cpp reads the examples: an empty field becomes one
    # space, so that it keeps its place.
    return b"\xa7".join(field if field else b" " for field in line.split(b"\t"))


def examples(w, repo):
    d = os.path.join(repo, "examples")
    records = []
    for line in read(os.path.join(d, "albums.txt")).split(b"\n"):
        if line.endswith(b"\r"):
            line = line[:-1]
        if line:
            records.append(record_from_tab_line(line))
    files = [(n, read(os.path.join(d, n))) for n in sorted(os.listdir(d))
             if os.path.isfile(os.path.join(d, n))]
    for name, _ in files:
        if name.endswith(".kiv"):
            w.case(name, files, name, records, "examples/" + name)


def page(w, template, albums):
    name = os.path.basename(template)
    records = [line for line in read(albums).split(b"\n") if line]
    w.case(name, [(name, read(template))], name, records, template)


def tests(w, dump):
    seen = set()
    for number in sorted(os.listdir(dump)):
        d = os.path.join(dump, number)
        if not os.path.isfile(os.path.join(d, "template.kiv")):
            continue  # the test stopped while writing it
        files = []
        base = os.path.join(d, "files")
        for parent, _, names in os.walk(base):
            for n in names:
                full = os.path.join(parent, n)
                files.append((os.path.relpath(full, base), read(full)))
        files.sort()
        # The export writes its template after the files, over one of the
        # same name.
        files = [f for f in files if f[0] != "template.kiv"]
        files.append(("template.kiv", read(os.path.join(d, "template.kiv"))))
        albums = read(os.path.join(d, "albums.txt")) if os.path.exists(os.path.join(d, "albums.txt")) else b""
        records = albums.split(b"\n")[:-1] if albums else []
        # Many tests render the same text; one case is enough.
        digest = hashlib.sha256(repr((files, records)).encode()).hexdigest()
        if digest in seen:
            continue
        seen.add(digest)
        test = os.path.join(d, "test.txt")
        origin = read(test).decode("utf-8", "replace").strip() if os.path.exists(test) else "test " + number
        w.case(number, files, "template.kiv", records, origin)


def main():
    if len(sys.argv) < 4:
        fail(__doc__.split("\n\n")[1])
    source, out_dir = sys.argv[1], sys.argv[2]
    if os.path.exists(out_dir):
        shutil.rmtree(out_dir)
    os.makedirs(out_dir)
    w = Writer(out_dir)
    if source == "fuzz-render":
        fuzz_render(w, sys.argv[3])
    elif source == "fuzz-records":
        fuzz_records(w, sys.argv[3])
    elif source == "fuzz-replay":
        fuzz_replay(w, sys.argv[3])
    elif source == "generated":
        generated(w, sys.argv[3])
    elif source == "examples":
        examples(w, sys.argv[3])
    elif source == "page" and len(sys.argv) == 5:
        page(w, sys.argv[3], sys.argv[4])
    elif source == "tests":
        tests(w, sys.argv[3])
    else:
        fail("unknown source or arguments: %s" % " ".join(sys.argv[1:]))
    print(w.count)


if __name__ == "__main__":
    main()
