#include "host/album_records.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace KIV {

namespace {

// Cuts `record` into its non-empty fields the way strtok does: leading
// separators are skipped, a run of separators counts as one and a trailing
// separator yields nothing. The record ends at its first zero byte, as the
// zero-terminated text the host passes does. Written out here because strtok
// keeps hidden state between calls.
std::vector<std::string_view> splitFields(const std::string& record) {
  const std::string_view text(record.c_str());
  std::vector<std::string_view> fields;
  fields.reserve(32);  // six album fields and a dozen tracks
  std::size_t start = 0;
  while (start < text.size()) {
    if (text[start] == kFieldSeparator) {
      ++start;
      continue;
    }
    std::size_t end = text.find(kFieldSeparator, start);
    if (end == std::string_view::npos) end = text.size();
    fields.push_back(text.substr(start, end - start));
    start = end;
  }
  return fields;
}

// Whether the characters of `record` lie outside the string object, where a
// move of the string leaves them (short texts live inside the object).
bool textOutsideObject(const std::string& record) {
  const auto* object = reinterpret_cast<const char*>(&record);
  return record.data() < object || record.data() >= object + sizeof record;
}

// The host writes an intended empty field as exactly one space.
ObjectRef fieldValue(std::string_view field, bool borrow) {
  if (field == " ") return ObjectRef::make(Object(ObjectKind::Scalar));
  if (borrow) return ObjectRef::make(Object(BorrowedText{field.data(), field.size()}));
  Object value(ObjectKind::Scalar);
  value.scalar().assign(field.data(), field.size());
  return ObjectRef::make(std::move(value));
}

}  // namespace

Object albumFromRecord(const std::string& record) {
  static const char* const kAlbumKeys[] = {"artist", "album", "genre", "year", "playlistpath", "coverpath"};
  constexpr std::size_t kAlbumKeyCount = sizeof kAlbumKeys / sizeof kAlbumKeys[0];

  const std::vector<std::string_view> fields = splitFields(record);
  const bool borrow = textOutsideObject(record);
  Object album(ObjectKind::Hash);
  ObjectHash& members = album.hash();
  members.reserve(std::min(fields.size(), kAlbumKeyCount) + 1);  // the fields and "tracks"
  std::size_t next = 0;
  for (; next < fields.size() && next < kAlbumKeyCount; ++next) {
    members.emplace(kAlbumKeys[next], fieldValue(fields[next], borrow));
  }

  // Values are made where they will stay, and filled there.
  ObjectRef tracks = ObjectRef::make(Object(ObjectKind::Array));
  ObjectArray& trackList = tracks->array();
  if (fields.size() > next) trackList.reserve((fields.size() - next) / 2);
  // A title without its path (the last field left over) is dropped.
  for (; next + 1 < fields.size(); next += 2) {
    ObjectRef track = ObjectRef::make(Object(ObjectKind::Hash));
    ObjectHash& trackMembers = track->hash();
    trackMembers.reserve(2);
    trackMembers.emplace("title", fieldValue(fields[next], borrow));
    trackMembers.emplace("trackpath", fieldValue(fields[next + 1], borrow));
    trackList.push_back(std::move(track));
  }
  members.emplace("tracks", std::move(tracks));
  return album;
}

}  // namespace KIV
