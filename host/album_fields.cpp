#include "host/album_fields.h"

#include <cstring>

#include "host/album_records.h"

namespace KIV {

namespace {

struct NamedField {
  const char* name;
  AlbumField field;
};

// The keys a template sees, by tag: album keys, then track keys.
const HashKey kAlbumKeys[] = {HashKey("artist"), HashKey("album"),        HashKey("genre"),
                              HashKey("year"),   HashKey("playlistpath"), HashKey("coverpath"),
                              HashKey("folder")};
const HashKey kTrackKeys[] = {HashKey("title"),       HashKey("trackpath"),  HashKey("artist"),
                              HashKey("tracknumber"), HashKey("discnumber"), HashKey("duration")};
const HashKey kTracksKey("tracks");
constexpr unsigned kFirstTrackTag = static_cast<unsigned>(AlbumField::TrackTitle);
constexpr unsigned kLastTag = static_cast<unsigned>(AlbumField::Duration);
static_assert(sizeof kAlbumKeys / sizeof kAlbumKeys[0] == kFirstTrackTag - 1, "one key per album tag");
static_assert(sizeof kTrackKeys / sizeof kTrackKeys[0] == kLastTag - kFirstTrackTag + 1,
              "one key per track tag");

const NamedField kAlbumExtras[] = {{"folder", AlbumField::Folder}};
const NamedField kTrackExtras[] = {{"artist", AlbumField::TrackArtist},
                                   {"tracknumber", AlbumField::TrackNumber},
                                   {"discnumber", AlbumField::DiscNumber},
                                   {"duration", AlbumField::Duration}};

template <std::size_t N>
bool findNamed(const NamedField (&table)[N], const char* name, AlbumField& field) {
  if (!name) return false;
  for (const NamedField& entry : table) {
    if (std::strcmp(entry.name, name) == 0) {
      field = entry.field;
      return true;
    }
  }
  return false;
}

ObjectRef fieldValue(std::string_view value, bool borrow) {
  if (value.empty()) return ObjectRef::emplace(ObjectKind::Scalar);
  if (borrow) return ObjectRef::emplace(BorrowedText{value.data(), value.size()});
  Object text(ObjectKind::Scalar);
  text.scalar().assign(value.data(), value.size());
  return ObjectRef::make(std::move(text));
}

// Reads the entries one by one. An entry without its closing zero byte runs
// to the end; any tag is returned, known or not.
class EntryReader {
 public:
  explicit EntryReader(std::string_view album) : text_(album), position_(album.empty() ? 0 : 1) {}

