// Album records: how one record handed over by the host becomes the album
// hash a template sees.
//
// A record is one zero-terminated text whose fields are separated by the
// byte 0xA7: artist, album, genre, year, playlist path, cover path, then
// pairs of track title and track path. Empty fields vanish (the separators
// are read the way strtok reads them), which is why the host writes an
// intended empty field as a single space.
#pragma once

#include <string>

#include "engine/values/object.h"

namespace KIV {

// The byte that separates the fields of a record.
constexpr char kFieldSeparator = '\xA7';

// A Hash with "artist", "album", "genre", "year", "playlistpath" and
// "coverpath" as far as the record has those fields, and always "tracks": an
// Array of Hashes with "title" and "trackpath", one per complete pair.
//
// The fields' texts are not copied: the album's scalars read them inside
// `record` (a template that changes one gets its own copy). The record must
// therefore stay alive, unchanged, while the album or any value made from it
// lives. Moving the string is fine unless its text is short enough to live
// inside the string object itself; such a record's fields are copied.
Object albumFromRecord(const std::string& record);

// The same album as a deferred hash: made when a template first looks into
// it, and given back by a loop that has left it behind unchanged, so that a
// long album list holds only the albums in use. The record must stay alive,
// unchanged, in the same place while the album lives (a record short enough
// to live inside the string object is made at once, its fields copied).
Object deferredAlbumFromRecord(const std::string& record);

// Whether the characters of `record` lie outside the string object, where a
// move of the string leaves them (short texts live inside the object, and
// values may not borrow them).
bool textOutsideObject(const std::string& record);

}  // namespace KIV
