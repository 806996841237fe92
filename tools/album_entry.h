// One album as the renderer hands it to the library through the exports that
// take fields separated: the six fields every album has, its folder, and per
// track its title and path with the track's own artist, numbers and length.
// Texts are bytes in the page's code page; an empty text is a field not known.
#pragma once

#include <string>
#include <vector>

namespace dorvil_cli {

struct TrackEntry {
  std::string title, path, artist, number, disc, duration;
};

struct AlbumEntry {
  std::string artist, album, genre, year, playlist, cover, folder;
  std::vector<TrackEntry> tracks;
};

// Appends the album to the library's album list. False when the library
// refused it (memory ran out).
bool addAlbumToLibrary(const AlbumEntry& album);

// The album's fields in the order of a TAB line (artist, album, genre, year,
// playlist path, cover path, then title and path of each track): the TAB
// form has no place for the folder and the tracks' own fields.
std::vector<std::string> tabFields(const AlbumEntry& album);

}  // namespace dorvil_cli