  bool next(unsigned& tag, std::string_view& value) {
    if (position_ >= text_.size()) return false;
    tag = static_cast<unsigned char>(text_[position_]);
    std::size_t end = text_.find('\0', position_ + 1);
    if (end == std::string_view::npos) end = text_.size();
    value = text_.substr(position_ + 1, end - position_ - 1);
    position_ = end + 1;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t position_;
};

Object albumFromText(std::string_view text, bool borrow) {
  Object album(ObjectKind::Hash);
  ObjectHash& members = album.hash();
  ObjectRef tracks = ObjectRef::emplace(ObjectKind::Array);
  for (unsigned tag = 1; tag < static_cast<unsigned>(AlbumField::Folder); ++tag) {
    members[kAlbumKeys[tag - 1].view()] = fieldValue(std::string_view(), false);
  }
  ObjectHash* track = nullptr;
  EntryReader reader(text);
  unsigned tag;
  std::string_view value;
  while (reader.next(tag, value)) {
    if (tag == kFirstTrackTag) {
      tracks->array().push_back(ObjectRef::emplace(ObjectKind::Hash));
      track = &tracks->array().back()->hash();
      (*track)[kTrackKeys[0].view()] = fieldValue(value, borrow);
    } else if (tag > 0 && tag < kFirstTrackTag) {
      members[kAlbumKeys[tag - 1].view()] = fieldValue(value, borrow);
    } else if (tag > kFirstTrackTag && tag <= kLastTag && track) {
      (*track)[kTrackKeys[tag - kFirstTrackTag].view()] = fieldValue(value, borrow);
    }
    // A track field before any track, or an unknown tag, is passed over.
  }
  members[kTracksKey.view()] = std::move(tracks);
  return album;
}

Object madeAlbum(std::string_view text) {
  return albumFromText(text, true);
}

// What the entries give in the end, a field given again replacing the one
// before: per level the value of each tag, or none.
struct FinalFields {
  struct Level {
    std::string_view values[7];
    bool given[7] = {};
  };
  Level album;
  std::vector<Level> tracks;
};

FinalFields finalFields(std::string_view text) {
  FinalFields fields;
  for (unsigned tag = 1; tag < static_cast<unsigned>(AlbumField::Folder); ++tag)
    fields.album.given[tag - 1] = true;
  EntryReader reader(text);
  unsigned tag;
  std::string_view value;
  while (reader.next(tag, value)) {
    FinalFields::Level* level = nullptr;
    unsigned slot = 0;
    if (tag == kFirstTrackTag) {
      fields.tracks.emplace_back();
      level = &fields.tracks.back();
    } else if (tag > 0 && tag < kFirstTrackTag) {
      level = &fields.album;
      slot = tag - 1;
    } else if (tag > kFirstTrackTag && tag <= kLastTag && !fields.tracks.empty()) {
      level = &fields.tracks.back();
      slot = tag - kFirstTrackTag;
    }
    if (!level) continue;
    level->values[slot] = value;
    level->given[slot] = true;
  }
  return fields;
}

// Whether `hash` holds exactly the given fields of `level`, each a value made
// from its text and held by nothing else; `extra` more members besides.
template <std::size_t N>
bool holdsLevel(const ObjectHash& hash, const FinalFields::Level& level, const HashKey (&keys)[N],
                std::size_t extra) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < N; ++i) {
    if (!level.given[i]) continue;
    ++count;
    const auto member = hash.find(keys[i].view());
    if (member == hash.end()) return false;
    const ObjectRef& value = member->second;
    if (!value || value.useCount() != 1) return false;
    if (!value->borrows(level.values[i]) &&
        !(value->kind() == ObjectKind::Scalar && value->text() == level.values[i]))
      return false;
  }
  return hash.size() == count + extra;
}

// Reads the entries beside the made album: any difference in the members,
// their texts, their kinds or their sharing means the album was changed or
// is reachable from elsewhere, and must be kept.
bool albumUnchanged(const Object& made, std::string_view text) noexcept {
  if (made.kind() != ObjectKind::Hash) return false;
  FinalFields fields;
  try {
    fields = finalFields(text);
  } catch (...) {
    return false;  // without memory to compare, the album is kept
  }
  const ObjectHash& members = made.hash();
  if (!holdsLevel(members, fields.album, kAlbumKeys, 1)) return false;
  const auto tracks = members.find(kTracksKey.view());
  if (tracks == members.end()) return false;
  const ObjectRef& list = tracks->second;
  if (!list || list.useCount() != 1 || list->kind() != ObjectKind::Array) return false;
  const ObjectArray& trackList = list->array();
  if (trackList.size() != fields.tracks.size()) return false;
  for (std::size_t i = 0; i < trackList.size(); ++i) {
    const ObjectRef& track = trackList[i];
    if (!track || track.useCount() != 1 || track->kind() != ObjectKind::Hash) return false;
    if (!holdsLevel(track->hash(), fields.tracks[i], kTrackKeys, 0)) return false;
  }
  return true;
}

// Made anew for every album: albums from fields are the rarer kind.
const DeferredSource kDeferredFieldsAlbum = {madeAlbum, albumUnchanged, nullptr};

}  // namespace

std::string fieldsAlbum(const char* const (&fields)[6]) {
  std::string album(1, '\0');
  for (unsigned i = 0; i < 6; ++i) album += fieldEntry(static_cast<AlbumField>(i + 1), fields[i]);
  return album;
}

std::string fieldEntry(AlbumField field, const char* value) {
  std::string entry(1, static_cast<char>(field));
  if (value) entry += value;
  entry += '\0';
  return entry;
}

bool hasTrack(std::string_view album) {
  // Every entry starts right after a zero byte; the last track's title is
  // the nearest entry back with that tag, so only the last track is read.
  std::size_t end = album.size();
  while (end > 1) {
    const std::size_t start = album.rfind('\0', end - 2);
    if (start == std::string_view::npos) return false;
    if (static_cast<unsigned char>(album[start + 1]) == kFirstTrackTag) return true;
    end = start + 1;
  }
  return false;
}

bool albumFieldNamed(const char* name, AlbumField& field) {
  return findNamed(kAlbumExtras, name, field);
}

bool trackFieldNamed(const char* name, AlbumField& field) {
  return findNamed(kTrackExtras, name, field);
}

Object albumFromFields(const std::string& album) {
  return albumFromText(album, textOutsideObject(album));
}

Object deferredAlbumFromFields(const std::string& album) {
  if (!textOutsideObject(album)) return albumFromText(album, false);
  if (!DeferredHash::holds(album)) return albumFromText(album, true);
  return Object(DeferredHash(kDeferredFieldsAlbum, album));
}

}  // namespace KIV
