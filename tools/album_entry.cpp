/*
 * Carries one AlbumEntry to its consumers in two forms: as library calls with the fields kept
 * separate, or as the flat field list that a TAB line is joined from. The calls go album first,
 * then its folder, then each track followed directly by that track's own fields.
 */
#include "album_entry.h"

#include "dorvil.h"

namespace dorvil_cli {

namespace {

// The library keeps a field that is not given out of the album's keys, so
// only known ones are set.
bool setTrackField(const char* name, const std::string& value) {
  return value.empty() || dorvilSetTrackField(name, value.c_str()) == DORVIL_OK;
}

}  // namespace

bool addAlbumToLibrary(const AlbumEntry& album) {
  if (dorvilAddAlbumFields(album.artist.c_str(), album.album.c_str(), album.genre.c_str(), album.year.c_str(),
                           album.playlist.c_str(), album.cover.c_str()) != DORVIL_OK) {
    return false;
  }
  bool added = album.folder.empty() || dorvilSetAlbumField("folder", album.folder.c_str()) == DORVIL_OK;
  for (const TrackEntry& track : album.tracks) {
    // The && chain stops at the first failure: added then stays false, and the loop's remaining
    // rounds make no further library calls.
    added = added && dorvilAddTrack(track.title.c_str(), track.path.c_str()) == DORVIL_OK &&
            setTrackField("artist", track.artist) && setTrackField("tracknumber", track.number) &&
            setTrackField("discnumber", track.disc) && setTrackField("duration", track.duration);
  }
  return added;
}

std::vector<std::string> tabFields(const AlbumEntry& album) {
  std::vector<std::string> fields = {album.artist, album.album,    album.genre,
                                     album.year,   album.playlist, album.cover};
  for (const TrackEntry& track : album.tracks) {
    fields.push_back(track.title);
    fields.push_back(track.path);
  }
  return fields;
}

}  // namespace dorvil_cli
