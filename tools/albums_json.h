// The lossless albums file: the album list as JSON, every field whole (JSON
// strings are UTF-8 and may hold any character, TAB and the byte 0xA7
// included), with the fields the TAB form has no place for. Its keys are the
// ones a template sees:
//
//   {"albums": [
//   {"artist": "...", "album": "...", "genre": "...", "year": "...",
//    "playlistpath": "...", "coverpath": "...", "folder": "...",
//    "tracks": [{"title": "...", "trackpath": "...", "artist": "...",
//                "tracknumber": "...", "discnumber": "...", "duration": "..."}]}
//   ]}
//
// Every key may be left out (an album without "tracks" has none); numbers
// are taken as their text. One album per line, so that the file reads and
// compares line by line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "album_entry.h"
#include "scan/code_page.h"

namespace dorvil_cli {

// The file is written in pieces, so that a long list is never held whole:
// the head, each album (`first` for the first one), the tail.
std::string jsonAlbumsHead();
std::string jsonAlbum(const AlbumEntry& album, bool first);
std::string jsonAlbumsTail();

struct JsonAlbums {
  std::vector<AlbumEntry> albums;
  // Empty when the file was read; otherwise why not, with its place.
  std::string error;
  // Fields in which characters were written as "?" (Windows-1252 only).
  std::size_t fieldsReplaced = 0;
};

// Reads the file, its texts turned into `codePage`.
JsonAlbums albumsFromJson(const std::string& text, CodePage codePage);

}  // namespace dorvil_cli
