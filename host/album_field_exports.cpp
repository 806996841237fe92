// The exports that take an album field by field. Like the five, nothing may
// cross back into the host as an exception: each body catches everything and
// answers with a code instead.
#include <new>

#include "dorvil.h"
#include "host/album_export.h"
#include "host/album_fields.h"

namespace {

// The album added last, when it is a fields album; null otherwise.
std::string* lastFieldsAlbum() {
  const std::vector<std::string>& records = KIV::albumList();
  if (records.empty() || !KIV::isFieldsAlbum(records.back())) return nullptr;
  return KIV::lastAlbumForChange();
}

int32_t appendToLastAlbum(const std::string& entries) {
  std::string* album = lastFieldsAlbum();
  if (!album) return DORVIL_NO_ALBUM;
  album->append(entries);
  return DORVIL_OK;
}

// An extra field of the last album, or of its last track when `ofTrack`.
int32_t setField(bool (*named)(const char*, KIV::AlbumField&), bool ofTrack, const char* name,
                 const char* value) {
  KIV::AlbumField field;
  if (!named(name, field)) return DORVIL_UNKNOWN_FIELD;
  try {
    const std::vector<std::string>& records = KIV::albumList();
    if (records.empty() || !KIV::isFieldsAlbum(records.back())) return DORVIL_NO_ALBUM;
    if (ofTrack && !KIV::hasTrack(records.back())) return DORVIL_NO_TRACK;
    return appendToLastAlbum(KIV::fieldEntry(field, value));
  } catch (...) {
    return DORVIL_NO_MEMORY;
  }
}

}  // namespace

extern "C" {

DORVIL_API int32_t DORVIL_CALL dorvilAddAlbumFields(const char* artist, const char* album, const char* genre,
                                                    const char* year, const char* playlistPath,
                                                    const char* coverPath) {
  try {
    const char* const fields[6] = {artist, album, genre, year, playlistPath, coverPath};
    KIV::albumList().push_back(KIV::fieldsAlbum(fields));
    return DORVIL_OK;
  } catch (...) {
    return DORVIL_NO_MEMORY;
  }
}

DORVIL_API int32_t DORVIL_CALL dorvilAddTrack(const char* title, const char* trackPath) {
  try {
    return appendToLastAlbum(KIV::fieldEntry(KIV::AlbumField::TrackTitle, title) +
                             KIV::fieldEntry(KIV::AlbumField::TrackPath, trackPath));
  } catch (...) {
    return DORVIL_NO_MEMORY;
  }
}

DORVIL_API int32_t DORVIL_CALL dorvilSetAlbumField(const char* name, const char* value) {
  return setField(KIV::albumFieldNamed, false, name, value);
}

DORVIL_API int32_t DORVIL_CALL dorvilSetTrackField(const char* name, const char* value) {
  return setField(KIV::trackFieldNamed, true, name, value);
}

}  // extern "C"
