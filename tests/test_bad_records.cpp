// Album records a host may hand over that are empty, odd or very large: each
// becomes exactly the album its fields make, nothing faults, no byte of a
// field is lost or changed. Large lists are here for correctness; how fast
// they render is measured by the benchmarks (a render that never ends is
// caught by the test's time limit).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.h"

using dorvil_test::exportAlbums;
using dorvil_test::Exported;
using dorvil_test::record;

namespace {

// Every album as [number of tracks|artist|album|genre|year|playlist|cover]
// followed by its tracks and a slash; a missing field prints nothing.
const char kFieldsTemplate[] =
    "@foreach a (${albums}) {[@size(${a.tracks})|${a.artist}|${a.album}|${a.genre}|${a.year}|"
    "${a.playlistpath}|${a.coverpath}]@foreach t (${a.tracks}) {<${t.title}=${t.trackpath}>}/}";

// How many albums and tracks there are.
const char kCountTemplate[] =
    "@set(albumCount, 0)@set(trackCount, 0)"
    "@foreach a (${albums}) {@set(albumCount, ${albumCount} + 1)@set(trackCount, ${trackCount} + "
    "@size(${a.tracks}))}${albumCount} albums, ${trackCount} tracks";

}  // namespace

TEST(BadRecords, EmptyAndBlankRecords) {
  struct Row {
    std::string record;
    std::string rendered;
  };
  const std::vector<Row> rows = {
      {"", "[0||||||]/"},
      {"\xA7", "[0||||||]/"},
      {std::string(1000, '\xA7'), "[0||||||]/"},
      // Single spaces stand for empty fields; longer runs are kept.
      {" \xA7 \xA7  \xA7 \xA7 \xA7 \xA7 \xA7 ", "[1|||  |||]<=>/"},
      {"\xA7 \xA7\xA7 \xA7", "[0||||||]/"},
      {" ", "[0||||||]/"},
      {"   ", "[0|   |||||]/"},
      {"\xA7\xA7\xA7 A \xA7\xA7", "[0| A |||||]/"},
      // Six fields and an unpaired title, all spaces.
      {record({" ", " ", " ", " ", " ", " ", " "}), "[0||||||]/"},
  };
  std::vector<std::string> records;
  std::string expected;
  for (const Row& row : rows) {
    records.push_back(row.record);
    expected += row.rendered;
  }
  const Exported result = exportAlbums(kFieldsTemplate, records);
  EXPECT_EQ(result.output, expected);
  EXPECT_TRUE(result.messages.empty());
  EXPECT_EQ(result.progress.size(), rows.size());
}

// Field bytes reach the page unchanged, whatever they are: bytes from 0x80
// up, control characters, line ends, and text that looks like template
// syntax, which is never interpreted.
TEST(BadRecords, FieldBytesPassUnchanged) {
  std::string everyByte;
  for (int byte = 1; byte < 256; ++byte) {
    if (byte != 0xA7) everyByte += static_cast<char>(byte);
  }
  const std::vector<std::string> fields = {
      everyByte,
      "\x01\x02\x1B[0m\x7F",
      "line\r\nend\rcr\nlf",
      "${VERSION} @if (1) {x} @macro(m) {} \\n @# not a comment",
      "\xFF\xFE\x80\x81",
      "\t",
      "@include('/etc/passwd')",
      "\xE9t\xE9",
  };
  const Exported result = exportAlbums(kFieldsTemplate, {record(fields)});
  EXPECT_EQ(result.output, "[1|" + fields[0] + "|" + fields[1] + "|" + fields[2] + "|" + fields[3] + "|" +
                               fields[4] + "|" + fields[5] + "]<" + fields[6] + "=" + fields[7] + ">/");
  EXPECT_TRUE(result.messages.empty());

  // The record's text ends at its first zero byte, as the host's zero-
  // terminated string does.
  const Exported cut = exportAlbums(kFieldsTemplate, {std::string("A\xA7"
                                                                  "B\0C\xA7"
                                                                  "D",
                                                                  7)});
  EXPECT_EQ(cut.output, "[0|A|B||||]/");
}

