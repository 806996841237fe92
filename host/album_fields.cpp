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
    } else if (tag <= kLastTag && track) {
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

// Made albums are kept: telling an unchanged one apart would cost more than
// the albums a host hands over this way weigh.
bool neverUnchanged(const Object&, std::string_view) noexcept {
  return false;
}

const DeferredSource kDeferredFieldsAlbum = {madeAlbum, neverUnchanged};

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
  return Object(DeferredHash(kDeferredFieldsAlbum, album));
}

}  // namespace KIV
