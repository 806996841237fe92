// The parts of `dorvil --scan` that need no tag library: tag text turned
// into the page's code page and composed, tracks gathered into ordered
// albums, and the JSON albums file.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "albums_json.h"
#include "scan/album_collector.h"
#include "scan/code_page.h"
#include "scan/cue_sheet.h"
#include "scan/unicode_text.h"

using dorvil_cli::AlbumCollector;
using dorvil_cli::AlbumEntry;
using dorvil_cli::AlbumFolder;
using dorvil_cli::CodePage;
using dorvil_cli::ScannedTrack;
using dorvil_cli::SortOptions;
using dorvil_cli::TrackEntry;

namespace {

TEST(CodePage, Utf8ToEitherCodePage) {
  struct Case {
    const char* utf8;
    const char* windows1252;
    unsigned replaced1252;
    const char* utf8Out;
    unsigned replacedUtf8;
  };
  const Case cases[] = {
      {"plain ASCII", "plain ASCII", 0, "plain ASCII", 0},
      {"Caf\xC3\xA9 \xC2\xA7", "Caf\xE9 \xA7", 0, "Caf\xC3\xA9 \xC2\xA7", 0},
      // The characters Windows-1252 keeps at 0x80..0x9F.
      {"\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D \xC5\x93", "\x80 \x93q\x94 \x9C", 0,
       "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D \xC5\x93", 0},
      // Greek and a character beyond the first plane: one "?" each.
      {"\xCE\xA8 \xF0\x9F\x8E\xB5", "? ?", 2, "\xCE\xA8 \xF0\x9F\x8E\xB5", 0},
      // Bytes that are not UTF-8: a lone continuation byte, an overlong
      // form, a cut sequence at the end, a surrogate.
      {"a\xA7"
       "b\xC0\xAF"
       "c\xED\xA0\x80"
       "d\xE2\x82",
       "a?b??c???d??", 8, "a?b??c???d??", 8},
      // Control characters (TAB, line ends, C1) become a space.
      {"a\tb\r\nc\xC2\x85"
       "d",
       "a b  c d", 0, "a b  c d", 0},
  };
  for (const Case& c : cases) {
    const dorvil_cli::ConvertedText w = dorvil_cli::fromUtf8(c.utf8, CodePage::Windows1252);
    EXPECT_EQ(w.text, c.windows1252) << c.utf8;
    EXPECT_EQ(w.replaced, c.replaced1252) << c.utf8;
    const dorvil_cli::ConvertedText u = dorvil_cli::fromUtf8(c.utf8, CodePage::Utf8);
    EXPECT_EQ(u.text, c.utf8Out) << c.utf8;
    EXPECT_EQ(u.replaced, c.replacedUtf8) << c.utf8;
  }
}

// An album in one line: "artist|album|year|genre|folder|playlist|cover:"
// then each track as "title=path(artist/number/disc)".
std::string summary(const AlbumEntry& album) {
  std::string text = album.artist + "|" + album.album + "|" + album.year + "|" + album.genre + "|" +
                     album.folder + "|" + album.playlist + "|" + album.cover + ":";
  for (const TrackEntry& t : album.tracks)
    text += " " + t.title + "=" + t.path + "(" + t.artist + "/" + t.number + "/" + t.disc + ")";
  return text;
}

std::vector<std::string> takeAll(AlbumCollector& collector, const SortOptions& options = SortOptions()) {
  std::vector<std::string> albums;
  collector.takeAlbums(options, [&albums](const AlbumEntry& album) { albums.push_back(summary(album)); });
  return albums;
}

// A track as the tags give it; `folder` is the collector's index.
struct Tags {
  const char* title;
  const char* artist;
  const char* album;
  unsigned track = 0, disc = 0, year = 0;
  const char* albumArtist = "";
  bool compilation = false;
  const char* releaseId = "";
  const char* genre = "";
};

void add(AlbumCollector& collector, std::uint32_t folder, const Tags& tags) {
  ScannedTrack t;
  t.title = tags.title;
  t.fileName = std::string(tags.title) + ".mp3";
  t.artist = tags.artist;
  t.albumArtist = tags.albumArtist;
  t.album = tags.album;
  t.track = tags.track;
  t.disc = tags.disc;
  t.year = tags.year;
  t.compilation = tags.compilation;
  t.releaseId = tags.releaseId;
  t.genre = tags.genre;
  t.folder = folder;
  collector.addTrack(std::move(t));
}

std::uint32_t folder(AlbumCollector& collector, const std::string& path, const char* playlist = "",
                     const char* cover = "") {
  AlbumFolder f = dorvil_cli::albumFolderAt(path, '/');
  f.playlist = playlist;
  if (*cover) f.cover = path + "/" + cover;
  return collector.addFolder(std::move(f));
}

// Track order (a missing disc is disc 1, a missing number comes last), disc
// numbers from disc folders, the most common genre and year with ties to the
// first in byte order, playlist and cover from the first folder in track
// order that has one, the album's folder, and a folder album named after its
// folder (a disc folder's parent) and credited to most of its tracks.
TEST(AlbumCollector, GroupsAndOrdersTracks) {
  AlbumCollector collector('/');
  const auto cd1 = folder(collector, "m/A/CD1", "", "front.png");
  const auto cd2 = folder(collector, "m/A/CD 2", "b.m3u", "folder.jpg");
  const auto loose = folder(collector, "m/Loose");
  const auto looseDisc = folder(collector, "m/Loose/Disc 2");
  add(collector, cd2, {"d2t1", "Ann", "Two Sides", 1, 0, 2001, "", false, "", "Pop"});
  add(collector, cd1, {"none", "Ann", "Two Sides", 0, 0, 2001, "", false, "", "Rock"});
  add(collector, cd1, {"d1t2", "Ann", "Two Sides", 2, 1, 2000, "", false, "", "Pop"});
  add(collector, cd1, {"d1t1", "Ann", "Two Sides", 1, 0, 2000, "", false, "", "Rock"});
  add(collector, looseDisc, {"c", "Bob", ""});
  add(collector, loose, {"b", "Bob", ""});
  add(collector, loose, {"a", "Cy", ""});
  EXPECT_EQ(collector.albumCount(), 2u);
  EXPECT_EQ(collector.trackCount(), 7u);
  const std::vector<std::string> expected = {
      "Ann|Two Sides|2000|Pop|m/A|m/A/CD 2/b.m3u|m/A/CD1/front.png: d1t1=m/A/CD1/d1t1.mp3(Ann/1/1) "
      "d1t2=m/A/CD1/d1t2.mp3(Ann/2/1) none=m/A/CD1/none.mp3(Ann//1) d2t1=m/A/CD 2/d2t1.mp3(Ann/1/2)",
      "Bob|Loose|||m/Loose||: a=m/Loose/a.mp3(Cy//) b=m/Loose/b.mp3(Bob//) c=m/Loose/Disc 2/c.mp3(Bob//2)",
  };
  EXPECT_EQ(takeAll(collector), expected);
  EXPECT_EQ(collector.albumCount(), 0u);
}

// Albums as people file them: what becomes one album and what stays apart,
// and who the album is credited to.
TEST(AlbumCollector, GroupsAlbumsAsPeopleFileThem) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, Tags>> tracks;  // folder, tags
    std::vector<std::string> albums;                   // "artist|album|year (track count)"
  };
  const Case cases[] = {
      {"a compilation without album artist is one album of Various Artists",
       {{"m/Hits", {"1", "Ann", "Hits", 1, 0, 0, "", true}},
        {"m/Hits", {"2", "Bob", "Hits", 2, 0, 0, "", true}},
        {"m/Hits", {"3", "Cy", "Hits", 3, 0, 0, "", true}}},
       {"Various Artists|Hits| (3)"}},
      {"a compilation with an album artist is credited to it",
       {{"m/Mix", {"1", "Ann", "Mix", 1, 0, 0, "DJ Dee", true}},
        {"m/Mix", {"2", "Bob", "Mix", 2, 0, 0, "DJ Dee", true}}},
       {"DJ Dee|Mix| (2)"}},
      {"a guest on one track does not split the album",
       {{"m/Sea", {"1", "Mira Holt", "Sea", 1}},
        {"m/Sea", {"2", "Mira Holt feat. Dax Rell", "Sea", 2}},
        {"m/Sea", {"3", "Mira Holt", "Sea", 3}}},
       {"Mira Holt|Sea| (3)"}},
      {"two editions in two folders stay apart, in order of year",
       {{"m/Sea (2019)", {"1", "Mira Holt", "Sea", 1, 0, 2019}},
        {"m/Sea", {"1", "Mira Holt", "Sea", 1, 0, 1999}},
        {"m/Sea", {"2", "Mira Holt", "Sea", 2, 0, 1999}}},
       {"Mira Holt|Sea|1999 (2)", "Mira Holt|Sea|2019 (1)"}},
      {"copies in FLAC and MP3 folders stay apart",
       {{"m/flac/Sea", {"1", "Mira Holt", "Sea", 1}}, {"m/mp3/Sea", {"1", "Mira Holt", "Sea", 1}}},
       {"Mira Holt|Sea| (1)", "Mira Holt|Sea| (1)"}},
      {"one release identifier joins folders; two in one folder stay apart",
       {{"m/x/Sea", {"1", "Mira Holt", "Sea", 1, 1, 0, "", false, "r1"}},
        {"m/y/Sea", {"2", "Mira Holt", "Sea", 1, 2, 0, "", false, "r1"}},
        {"m/z", {"3", "Mira Holt", "Sea", 1, 0, 0, "", false, "r2"}},
        {"m/z", {"4", "Mira Holt", "Sea", 1, 0, 0, "", false, "r3"}}},
       {"Mira Holt|Sea| (2)", "Mira Holt|Sea| (1)", "Mira Holt|Sea| (1)"}},
      {"the same title by two album artists is two albums",
       {{"m/all", {"1", "Ann", "Best", 1, 0, 0, "Ann"}}, {"m/all", {"2", "Bob", "Best", 1, 0, 0, "Bob"}}},
       {"Ann|Best| (1)", "Bob|Best| (1)"}},
      {"disc folders of one album meet in their parent",
       {{"m/Set/CD2", {"b", "Zed", "Set", 1}}, {"m/Set/CD1", {"a", "Zed", "Set", 1}}},
       {"Zed|Set| (2)"}},
  };
  for (const Case& c : cases) {
    AlbumCollector collector('/');
    std::map<std::string, std::uint32_t> folders;
    for (const auto& entry : c.tracks) {
      if (!folders.count(entry.first)) folders[entry.first] = folder(collector, entry.first);
      add(collector, folders[entry.first], entry.second);
    }
    std::vector<std::string> albums;
    collector.takeAlbums(SortOptions(), [&albums](const AlbumEntry& album) {
      albums.push_back(album.artist + "|" + album.album + "|" + album.year + " (" +
                       std::to_string(album.tracks.size()) + ")");
    });
    EXPECT_EQ(albums, c.albums) << c.name;
  }
}

