#!/usr/bin/env python3
"""A scan in Python with mutagen (Debian python3-mutagen), for comparison:
the audio files under a folder, each opened and its tags and length read,
nothing else. usage: mutagen_loop.py FOLDER"""
import os
import sys

import mutagen

EXTENSIONS = {".mp3", ".flac", ".ogg", ".oga", ".opus", ".m4a", ".mp4", ".wma", ".wav", ".aif", ".aiff"}

count = tagged = 0
for folder, _, names in os.walk(sys.argv[1]):
    for name in sorted(names):
        if os.path.splitext(name)[1].lower() not in EXTENSIONS:
            continue
        count += 1
        try:
            audio = mutagen.File(os.path.join(folder, name), easy=True)
        except mutagen.MutagenError:
            continue
        if audio is not None and audio.tags and audio.info.length >= 0:
            tagged += 1
print(f"{count} files, {tagged} with tags")
