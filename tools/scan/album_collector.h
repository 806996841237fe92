// Tracks gathered into albums the way people file them, and the albums put in
// order, as the scanner hands them to the library or writes them to an
// albums file.
//
// An album is the tracks that share an album title and a folder (a disc
// folder such as "CD1" or "Disc 2" counts as its parent, and gives its tracks
// their disc number when their tags have none), and the album artist when
// the tracks name one. Tracks that carry a release identifier are grouped by
// it instead of by folder, so the discs of one release meet wherever they
// lie, and two editions of one title never merge. The album's artist is its
// album artist; else "Various Artists" for a compilation; else the artist
// most of its tracks share, so that one track with a guest does not split
// the album. A track without an album title belongs to its folder's album,
// titled after the folder. Genre and year are the tracks' most common ones
// (the first in byte order on a tie). The playlist is the first found in the
// folders of its tracks, in track order. So is the cover, taken first from
// the album's folder (a disc folder's parent) by name, then from the tracks'
// own folders by name, then their largest picture, then a picture taken out
// of the tracks' tags.
//
// Tracks are ordered by disc (none counts as 1), track number (none comes
// last) and file name. Albums are ordered as people read names: accents and
// case do not count, numbers by value, a leading "The " optionally passed
// over, albums without an artist or a year after the others.
//
// Only what the albums need is kept: per track its texts, numbers and an
// index into the table of folders, so memory follows the size of the album
// list, not the number of files read.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../album_entry.h"
#include "code_page.h"

namespace dorvil_cli {

// Texts are in the page's code page already; paths in the style chosen.
struct AlbumFolder {
  std::string path;
  // `path`, or its parent for a disc folder: the first albumPathLength bytes
  // of it, kept as a length (a collection has as many folders as albums).
  std::uint32_t albumPathLength = 0;
  // The last part of the album path, a folder album's title, from here.
  std::uint32_t albumNameStart = 0;
  unsigned disc = 0;     // the number a disc folder's name gives; 0 for none
  std::string playlist;  // file names; empty when there is none
  // The candidates for the cover, as whole paths; empty when there is none.
  std::string cover;           // a picture of the folder named as covers are
  std::string parentCover;     // a disc folder's parent's cover by name
  std::string largestPicture;  // the folder's largest picture (or its parent's)
  std::string embeddedCover;   // a picture from the tags of its tracks
  std::int64_t modified = 0;   // when the folder last changed (seconds)
  std::string_view albumPath() const { return std::string_view(path).substr(0, albumPathLength); }
  std::string_view albumName() const { return albumPath().substr(albumNameStart); }
};

// Texts hold no zero byte (the library takes none).
struct ScannedTrack {
  std::string title;
  std::string fileName;
  std::string artist;       // the track's own artist
  std::string albumArtist;  // empty when the tags give none
  std::string album;        // empty: the track belongs to its folder's album
  std::string genre;
  std::string releaseId;  // a release identifier; empty when there is none
  bool compilation = false;
  unsigned year = 0, disc = 0, track = 0, seconds = 0;  // 0 when missing
  std::uint32_t folder = 0;
};

// How albums are put in order: by artist (then year and title), by year
// (then artist and title), by title (then artist and year), or newest
// folder first.
enum class AlbumOrder { Artist, Year, Album, Added };
// From a command-line name; false when it names none.
bool albumOrderFromName(const std::string& name, AlbumOrder& order);

struct SortOptions {
  AlbumOrder order = AlbumOrder::Artist;
  bool ignoreThe = false;  // "The Beatles" sorts as "Beatles"
  CodePage codePage = CodePage::Utf8;
};

// The number a disc folder's name gives ("CD1", "cd 2", "Disc 3", "Disk_4",
// "Disc 2 - Live"); 0 when the name is not a disc folder's.
unsigned discFromFolderName(const std::string& name);

// The folder at `path` (separated by `separator`) with its album folder,
// album name and disc worked out; playlist, cover and time left empty.
AlbumFolder albumFolderAt(const std::string& path, char separator);

class AlbumCollector {
 public:
  explicit AlbumCollector(char pathSeparator) : separator_(pathSeparator) {}

  std::uint32_t addFolder(AlbumFolder folder);
  // A picture found in the tags of a track of the folder, once it has none
  // of its own.
  void setEmbeddedCover(std::uint32_t folder, std::string path) {
    folders_[folder].embeddedCover = std::move(path);
  }
  void addTrack(ScannedTrack track);

  std::size_t albumCount() const { return albums_.size(); }
  std::size_t trackCount() const { return tracks_; }

  // Each album in order, one at a time; the collector is empty afterwards.
  using AlbumSink = std::function<void(const AlbumEntry& album)>;
  void takeAlbums(const SortOptions& options, const AlbumSink& sink);

 private:
  struct Track {
    // Where its title and its file name begin in its album's texts.
    std::uint32_t title, fileName;
    // The track's artist, as kept in its album's tally (whose keys stay
    // where they are): a pointer, not another copy of the name per track.
    const std::string* artist;
    // 0 for a disc not known (ordered as disc 1); UINT_MAX for a track
    // number not known (ordered last).
    unsigned disc, track, seconds;
    std::uint32_t folder;
    unsigned discInOrder() const { return disc == 0 ? 1 : disc; }
  };
  struct Album {
    bool byFolder;
    std::string title;
    std::string albumArtist;
    bool compilation = false;
    std::map<std::string, unsigned> artists, genres, years;
    // The titles and file names of its tracks, each ended by a zero byte
    // (no text holds one), in one string: a long list costs one allocation
    // per album for them, not two per track.
    std::string texts;
    std::vector<Track> tracks;
    std::string_view text(std::uint32_t at) const { return std::string_view(texts.c_str() + at); }
  };
  static std::string artistOf(const Album& album);
  std::string pathOf(std::uint32_t folder, std::string_view fileName) const;
  AlbumEntry entryOf(Album& album) const;

  char separator_;
  std::vector<AlbumFolder> folders_;
  std::vector<Album> albums_;
  std::unordered_map<std::string, std::size_t> albumByKey_;
  std::size_t tracks_ = 0;
};

}  // namespace dorvil_cli
