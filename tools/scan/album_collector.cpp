#include "album_collector.h"

#include <algorithm>
#include <climits>
#include <numeric>

namespace dorvil_cli {

namespace {

std::string mostCommon(const std::map<std::string, unsigned>& tally) {
  const std::pair<const std::string, unsigned>* best = nullptr;
  for (const auto& entry : tally) {
    if (!best || entry.second > best->second) best = &entry;
  }
  return best ? best->first : std::string();
}

void count(std::map<std::string, unsigned>& tally, const std::string& value) {
  if (!value.empty()) ++tally[value];
}

// -1, 0 or 1: ASCII letters compared without case, then the bytes.
int compareNames(const std::string& a, const std::string& b) {
  const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  const std::size_t length = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < length; ++i) {
    const int x = lower(static_cast<unsigned char>(a[i])), y = lower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

}  // namespace

std::uint32_t AlbumCollector::addFolder(AlbumFolder folder) {
  folders_.push_back(std::move(folder));
  return static_cast<std::uint32_t>(folders_.size() - 1);
}

void AlbumCollector::addTrack(ScannedTrack track) {
  const bool byFolder = track.album.empty();
  // Folder albums and tagged albums never share a key.
  const std::string key = byFolder ? std::string(1, '\1') + std::to_string(track.folder)
                                   : std::string(1, '\2') + track.artist + '\0' + track.album;
  const auto found = albumByKey_.emplace(key, albums_.size());
  if (found.second) {
    Album album;
    album.byFolder = byFolder;
    album.artist = track.artist;
    album.title = byFolder ? folders_[track.folder].name : track.album;
    albums_.push_back(std::move(album));
  }
  Album& album = albums_[found.first->second];
  if (byFolder) count(album.artists, track.artist);
  count(album.genres, track.genre);
  if (track.year != 0) count(album.years, std::to_string(track.year));
  album.tracks.push_back(Track{std::move(track.title), std::move(track.fileName),
                               track.disc == 0 ? 1 : track.disc, track.track == 0 ? UINT_MAX : track.track,
                               track.folder});
  ++tracks_;
}

std::string AlbumCollector::pathOf(std::uint32_t folder, const std::string& fileName) const {
  const std::string& path = folders_[folder].path;
  // The root ("/", or "\\" once styled) ends in its separator already.
  return !path.empty() && path.back() == separator_ ? path + fileName : path + separator_ + fileName;
}

void AlbumCollector::takeAlbums(const AlbumSink& sink) {
  struct Heading {
    std::string artist, year;
  };
  std::vector<Heading> headings(albums_.size());
  for (std::size_t i = 0; i < albums_.size(); ++i) {
    Album& album = albums_[i];
    headings[i].artist = album.byFolder ? mostCommon(album.artists) : album.artist;
    headings[i].year = mostCommon(album.years);
    std::sort(album.tracks.begin(), album.tracks.end(), [](const Track& a, const Track& b) {
      if (a.disc != b.disc) return a.disc < b.disc;
      if (a.track != b.track) return a.track < b.track;
      if (a.fileName != b.fileName) return a.fileName < b.fileName;
      return a.folder < b.folder;
    });
  }
  std::vector<std::size_t> order(albums_.size());
  std::iota(order.begin(), order.end(), 0);
  // Albums that tie on all three (two folders of the same name) keep the
  // order in which the walk met them.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (const int c = compareNames(headings[a].artist, headings[b].artist)) return c < 0;
    if (headings[a].year != headings[b].year) return headings[a].year < headings[b].year;
    return compareNames(albums_[a].title, albums_[b].title) < 0;
  });

  std::vector<std::string> fields;
  for (const std::size_t index : order) {
    Album& album = albums_[index];
    fields.assign({headings[index].artist, album.title, mostCommon(album.genres), headings[index].year,
                   std::string(), std::string()});
    for (const Track& track : album.tracks) {
      const AlbumFolder& folder = folders_[track.folder];
      if (fields[4].empty() && !folder.playlist.empty()) fields[4] = pathOf(track.folder, folder.playlist);
      if (fields[5].empty() && !folder.cover.empty()) fields[5] = pathOf(track.folder, folder.cover);
    }
    for (Track& track : album.tracks) {
      fields.push_back(std::move(track.title));
      fields.push_back(pathOf(track.folder, track.fileName));
    }
    sink(fields);
    album = Album();
  }
  albums_.clear();
  albumByKey_.clear();
  folders_.clear();
  tracks_ = 0;
}

}  // namespace dorvil_cli
