// Albums handed over with their fields already separated: each field any
// bytes but the zero byte (the byte 0xA7 and empty fields included), and
// fields a record has no place for: the album's folder, and per track its
// artist, track number, disc number and duration.
//
// Such an album waits in the album list beside the records, as one string
// in a form no record can take: it starts with a zero byte, which a record,
// a zero-terminated text, never holds. Its entries follow, each a tag byte,
// the field's bytes and a zero byte. A track begins with its title entry;
// a field given again replaces the one before. Entries are only ever
// appended, so adding a track costs the track's own bytes.
#pragma once

#include <string>
#include <string_view>

#include "engine/values/object.h"

namespace KIV {

// Tag bytes; none is zero.
enum class AlbumField : unsigned char {
  Artist = 1,
  Album,
  Genre,
  Year,
  PlaylistPath,
  CoverPath,
  Folder,
  TrackTitle,
  TrackPath,
  TrackArtist,
  TrackNumber,
  DiscNumber,
  Duration
};

// Whether an entry of the album list holds a fields album (else a record).
inline bool isFieldsAlbum(const std::string& entry) {
  return !entry.empty() && entry[0] == '\0';
}

// A fields album with its six fields (a null field is empty) and no tracks.
std::string fieldsAlbum(const char* const (&fields)[6]);

// `field` with `value` (null is empty), as the bytes appended to an album.
std::string fieldEntry(AlbumField field, const char* value);

// Whether the album has begun a track, to which track fields go.
bool hasTrack(std::string_view album);

// The extra fields a host names: "folder" for the album; "artist",
// "tracknumber", "discnumber" and "duration" for a track. False for any
// other name (or null).
bool albumFieldNamed(const char* name, AlbumField& field);
bool trackFieldNamed(const char* name, AlbumField& field);

// The album hash a template sees: "artist", "album", "genre", "year",
// "playlistpath", "coverpath" and "tracks" always, "folder" when given; each
// track a hash of "title" and "trackpath", and "artist", "tracknumber",
// "discnumber" and "duration" when given. Fields are taken whole.
//
// The deferred form is made when a template first looks into the album and
// reads its texts inside `album`, which must then stay alive, unchanged, in
// the same place while the album lives (as for records); a loop that leaves
// it behind unchanged gives it back, so a long list holds only the albums in
// use.
Object albumFromFields(const std::string& album);
Object deferredAlbumFromFields(const std::string& album);

}  // namespace KIV