TEST(BadRecords, OneHugeField) {
  std::string huge(8 << 20, 'x');
  for (std::size_t i = 0; i < huge.size(); i += 4099) huge[i] = static_cast<char>('a' + i % 26);
  const Exported result =
      exportAlbums("@foreach a (${albums}) {@length(${a.artist})|${a.artist}|${a.album}}", {huge + "\xA7"
                                                                                                   "B"});
  EXPECT_EQ(result.output, std::to_string(huge.size()) + "|" + huge + "|B");
  EXPECT_TRUE(result.messages.empty());
}

TEST(BadRecords, HundredThousandTracks) {
  const int kTracks = 100000;
  std::vector<std::string> fields = {"Artist", "Album", "Genre", "2000", "pl", "cover"};
  std::string expected;
  for (int i = 0; i < kTracks; ++i) {
    fields.push_back("Title " + std::to_string(i));
    fields.push_back("C:\\Music\\" + std::to_string(i) + ".mp3");
    expected += std::to_string(i) + ".mp3;";
  }
  const Exported result = exportAlbums(
      "@foreach a (${albums}) {@size(${a.tracks}) ${a.tracks[99999].title}\n"
      "@foreach t (${a.tracks}) {@filename(${t.trackpath});}}",
      {record(fields)});
  EXPECT_EQ(result.output, "100000 Title 99999\n" + expected);
  EXPECT_TRUE(result.messages.empty());
}

TEST(BadRecords, HundredThousandAlbums) {
  const int kAlbums = 100000;
  std::vector<std::string> records;
  std::string artists;
  for (int i = 0; i < kAlbums; ++i) {
    // Every third album has no tracks, every other one two of them.
    std::vector<std::string> fields = {"Artist " + std::to_string(i), "Album", "Genre", "1999", " ", " "};
    if (i % 3 != 0) fields.insert(fields.end(), {"T1", "P1"});
    if (i % 2 == 0) fields.insert(fields.end(), {"T2", "P2"});
    records.push_back(record(fields));
    artists += "Artist " + std::to_string(i) + ";";
  }
  int tracks = 0;
  for (int i = 0; i < kAlbums; ++i) tracks += (i % 3 != 0) + (i % 2 == 0);

  const Exported counted = exportAlbums(kCountTemplate, records);
  EXPECT_EQ(counted.output, "100000 albums, " + std::to_string(tracks) + " tracks");
  EXPECT_TRUE(counted.messages.empty());
  ASSERT_EQ(counted.progress.size(), static_cast<std::size_t>(kAlbums));
  EXPECT_EQ(counted.progress.front(), (std::array<int32_t, 3>{1, 0, kAlbums - 1}));
  EXPECT_EQ(counted.progress.back(), (std::array<int32_t, 3>{1, kAlbums - 1, kAlbums - 1}));

  const Exported listed = exportAlbums("@foreach a (${albums}) {${a.artist};}", records);
  EXPECT_EQ(listed.output, artists);
}

// Many megabytes of separators and blanks, with no field at all or a lone
// title left unpaired at the end.
TEST(BadRecords, HugeRecordsWithoutFields) {
  const std::string separators(4 << 20, '\xA7');
  std::string blanks;
  for (int i = 0; i < (1 << 20); ++i) blanks += " \xA7";
  const Exported result = exportAlbums(kFieldsTemplate, {separators, blanks, separators + "T" + separators});
  const std::string blankTracks = [] {
    std::string text;
    for (int i = 0; i < ((1 << 20) - 6) / 2; ++i) text += "<=>";
    return text;
  }();
  EXPECT_EQ(result.output,
            "[0||||||]/[" + std::to_string(((1 << 20) - 6) / 2) + "||||||]" + blankTracks + "/[0|T|||||]/");
  EXPECT_TRUE(result.messages.empty());
}
