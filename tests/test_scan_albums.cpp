// The parts of `dorvil --scan` that need no tag library: tag text turned
// into the page's code page, and tracks gathered into ordered albums.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/album_collector.h"
#include "scan/code_page.h"

using dorvil_cli::AlbumCollector;
using dorvil_cli::AlbumFolder;
using dorvil_cli::CodePage;
using dorvil_cli::ScannedTrack;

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

using Albums = std::vector<std::vector<std::string>>;

Albums takeAll(AlbumCollector& collector) {
  Albums albums;
  collector.takeAlbums([&albums](const std::vector<std::string>& fields) { albums.push_back(fields); });
  return albums;
}

ScannedTrack track(const char* title, const char* file, const char* artist, const char* album,
                   std::uint32_t folder, unsigned disc = 0, unsigned number = 0, const char* genre = "",
                   unsigned year = 0) {
  ScannedTrack t;
  t.title = title;
  t.fileName = file;
  t.artist = artist;
  t.album = album;
  t.folder = folder;
  t.disc = disc;
  t.track = number;
  t.genre = genre;
  t.year = year;
  return t;
}

// Grouping across folders, track order (a missing disc is disc 1, a missing
// number comes last), the most common genre and year with ties to the first
// in byte order, playlist and cover from the first folder in track order that
// has one, and a folder album named and credited after its folder.
TEST(AlbumCollector, GroupsAndOrdersTracks) {
  AlbumCollector collector('\\');
  const auto cd1 = collector.addFolder(AlbumFolder{"m\\A\\CD1", "CD1", "", "front.png"});
  const auto cd2 = collector.addFolder(AlbumFolder{"m\\A\\CD2", "CD2", "b.m3u", "folder.jpg"});
  const auto loose = collector.addFolder(AlbumFolder{"m\\Loose", "Loose", "", ""});
  collector.addTrack(track("d2t1", "x.mp3", "Ann", "Two Sides", cd2, 2, 1, "Pop", 2001));
  collector.addTrack(track("none", "a.mp3", "Ann", "Two Sides", cd1, 0, 0, "Rock", 2001));
  collector.addTrack(track("d1t2", "z.mp3", "Ann", "Two Sides", cd1, 1, 2, "Pop", 2000));
  collector.addTrack(track("d1t1", "y.mp3", "Ann", "Two Sides", cd1, 0, 1, "Rock", 2000));
  collector.addTrack(track("b", "b.mp3", "Bob", "", loose));
  collector.addTrack(track("a", "a.mp3", "Cy", "", loose));
  collector.addTrack(track("c", "c.mp3", "Bob", "", loose));
  EXPECT_EQ(collector.albumCount(), 2u);
  EXPECT_EQ(collector.trackCount(), 7u);
  const Albums expected = {
      {"Ann", "Two Sides", "Pop", "2000", "m\\A\\CD2\\b.m3u", "m\\A\\CD1\\front.png", "d1t1",
       "m\\A\\CD1\\y.mp3", "d1t2", "m\\A\\CD1\\z.mp3", "none", "m\\A\\CD1\\a.mp3", "d2t1",
       "m\\A\\CD2\\x.mp3"},
      {"Bob", "Loose", "", "", "", "", "a", "m\\Loose\\a.mp3", "b", "m\\Loose\\b.mp3", "c",
       "m\\Loose\\c.mp3"},
  };
  EXPECT_EQ(takeAll(collector), expected);
  EXPECT_EQ(collector.albumCount(), 0u);
}

// Albums by artist (letters without regard to case first), then year, then
// title; the same title by two artists is two albums, and a folder album
// never joins a tagged one.
TEST(AlbumCollector, OrdersAlbums) {
  AlbumCollector collector('/');
  const auto f = collector.addFolder(AlbumFolder{"m/f", "f", "", ""});
  collector.addTrack(track("1", "1.mp3", "beta", "Later", f, 0, 0, "", 2010));
  collector.addTrack(track("2", "2.mp3", "Beta", "Same", f, 0, 0, "", 1990));
  collector.addTrack(track("3", "3.mp3", "alpha", "Same", f));
  collector.addTrack(track("4", "4.mp3", "beta", "Earlier", f, 0, 0, "", 2010));
  collector.addTrack(track("5", "5.mp3", "alpha", "", f));
  std::vector<std::string> order;
  for (const auto& album : takeAll(collector)) order.push_back(album[0] + "/" + album[3] + "/" + album[1]);
  EXPECT_EQ(order, (std::vector<std::string>{"alpha//f", "alpha//Same", "Beta/1990/Same", "beta/2010/Earlier",
                                             "beta/2010/Later"}));
}

}  // namespace
