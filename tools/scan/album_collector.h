// Tracks gathered into albums, and the albums put in order, as the scanner
// hands them to the library or writes them to an albums file.
//
// Tracks are grouped by album artist (or the artist when there is none) and
// album title, across folders; a track without an album title belongs to
// its folder's album, titled after the folder. An album's genre and year are
// its tracks' most common ones (the first in byte order on a tie), and so is
// a folder album's artist. Its playlist and cover are the first found in the
// folders of its tracks, in track order. Tracks are ordered by disc (none
// counts as disc 1), then track number (tracks without one come last), then
// file name; albums by artist, year and title, letters compared without
// regard to case first.
//
// Only what the records need is kept: per track its title, its file name,
// its numbers and an index into the table of folders, so memory follows the
// size of the album list, not the number of files read.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace dorvil_cli {

// Texts are in the page's code page already; paths in the style chosen.
struct AlbumFolder {
  std::string path;
  std::string name;      // its last part: the title of a folder album
  std::string playlist;  // file names; empty when there is none
  std::string cover;
};

struct ScannedTrack {
  std::string title;
  std::string fileName;
  std::string artist;  // album artist, else artist
  std::string album;   // empty: the track belongs to its folder's album
  std::string genre;
  unsigned year = 0, disc = 0, track = 0;  // 0 when missing
  std::uint32_t folder = 0;
};

class AlbumCollector {
 public:
  explicit AlbumCollector(char pathSeparator) : separator_(pathSeparator) {}

  std::uint32_t addFolder(AlbumFolder folder);
  void addTrack(ScannedTrack track);

  std::size_t albumCount() const { return albums_.size(); }
  std::size_t trackCount() const { return tracks_; }

  // The fields of each album in order (artist, album, genre, year, playlist
  // path, cover path, then title and path of each track), one album at a
  // time; the collector is empty afterwards.
  using AlbumSink = std::function<void(const std::vector<std::string>& fields)>;
  void takeAlbums(const AlbumSink& sink);

 private:
  struct Track {
    std::string title, fileName;
    unsigned disc, track;
    std::uint32_t folder;
  };
  struct Album {
    bool byFolder;
    std::string artist, title;
    std::map<std::string, unsigned> artists, genres, years;
    std::vector<Track> tracks;
  };
  std::string pathOf(std::uint32_t folder, const std::string& fileName) const;

  char separator_;
  std::vector<AlbumFolder> folders_;
  std::vector<Album> albums_;
  std::unordered_map<std::string, std::size_t> albumByKey_;
  std::size_t tracks_ = 0;
};

}  // namespace dorvil_cli
