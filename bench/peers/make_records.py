#!/usr/bin/env python3
"""Writes the album records every engine of the comparison reads.

Usage: make_records.py COUNT OUTPUT

One album per line, in the form the host application hands to the library:
artist, album, genre, year, playlist path, cover path, then title and path of
each track, separated by the byte 0xA7. The same COUNT always gives the same
bytes. The texts hold the characters an HTML page must escape (& < > ") but
no apostrophe, backquote or equals sign, which some engines escape and the
library does not, and no empty field (the host writes those as one blank).
"""
import random
import sys

WORDS = ["Blue", "Night", "Rain", "Harbour", "Salt", "Pepper", "Quiet", "Hour", "Songs", "Live",
         "Demo", "River", "Glass", "Stone", "North", "Echo", "Lights", "Garden", "Paper", "Winter"]
GENRES = ["Jazz", "Rock", "Ambient", "Folk", "Pop", "Blues", "Drum & Bass", "R&B", "<Unknown>"]


def phrase(rng, low, high):
    text = " ".join(rng.choice(WORDS) for _ in range(rng.randint(low, high)))
    roll = rng.random()
    if roll < 0.1:
        text += " & Friends"
    elif roll < 0.15:
        text = '"' + text + '"'
    elif roll < 0.2:
        text += " <live>"
    return text


def album(rng, index):
    artist = phrase(rng, 1, 3)
    title = phrase(rng, 1, 4)
    folder = "C:\\Music\\%s\\%s" % (artist, title)
    fields = [artist, title, rng.choice(GENRES), str(rng.randint(1960, 2024)),
              folder + "\\playlist.m3u", folder + "\\folder.jpg"]
    for number in range(1, rng.randint(6, 14) + 1):
        track = phrase(rng, 1, 5)
        fields += [track, "%s\\%02d %s.mp3" % (folder, number, track)]
    return "\xa7".join(fields)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_records.py COUNT OUTPUT")
    count = int(sys.argv[1])
    rng = random.Random(20 + count)
    with open(sys.argv[2], "w", encoding="latin-1", newline="\n") as out:
        for index in range(count):
            out.write(album(rng, index) + "\n")


if __name__ == "__main__":
    main()