// The orders of --sort, names read as people read them: accents and case do
// not count, initials such as Ø and Ü sort with O and U, numbers by value,
// "The " passed over when asked; albums without an artist or a year come
// after the others.
TEST(AlbumCollector, OrdersAlbums) {
  if (!dorvil_cli::unicodeTextComplete()) {
    GTEST_SKIP()
        << "built without ICU (as the Windows builds are): names are neither composed nor sorted by letter";
  }
  struct Case {
    dorvil_cli::AlbumOrder order;
    bool ignoreThe;
    std::vector<std::string> expected;  // "artist/year/album"
  };
  const Case cases[] = {
      {dorvil_cli::AlbumOrder::Artist,
       false,
       {"\u00C9mile/1990/b", "Ny/2001/x", "\u00D8ster/2000/Vol. 2", "\u00D8ster/2000/Vol. 10",
        "\u00D8ster//a", "The Band/1980/z", "\u00DCber/1970/y", "zed/1960/c", "/2005/folder"}},
      {dorvil_cli::AlbumOrder::Artist,
       true,
       {"The Band/1980/z", "\u00C9mile/1990/b", "Ny/2001/x", "\u00D8ster/2000/Vol. 2",
        "\u00D8ster/2000/Vol. 10", "\u00D8ster//a", "\u00DCber/1970/y", "zed/1960/c", "/2005/folder"}},
      {dorvil_cli::AlbumOrder::Year,
       false,
       {"zed/1960/c", "\u00DCber/1970/y", "The Band/1980/z", "\u00C9mile/1990/b", "\u00D8ster/2000/Vol. 2",
        "\u00D8ster/2000/Vol. 10", "Ny/2001/x", "/2005/folder", "\u00D8ster//a"}},
      {dorvil_cli::AlbumOrder::Album,
       false,
       {"\u00D8ster//a", "\u00C9mile/1990/b", "zed/1960/c", "/2005/folder", "\u00D8ster/2000/Vol. 2",
        "\u00D8ster/2000/Vol. 10", "Ny/2001/x", "\u00DCber/1970/y", "The Band/1980/z"}},
  };
  for (const Case& c : cases) {
    AlbumCollector collector('/');
    const auto f = folder(collector, "m/f");
    const auto g = folder(collector, "m/folder");
    add(collector, f, {"1", "\u00D8ster", "Vol. 10", 0, 0, 2000});
    add(collector, f, {"2", "\u00DCber", "y", 0, 0, 1970});
    add(collector, f, {"3", "Ny", "x", 0, 0, 2001});
    add(collector, f, {"4", "\u00D8ster", "a"});
    add(collector, f, {"5", "zed", "c", 0, 0, 1960});
    add(collector, f, {"6", "The Band", "z", 0, 0, 1980});
    add(collector, f, {"7", "\u00C9mile", "b", 0, 0, 1990});
    add(collector, f, {"8", "\u00D8ster", "Vol. 2", 0, 0, 2000});
    add(collector, g, {"9", "", "", 0, 0, 2005});
    SortOptions options;
    options.order = c.order;
    options.ignoreThe = c.ignoreThe;
    std::vector<std::string> order;
    collector.takeAlbums(options, [&order](const AlbumEntry& album) {
      order.push_back(album.artist + "/" + album.year + "/" + album.album);
    });
    EXPECT_EQ(order, c.expected) << static_cast<int>(c.order) << " " << c.ignoreThe;
  }
}

