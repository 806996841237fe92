#!/usr/bin/env python3
"""Makes a music collection of N small tagged MP3 files for the scanner's
benchmark: ten tracks to an album, five albums to an artist, each album in a
folder of its own with a playlist and a cover.

Encoding is the slow part of making a tagged file, so one short silent MP3 is
encoded once (by lame, from a sox silence) and every track is an ID3v2.3 tag
written here, byte for byte, in front of a copy of it: 100,000 tracks take
well under a minute.

usage: make_collection.py N FOLDER   (FOLDER must not exist)
"""
import os
import struct
import subprocess
import sys
import tempfile

TRACKS_PER_ALBUM = 10
ALBUMS_PER_ARTIST = 5
GENRES = ["Rock", "Jazz", "Chanson", "Ambient", "Folk"]


def silent_mp3():
    with tempfile.TemporaryDirectory() as work:
        wav = os.path.join(work, "silence.wav")
        mp3 = os.path.join(work, "silence.mp3")
        subprocess.run(["sox", "-n", "-r", "8000", "-c", "1", "-b", "16", wav, "trim", "0", "0.05"], check=True)
        subprocess.run(["lame", "--quiet", wav, mp3], check=True)
        with open(mp3, "rb") as f:
            return f.read()


def synchsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def text_frame(frame_id, text):
    # Encoding 0: ISO-8859-1.
    body = b"\x00" + text.encode("latin-1")
    return frame_id.encode("ascii") + struct.pack(">I", len(body)) + b"\x00\x00" + body


def id3v2_tag(frames):
    body = b"".join(text_frame(frame_id, text) for frame_id, text in frames)
    return b"ID3\x03\x00\x00" + synchsafe(len(body)) + body


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_collection.py N FOLDER")
    count = int(sys.argv[1])
    top = sys.argv[2]
    audio = silent_mp3()
    os.makedirs(top)
    for index in range(count):
        album_number = index // TRACKS_PER_ALBUM
        artist_number = album_number // ALBUMS_PER_ARTIST
        track = index % TRACKS_PER_ALBUM + 1
        artist = "Artist %05d" % artist_number
        album = "Album %06d" % album_number
        folder = os.path.join(top, artist, album)
        if track == 1:
            os.makedirs(folder)
            with open(os.path.join(folder, album + ".m3u"), "w") as f:
                f.write("#EXTM3U\n")
            with open(os.path.join(folder, "folder.jpg"), "wb") as f:
                f.write(b"\xff\xd8\xff\xd9")
        title = "Song %d of album %d (%s)" % (track, album_number, "\u00e9t\u00e9")
        tag = id3v2_tag([("TIT2", title), ("TPE1", artist), ("TALB", album), ("TRCK", "%d/%d" % (track, TRACKS_PER_ALBUM)),
                         ("TYER", str(1960 + album_number % 60)), ("TCON", GENRES[album_number % len(GENRES)])])
        with open(os.path.join(folder, "%02d - Song %d.mp3" % (track, track)), "wb") as f:
            f.write(tag + audio)


if __name__ == "__main__":
    main()
