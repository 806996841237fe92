#!/usr/bin/env python3
"""The album page through Jinja2, with the escaping of @htmlescape.

Usage: jinja_page.py TEMPLATE RECORDS OUTPUT

Jinja2's own autoescape also writes ' as &#39; and " as &#34;; the page is
compared byte for byte, so the four characters the library escapes are
escaped here the same way, by a finalize hook on every printed value.
"""
import sys

import jinja2


def escape(value):
    return (str(value).replace("&", "&amp;").replace("<", "&lt;")
            .replace(">", "&gt;").replace('"', "&quot;"))


def read_albums(path):
    albums = []
    with open(path, encoding="latin-1", newline="\n") as records:
        for line in records:
            fields = line.rstrip("\n").split("\xa7")
            if len(fields) < 6:
                continue
            tracks = [{"title": fields[i], "trackpath": fields[i + 1]} for i in range(6, len(fields) - 1, 2)]
            albums.append({"artist": fields[0], "album": fields[1], "genre": fields[2], "year": fields[3],
                           "playlistpath": fields[4], "coverpath": fields[5], "tracks": tracks})
    return albums


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: jinja_page.py TEMPLATE RECORDS OUTPUT")
    with open(sys.argv[1], encoding="latin-1") as source:
        environment = jinja2.Environment(trim_blocks=True, keep_trailing_newline=True, finalize=escape)
        template = environment.from_string(source.read())
    page = template.render(albums=read_albums(sys.argv[2]))
    with open(sys.argv[3], "w", encoding="latin-1", newline="\n") as out:
        out.write(page)


if __name__ == "__main__":
    main()