TEST(AlbumCollector, DiscFromFolderName) {
  const std::pair<const char*, unsigned> cases[] = {
      {"CD1", 1}, {"cd 2", 2},        {"Disc 3", 3}, {"disk_4", 4},    {"Disc 2 - Live", 2}, {"CD-12", 12},
      {"CDs", 0}, {"Discography", 0}, {"CD", 0},     {"Album CD1", 0}, {"cd1234", 0}};
  for (const auto& c : cases) EXPECT_EQ(dorvil_cli::discFromFolderName(c.first), c.second) << c.first;
}

// The JSON albums file gives back every field whole (the byte 0xA7, a TAB,
// quotes, fields the TAB form has no place for); what it cannot take is
// refused with its place.
TEST(AlbumsJson, RoundTripAndRefusals) {
  AlbumEntry album;
  album.artist = "Fran\xC3\xA7ois \xC2\xA7";
  album.album = "a\tb \"q\" \\";
  album.year = "1999";
  album.folder = "m/F";
  album.tracks.push_back(TrackEntry{"One", "m/F/1.mp3", "Guest", "1", "2", "215"});
  album.tracks.push_back(TrackEntry{"", "m/F/2.mp3", "", "", "", ""});
  AlbumEntry empty;
  const std::string text = dorvil_cli::jsonAlbumsHead() + dorvil_cli::jsonAlbum(album, true) +
                           dorvil_cli::jsonAlbum(empty, false) + dorvil_cli::jsonAlbumsTail();
  const dorvil_cli::JsonAlbums read = dorvil_cli::albumsFromJson(text, CodePage::Utf8);
  ASSERT_EQ(read.error, "");
  ASSERT_EQ(read.albums.size(), 2u);
  EXPECT_EQ(summary(read.albums[0]), summary(album));
  EXPECT_EQ(read.albums[0].tracks[0].duration, "215");
  EXPECT_EQ(summary(read.albums[1]), summary(empty));

  const dorvil_cli::JsonAlbums windows = dorvil_cli::albumsFromJson(text, CodePage::Windows1252);
  ASSERT_EQ(windows.error, "");
  EXPECT_EQ(windows.albums[0].artist, "Fran\xE7ois \xA7");
  EXPECT_EQ(windows.albums[0].album, "a b \"q\" \\");  // a TAB is a control character

  const std::pair<const char*, const char*> refusals[] = {
      {"[]", "expected an object with an array \"albums\""},
      {"{\"albums\": [{\"artist\": 3, \"tracks\": [{\"title\": \"a\", \"path\": \"p\"}]}]}",
       "album 1, track 1 has an unknown key \"path\""},
      {"{\"albums\": [{\"artist\": [\"x\"]}]}", "album 1, \"artist\": not a text or a number"},
      {"{\"albums\": [{}, {\"album\": \"a\\u0000b\"}]}",
       "album 2, \"album\": a zero byte cannot be passed to the library"},
      {"{\"albums\": [{\"tracks\": {}}]}", "album 1, \"tracks\": not an array"},
      {"{\"albums\": [7]}", "album 1 is not an object"},
  };
  for (const auto& refusal : refusals)
    EXPECT_EQ(dorvil_cli::albumsFromJson(refusal.first, CodePage::Utf8).error, refusal.second)
        << refusal.first;
  EXPECT_NE(dorvil_cli::albumsFromJson("{\"albums\": [", CodePage::Utf8).error.find("parse error"),
            std::string::npos);
}

