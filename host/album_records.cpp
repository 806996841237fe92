#include "host/album_records.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace KIV {

namespace {

// The album's own fields as hash keys, in the order the record holds them,
// made once; then the album's tracks' key and the tracks' own keys.
const HashKey kAlbumHashKeys[] = {HashKey("artist"), HashKey("album"),        HashKey("genre"),
                                  HashKey("year"),   HashKey("playlistpath"), HashKey("coverpath")};
const HashKey kTracksKey("tracks");
const HashKey kTitleKey("title");
const HashKey kTrackPathKey("trackpath");
constexpr std::size_t kAlbumKeyCount = sizeof kAlbumHashKeys / sizeof kAlbumHashKeys[0];

// The album's members in the hash's own (byte) order: the index of each
// field, with kTracks for "tracks". An album with n fields has the members
// whose index is below n, and "tracks".
constexpr std::size_t kTracks = kAlbumKeyCount;
// album, artist, coverpath, genre, playlistpath, tracks, year:
constexpr std::size_t kMemberOrder[] = {1, 0, 5, 2, 4, kTracks, 3};

// Reads a record's non-empty fields one by one the way strtok cuts them:
// leading separators are skipped, a run of separators counts as one and a
// trailing separator yields nothing. Written out here because strtok keeps
// hidden state between calls.
class FieldReader {
 public:
  explicit FieldReader(std::string_view text) : text_(text) {}

