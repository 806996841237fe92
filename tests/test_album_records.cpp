// Album records: splitting at the 0xA7 separator and the album hash built
// from the fields.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/album_fields.h"
#include "host/album_records.h"

namespace {

using KIV::Object;
using KIV::ObjectKind;

// The album flattened for comparison: its scalar fields and its tracks.
struct Album {
  std::map<std::string, std::string> fields;
  std::vector<std::pair<std::string, std::string>> tracks;
  bool operator==(const Album& other) const { return fields == other.fields && tracks == other.tracks; }
};

std::ostream& operator<<(std::ostream& out, const Album& album) {
  for (const auto& field : album.fields) out << field.first << "=[" << field.second << "] ";
  for (const auto& track : album.tracks) out << "track[" << track.first << "|" << track.second << "] ";
  return out;
}

Album flatten(const Object& album) {
  Album result;
  EXPECT_EQ(album.kind(), ObjectKind::Hash);
  EXPECT_TRUE(album.hasKey("tracks"));
  for (const auto& entry : album.hash()) {
    if (entry.first == "tracks") {
      for (const KIV::ObjectRef& track : entry.second->array()) {
        EXPECT_EQ(track->hash().size(), 2u);
        result.tracks.emplace_back(track->hash().at("title")->scalar(),
                                   track->hash().at("trackpath")->scalar());
      }
    } else {
      result.fields[entry.first] = entry.second->scalar();
    }
  }
  return result;
}

// Writes records readably: every '|' becomes the separator byte.
std::string bars(std::string text) {
  for (char& c : text) {
    if (c == '|') c = KIV::kFieldSeparator;
  }
  return text;
}

// Fields joined with the separator byte.
std::string record(const std::vector<std::string>& fields) {
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) text += (i ? "\xA7" : "") + fields[i];
  return text;
}

const std::map<std::string, std::string> kSixFields = {
    {"artist", "Artist"},          {"album", "Album"},         {"genre", "Rock"}, {"year", "1999"},
    {"playlistpath", "C:\\p.m3u"}, {"coverpath", "C:\\c.jpg"},
};
const std::vector<std::string> kSixFieldTexts = {"Artist", "Album", "Rock", "1999", "C:\\p.m3u", "C:\\c.jpg"};

std::vector<std::string> withTracks(std::vector<std::string> extra) {
  std::vector<std::string> fields = kSixFieldTexts;
  fields.insert(fields.end(), extra.begin(), extra.end());
  return fields;
}

TEST(AlbumRecords, SplitsLikeStrtokWithTheSingleSpaceRule) {
  const struct {
    std::string text;
    Album expected;
  } cases[] = {
      {record(kSixFieldTexts), {kSixFields, {}}},
      {record(withTracks({"T1", "P1", "T2", "P2"})), {kSixFields, {{"T1", "P1"}, {"T2", "P2"}}}},
      {record(withTracks({"T1", "P1", "T2"})), {kSixFields, {{"T1", "P1"}}}},  // unpaired title dropped
      {record(withTracks({" ", " "})), {kSixFields, {{"", ""}}}},
      {bars("A||B"), {{{"artist", "A"}, {"album", "B"}}, {}}},  // the empty field vanishes
      {bars("A| |B"), {{{"artist", "A"}, {"album", ""}, {"genre", "B"}}, {}}},
      {bars("A|  |B"), {{{"artist", "A"}, {"album", "  "}, {"genre", "B"}}, {}}},  // two spaces stay
      {bars("||A|B||"), {{{"artist", "A"}, {"album", "B"}}, {}}},  // leading and trailing runs
      {bars("A|B|C"), {{{"artist", "A"}, {"album", "B"}, {"genre", "C"}}, {}}},
      {"", {{}, {}}},
      {bars("|||"), {{}, {}}},
      {" ", {{{"artist", ""}}, {}}},
      {bars(std::string("A|B\0|C", 6)), {{{"artist", "A"}, {"album", "B"}}, {}}},  // ends at a zero byte
      {bars("caf\xE9|\xE9t\xE9"), {{{"artist", "caf\xE9"}, {"album", "\xE9t\xE9"}}, {}}},  // other high bytes
  };
  int row = 0;
  for (const auto& c : cases) EXPECT_EQ(flatten(KIV::albumFromRecord(c.text)), c.expected) << "row " << row++;
}

TEST(AlbumRecords, LargeRecordsSplitInLinearTime) {
  // 200000 tracks, several megabytes: a quadratic split would take minutes.
  std::string text = record(kSixFieldTexts);
  const std::string pair = bars("|Title of a track|C:\\Music\\Some Album\\track.mp3");
  for (int i = 0; i < 200000; ++i) text += pair;
  const Object album = KIV::albumFromRecord(text);
  const KIV::ObjectArray& tracks = album.hash().at("tracks")->array();
  ASSERT_EQ(tracks.size(), 200000u);
  EXPECT_EQ(tracks.back()->hash().at("trackpath")->scalar(), "C:\\Music\\Some Album\\track.mp3");
}

}  // namespace

// A literal's bytes, zero bytes included.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// An album handed over field by field is kept as entries (a tag byte, the
// text, a zero byte) after a leading zero byte. Whatever those bytes are, the
// album has its six fields and a tracks array: empty entries, unknown tags,
// track fields before any track and a last entry without its zero byte are
// passed over or read as far as they go, and a field given again wins.
TEST(FieldsAlbums, AnyEntriesMakeAnAlbum) {
  const std::string six = bytes("\0\1Ann\0\2Sea\0\3\0\4\0\5\0\6\0");
  struct Case {
    std::string entries;
    Album expected;
  };
  const std::vector<Case> cases = {
      {six + bytes("\0\x0b\x09x\0\x08T\0\x09p\0\x0aWho\0\x0aWho else\0\x0d"
                   "12"),
       {{{"album", "Sea"},
         {"artist", "Ann"},
         {"coverpath", ""},
         {"genre", ""},
         {"playlistpath", ""},
         {"year", ""}},
        {{"T", "p"}}}},
      {std::string("\0\x20z\0\x07"
                   "F\0\x01"
                   "Bo",
                   10),
       {{{"album", ""},
         {"artist", "Bo"},
         {"coverpath", ""},
         {"folder", "F"},
         {"genre", ""},
         {"playlistpath", ""},
         {"year", ""}},
        {}}},
  };
  for (const Case& c : cases) {
    const Object album = KIV::albumFromFields(c.entries);
    Album flat;
    for (const auto& entry : album.hash()) {
      if (entry.first == "tracks") {
        for (const KIV::ObjectRef& track : entry.second->array())
          flat.tracks.emplace_back(track->hash().at("title")->scalar(),
                                   track->hash().at("trackpath")->scalar());
      } else {
        flat.fields[entry.first] = entry.second->scalar();
      }
    }
    EXPECT_EQ(flat, c.expected);
  }
  const Object album = KIV::albumFromFields(cases[0].entries);
  const KIV::ObjectHash& track = album.hash().at("tracks")->array().at(0)->hash();
  EXPECT_EQ(track.at("artist")->scalar(), "Who else");
  EXPECT_EQ(track.at("duration")->scalar(), "12");
}