// An album is written byte for byte as the JSON library writes it, whatever
// its texts hold: escapes, control characters, letters beyond ASCII, and
// bytes that are not UTF-8 (written as U+FFFD).
TEST(AlbumsJson, WrittenAsTheJsonLibraryWritesIt) {
  const char* const texts[] = {"",
                               "plain",
                               "q\"uote\\ back/slash",
                               "\b\t\n\f\r\x01\x1F\x7F",
                               "\xC3\xA9t\xC3\xA9 \xCE\xA8 \xE2\x82\xAC \xF0\x9F\x8E\xB5 \xC2\xA7",
                               "Ol\xE9",
                               "cut \xE2\x82"};
  for (const char* text : texts) {
    AlbumEntry album;
    album.artist = text;
    album.folder = text;
    album.tracks.push_back(TrackEntry{text, "p", text, "", "2", text});
    album.tracks.push_back(TrackEntry{"t", "p", "", "", "", ""});
    nlohmann::ordered_json object = {{"artist", text}, {"album", ""},        {"genre", ""},
                                     {"year", ""},     {"playlistpath", ""}, {"coverpath", ""}};
    if (*text) object["folder"] = text;
    nlohmann::ordered_json first = {{"title", text}, {"trackpath", "p"}};
    if (*text) first["artist"] = text;
    first["discnumber"] = "2";
    if (*text) first["duration"] = text;
    object["tracks"] = {first, {{"title", "t"}, {"trackpath", "p"}}};
    EXPECT_EQ(dorvil_cli::jsonAlbum(album, false),
              ",\n" + object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
        << text;
  }
}

// Cue sheets as rippers write them: a byte order mark, commands in any case,
// titles with and without quotes, an INDEX 00 before the track's start, a
// track without INDEX 01, two files; a file found by its name, or by its
// name without the extension it was ripped to.
TEST(CueSheet, ReadsTracksAndTheirLengths) {
  const dorvil_cli::CueSheet sheet = dorvil_cli::parseCueSheet(
      "\xEF\xBB\xBFREM GENRE \"Jazz Rock\"\r\nREM DATE 1999\r\nperformer \"The Band\"\r\nTITLE Live Set\r\n"
      "FILE \"side a.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
      "  TRACK 02 AUDIO\r\n    TITLE Two words\r\n    PERFORMER \"Guest\"\r\n    INDEX 00 01:00:00\r\n"
      "    INDEX 01 01:02:37\r\n  TRACK 03 AUDIO\r\n    TITLE \"Lost\"\r\n"
      "FILE \"side b.flac\" WAVE\n  TRACK 04 AUDIO\n    INDEX 01 00:00:00\n");
  EXPECT_EQ(sheet.title, "Live Set");
  EXPECT_EQ(sheet.performer, "The Band");
  EXPECT_EQ(sheet.genre, "Jazz Rock");
  EXPECT_EQ(sheet.year, 1999u);
  ASSERT_EQ(sheet.files.size(), 2u);
  const dorvil_cli::CueFile& sideA = sheet.files[0];
  ASSERT_EQ(sideA.tracks.size(), 3u);
  EXPECT_EQ(sideA.tracks[1].number, 2u);
  EXPECT_EQ(sideA.tracks[1].title, "Two words");
  EXPECT_EQ(sideA.tracks[1].performer, "Guest");
  EXPECT_EQ(sideA.tracks[1].start, (62 * 75 + 37));
  EXPECT_EQ(sideA.tracks[2].start, -1);
  EXPECT_EQ(dorvil_cli::cueTrackSeconds(sideA, 200), (std::vector<unsigned>{62, 0, 0}));
  EXPECT_EQ(dorvil_cli::cueFileFor(sheet, "SIDE A.flac"), &sheet.files[0]);
  EXPECT_EQ(dorvil_cli::cueFileFor(sheet, "side b.flac"), &sheet.files[1]);
  EXPECT_EQ(dorvil_cli::cueFileFor(sheet, "side c.flac"), nullptr);
  EXPECT_EQ(dorvil_cli::cueTrackSeconds(sheet.files[1], 90), (std::vector<unsigned>{90}));
}

// Composed form: the same name has the same bytes however it was written.
TEST(UnicodeText, ComposesDecomposedAccents) {
  if (!dorvil_cli::unicodeTextComplete()) {
    GTEST_SKIP()
        << "built without ICU (as the Windows builds are): names are neither composed nor sorted by letter";
  }
  EXPECT_EQ(dorvil_cli::composedUtf8("Beyonce\xCC\x81"), "Beyonc\xC3\xA9");
  EXPECT_EQ(dorvil_cli::composedUtf8("plain"), "plain");
  EXPECT_EQ(dorvil_cli::composedUtf8("not \xE9 UTF-8"), "not \xE9 UTF-8");
}

}  // namespace