  // False when no field is left.
  bool next(std::string_view& field) {
    while (position_ < text_.size() && text_[position_] == kFieldSeparator) ++position_;
    if (position_ == text_.size()) return false;
    std::size_t end = text_.find(kFieldSeparator, position_);
    if (end == std::string_view::npos) end = text_.size();
    field = text_.substr(position_, end - position_);
    position_ = end;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// The album's own fields (the record's first ones) into `fields`, and how
// many there are; the reader then stands before the first track's.
std::size_t readAlbumFields(FieldReader& reader, std::string_view (&fields)[kAlbumKeyCount]) {
  std::size_t count = 0;
  while (count < kAlbumKeyCount && reader.next(fields[count])) ++count;
  return count;
}

std::vector<std::string_view> splitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  fields.reserve(32);  // six album fields and a dozen tracks
  FieldReader reader(text);
  std::string_view field;
  while (reader.next(field)) fields.push_back(field);
  return fields;
}

// The host writes an intended empty field as exactly one space.
ObjectRef fieldValue(std::string_view field, bool borrow) {
  if (field == " ") return ObjectRef::emplace(ObjectKind::Scalar);
  if (borrow) return ObjectRef::emplace(BorrowedText{field.data(), field.size()});
  Object value(ObjectKind::Scalar);
  value.scalar().assign(field.data(), field.size());
  return ObjectRef::make(std::move(value));
}

ObjectRef trackValue(std::string_view title, std::string_view path, bool borrow) {
  ObjectRef track = ObjectRef::emplace(ObjectKind::Hash);
  ObjectHash& trackMembers = track->hash();
  trackMembers.reserve(2);
  trackMembers.appendInOrder(kTitleKey, fieldValue(title, borrow));
  trackMembers.appendInOrder(kTrackPathKey, fieldValue(path, borrow));
  return track;
}

Object albumFromText(std::string_view text, bool borrow) {
  const std::vector<std::string_view> fields = splitFields(text);
  const std::size_t albumFields = std::min(fields.size(), kAlbumKeyCount);

  // Values are made where they will stay, and filled there.
  ObjectRef tracks = ObjectRef::emplace(ObjectKind::Array);
  ObjectArray& trackList = tracks->array();
  std::size_t next = albumFields;
  if (fields.size() > next) trackList.reserve((fields.size() - next) / 2);
  // A title without its path (the last field left over) is dropped.
  for (; next + 1 < fields.size(); next += 2)
    trackList.push_back(trackValue(fields[next], fields[next + 1], borrow));

  Object album(ObjectKind::Hash);
  ObjectHash& members = album.hash();
  members.reserve(albumFields + 1);
  for (const std::size_t field : kMemberOrder) {
    if (field == kTracks) {
      members.appendInOrder(kTracksKey, std::move(tracks));
    } else if (field < albumFields) {
      members.appendInOrder(kAlbumHashKeys[field], fieldValue(fields[field], borrow));
    }
  }
  return album;
}

Object madeAlbum(std::string_view text) {
  return albumFromText(text, true);
}

// Whether `member` of a made album or track is the value made for `key` from
// the field `text`, held by nothing else. Asked of every field of every album
// a loop leaves behind: inline.
[[gnu::always_inline]] inline bool holdsField(const ObjectHash::value_type& member, const HashKey& key,
                                              std::string_view text) {
  const ObjectRef& value = member.second;
  if (!member.first.sameAs(key) || !value || value.useCount() != 1) return false;
  if (value->borrows(text)) return true;
  return value->kind() == ObjectKind::Scalar && value->text() == (text == " " ? std::string_view() : text);
}

bool tracksUnchanged(const ObjectRef& tracks, FieldReader& reader) {
  if (!tracks || tracks.useCount() != 1 || tracks->kind() != ObjectKind::Array) return false;
  const ObjectArray& trackList = tracks->array();
  std::size_t index = 0;
  std::string_view title;
  std::string_view path;
  while (reader.next(title) && reader.next(path)) {
    if (index == trackList.size()) return false;
    const ObjectRef& track = trackList[index++];
    if (!track || track.useCount() != 1 || track->kind() != ObjectKind::Hash) return false;
    const ObjectHash& trackMembers = track->hash();
    if (trackMembers.size() != 2) return false;
    auto member = trackMembers.begin();
    if (!holdsField(*member, kTitleKey, title)) return false;
    ++member;
    if (!holdsField(*member, kTrackPathKey, path)) return false;
  }
  return index == trackList.size();
}

// Reads the record's fields beside the made album, member by member in the
// hash's order; any difference in the members, their texts, their kinds or
// their sharing means the album was changed or is reachable from elsewhere.
bool albumUnchanged(const Object& made, std::string_view text) noexcept {
  if (made.kind() != ObjectKind::Hash) return false;
  const ObjectHash& members = made.hash();
  FieldReader reader(text);
  std::string_view fields[kAlbumKeyCount];
  const std::size_t albumFields = readAlbumFields(reader, fields);
  if (members.size() != albumFields + 1) return false;
  auto member = members.begin();
  for (const std::size_t field : kMemberOrder) {
    if (field == kTracks) {
      if (!member->first.sameAs(kTracksKey) || !tracksUnchanged(member->second, reader)) return false;
    } else if (field < albumFields) {
      if (!holdsField(*member, kAlbumHashKeys[field], fields[field])) return false;
    } else {
      continue;
    }
    ++member;
  }
  return true;
}

// Writes what fieldValue makes for `field` over a made album's value.
void refill(Object& value, std::string_view field) noexcept {
  if (field == " ") {
    value.emptyText();
  } else {
    value.borrowText(field);
  }
}

// Whether `track` has the members a made track has, in their order.
bool madeTrack(const ObjectRef& track) {
  if (!track || track->kind() != ObjectKind::Hash) return false;
  const ObjectHash& members = track->hash();
  if (members.size() != 2) return false;
  auto member = members.begin();
  if (!member->first.sameAs(kTitleKey) || !member->second) return false;
  ++member;
  return member->first.sameAs(kTrackPathKey) && member->second;
}

// Makes `made`, an album made from another record and given back unchanged,
// into what madeAlbum gives for `text`: the values are written over where
// they lie, tracks are added or dropped at the end. An album with another
// number of album fields is made anew (false), as is one whose members are
// not those of a made album; both are looked at before anything changes.
bool remadeAlbum(Object& made, std::string_view text) {
  if (made.kind() != ObjectKind::Hash) return false;
  ObjectHash& members = made.hash();
  FieldReader reader(text);
  std::string_view fields[kAlbumKeyCount];
  const std::size_t albumFields = readAlbumFields(reader, fields);
  if (members.size() != albumFields + 1) return false;
  ObjectArray* trackList = nullptr;
  auto member = members.begin();
  for (const std::size_t field : kMemberOrder) {
    if (field == kTracks) {
      if (!member->first.sameAs(kTracksKey) || !member->second ||
          member->second->kind() != ObjectKind::Array) {
        return false;
      }
      trackList = &member->second->array();
    } else if (field < albumFields) {
      if (!member->first.sameAs(kAlbumHashKeys[field]) || !member->second) return false;
    } else {
      continue;
    }
    ++member;
  }
  for (const ObjectRef& track : *trackList) {
    if (!madeTrack(track)) return false;
  }

  member = members.begin();
  for (const std::size_t field : kMemberOrder) {
    if (field == kTracks) {
      ++member;
    } else if (field < albumFields) {
      refill(*member->second, fields[field]);
      ++member;
    }
  }
  std::size_t count = 0;
  std::string_view title;
  std::string_view path;
  while (reader.next(title) && reader.next(path)) {
    if (count < trackList->size()) {
      ObjectHash& trackMembers = (*trackList)[count]->hash();
      auto trackMember = trackMembers.begin();
      refill(*trackMember->second, title);
      ++trackMember;
      refill(*trackMember->second, path);
    } else {
      trackList->push_back(trackValue(title, path, true));
    }
    ++count;
  }
  if (count < trackList->size())
    trackList->erase(trackList->begin() + static_cast<std::ptrdiff_t>(count), trackList->end());
  return true;
}

const DeferredSource kDeferredAlbum = {madeAlbum, albumUnchanged, remadeAlbum};

}  // namespace

bool textOutsideObject(const std::string& record) {
  const auto* object = reinterpret_cast<const char*>(&record);
  return record.data() < object || record.data() >= object + sizeof record;
}

Object albumFromRecord(const std::string& record) {
  // The record ends at its first zero byte, as the zero-terminated text the
  // host passes does.
  const std::string_view text(record.c_str());
  const bool borrow = textOutsideObject(record);
  return albumFromText(text, borrow);
}

Object deferredAlbumFromRecord(const std::string& record) {
  const std::string_view text(record.c_str());
  if (!textOutsideObject(record)) return albumFromText(text, false);
  if (!DeferredHash::holds(text)) return albumFromText(text, true);
  return Object(DeferredHash(kDeferredAlbum, text));
}

}  // namespace KIV
