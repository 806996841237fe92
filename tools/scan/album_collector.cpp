/*
 * Groups scanned tracks into albums while a scan runs, then hands the finished albums out in
 * sorted order. Folders come first: a track names its folder by the index that addFolder returned,
 * and its grouping key is built from its own tags and that folder's path. That key finds an
 * existing album or starts a new one, whose tallies and texts then grow with every track.
 * takeAlbums ends the gathering: it sorts the tracks inside each album, sorts the albums through
 * precomputed keys, and turns one album at a time into an entry for the sink.
 */
#include "album_collector.h"

#include <algorithm>
#include <climits>
#include <numeric>
#include <tuple>

#include "unicode_text.h"

namespace dorvil_cli {

namespace {

const char kVariousArtists[] = "Various Artists";

// The map runs in byte order and only a strictly higher count replaces the best, so with Pop and
// Rock at 2 each, Pop wins. An empty tally gives the empty text.
std::string mostCommon(const std::map<std::string, unsigned>& tally) {
  const std::pair<const std::string, unsigned>* best = nullptr;
  for (const auto& entry : tally) {
    if (!best || entry.second > best->second) best = &entry;
  }
  return best ? best->first : std::string();
}

// Counts the value; the tally's own copy of it, or null for the empty text.
const std::string* count(std::map<std::string, unsigned>& tally, const std::string& value) {
  if (value.empty()) return nullptr;
  // emplace leaves an existing count alone and starts a new one at 0, so the increment fits both
  // cases. Map nodes do not move on later inserts, which keeps the returned pointer good.
  const auto entry = tally.emplace(value, 0).first;
  ++entry->second;
  return &entry->first;
}

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the text is lowered, so the word must be given in lower case. No word end is required:
// "Discography" starts with "disc", and callers must check what follows.
bool startsWithWord(const std::string& text, const char* word) {
  std::size_t i = 0;
  for (; word[i]; ++i) {
    if (i >= text.size() || lowerAscii(text[i]) != word[i]) return false;
  }
  return true;
}

// Both marks for an unknown number become empty text: 0 for disc and length, UINT_MAX for a track
// number.
std::string numberText(unsigned number) {
  return number == 0 || number == UINT_MAX ? std::string() : std::to_string(number);
}

// An album's place in the order, worked out once.
struct SortKey {
  // Compared ahead of their texts: false sorts before true, so albums lacking an artist or year go
  // last, where an empty text alone would put them first.
  bool noArtist, noYear;
  std::string artist, year, title;
  std::int64_t added;
};

}  // namespace

bool albumOrderFromName(const std::string& name, AlbumOrder& order) {
  static const std::pair<const char*, AlbumOrder> kNames[] = {{"artist", AlbumOrder::Artist},
                                                              {"year", AlbumOrder::Year},
                                                              {"album", AlbumOrder::Album},
                                                              {"added", AlbumOrder::Added}};
  for (const auto& entry : kNames) {
    if (name == entry.first) {
      order = entry.second;
      return true;
    }
  }
  return false;
}

unsigned discFromFolderName(const std::string& name) {
  std::size_t i = 0;
  if (startsWithWord(name, "cd")) {
    i = 2;
  } else if (startsWithWord(name, "disc") || startsWithWord(name, "disk")) {
    i = 4;
  } else {
    return 0;
  }
  while (i < name.size() && (name[i] == ' ' || name[i] == '_' || name[i] == '-' || name[i] == '.')) ++i;
  unsigned disc = 0;
  std::size_t digits = 0;
  // Stops after three digits; a fourth makes the name no disc folder's, so "CD1999" gives 0 rather
  // than 199.
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && digits < 3; ++i, ++digits)
    disc = disc * 10 + static_cast<unsigned>(name[i] - '0');
  // "CD1", "Disc 2 - Live", but not "CDs" or "Discography".
  if (digits == 0 || (i < name.size() && name[i] >= '0' && name[i] <= '9')) return 0;
  return disc;
}

// For "/music/Album/CD2" the disc is 2, the album path is the first 12 bytes, "/music/Album", and
// the name starts at 7, "Album". A path without a separator keeps disc 0, so the missing position
// is never used as a length.
AlbumFolder albumFolderAt(const std::string& path, char separator) {
  AlbumFolder folder;
  folder.path = path;
  const std::size_t last = path.find_last_of(separator);
  if (last != std::string::npos) folder.disc = discFromFolderName(path.substr(last + 1));
  // A disc folder's album is its parent's.
  folder.albumPathLength = static_cast<std::uint32_t>(folder.disc != 0 ? last : path.size());
  const std::size_t parentLast = folder.albumPath().find_last_of(separator);
  folder.albumNameStart = parentLast == std::string::npos ? 0 : static_cast<std::uint32_t>(parentLast + 1);
  return folder;
}

std::uint32_t AlbumCollector::addFolder(AlbumFolder folder) {
  folders_.push_back(std::move(folder));
  return static_cast<std::uint32_t>(folders_.size() - 1);
}

// The track's folder must be an index from addFolder; it is not checked.
void AlbumCollector::addTrack(ScannedTrack track) {
  const AlbumFolder& folder = folders_[track.folder];
  const bool byFolder = track.album.empty();
  // Folder albums and tagged albums never share a key; a release identifier
  // stands in for the folder.
  std::string key;
  // The zero bytes keep neighbouring texts apart: artist "AB" with album "C" must not give the
  // same key as "A" with "BC".
  if (!byFolder)
    key.append(1, '\2').append(track.albumArtist).append(1, '\0').append(track.album).append(1, '\0');
  if (byFolder || track.releaseId.empty()) {
    key.append(1, '\1').append(folder.albumPath());
  } else {
    key.append(1, '\2').append(track.releaseId);
  }
  // The size is the index the new album gets, so the push below must follow directly. For a known
  // key nothing is inserted and the stored index comes back.
  const auto found = albumByKey_.emplace(std::move(key), albums_.size());
  if (found.second) {
    Album album;
    album.byFolder = byFolder;
    album.albumArtist = track.albumArtist;
    album.title = byFolder ? std::string(folder.albumName()) : track.album;
    albums_.push_back(std::move(album));
  }
  Album& album = albums_[found.first->second];
  // One flagged track makes the whole album a compilation.
  album.compilation = album.compilation || track.compilation;
  const std::string* artist = count(album.artists, track.artist);
  count(album.genres, track.genre);
  if (track.year != 0) count(album.years, std::to_string(track.year));
  const unsigned disc = track.disc != 0 ? track.disc : folder.disc;
  // Offsets stay right when the string grows and reallocates, as pointers would not. Title "Intro"
  // and file "01.mp3" in a new album begin at 0 and 6, and the next title at 13.
  const auto title = static_cast<std::uint32_t>(album.texts.size());
  album.texts.append(track.title).push_back('\0');
  const auto fileName = static_cast<std::uint32_t>(album.texts.size());
  album.texts.append(track.fileName).push_back('\0');
  album.tracks.push_back(Track{title, fileName, artist, disc, track.track == 0 ? UINT_MAX : track.track,
                               track.seconds, track.folder});
  ++tracks_;
}

std::string AlbumCollector::pathOf(std::uint32_t folder, std::string_view fileName) const {
  const std::string& path = folders_[folder].path;
  std::string joined;
  joined.reserve(path.size() + 1 + fileName.size());
  joined += path;
  // The root ("/", or "\\" once styled) ends in its separator already.
  if (path.empty() || path.back() != separator_) joined += separator_;
  joined += fileName;
  return joined;
}

std::string AlbumCollector::artistOf(const Album& album) {
  if (!album.albumArtist.empty()) return album.albumArtist;
  return album.compilation ? std::string(kVariousArtists) : mostCommon(album.artists);
}

// Expects the tracks already sorted, since the folder, playlist and covers depend on which track
// comes first.
AlbumEntry AlbumCollector::entryOf(Album& album) const {
  AlbumEntry entry;
  entry.artist = artistOf(album);
  entry.album = album.title;
  entry.genre = mostCommon(album.genres);
  entry.year = mostCommon(album.years);
  if (!album.tracks.empty()) entry.folder = std::string(folders_[album.tracks.front().folder].albumPath());
  entry.tracks.reserve(album.tracks.size());
  // The first cover of each kind, in track order; the kind says which wins.
  std::string covers[4];
  for (const Track& track : album.tracks) {
    const AlbumFolder& folder = folders_[track.folder];
    if (entry.playlist.empty() && !folder.playlist.empty())
      entry.playlist = pathOf(track.folder, folder.playlist);
    // If the first track's folder has only an embedded picture and the second's has a named cover,
    // slots 3 and 1 are filled, and slot 1 wins below.
    if (covers[0].empty()) covers[0] = folder.parentCover;
    if (covers[1].empty()) covers[1] = folder.cover;
    if (covers[2].empty()) covers[2] = folder.largestPicture;
    if (covers[3].empty()) covers[3] = folder.embeddedCover;
    entry.tracks.push_back(TrackEntry{std::string(album.text(track.title)),
                                      pathOf(track.folder, album.text(track.fileName)),
                                      track.artist ? *track.artist : std::string(), numberText(track.track),
                                      numberText(track.disc), numberText(track.seconds)});
  }
  for (std::string& cover : covers) {
    if (entry.cover.empty()) entry.cover = std::move(cover);
  }
  return entry;
}

void AlbumCollector::takeAlbums(const SortOptions& options, const AlbumSink& sink) {
  // No track joins an album any more: the room of their keys goes to the
  // keys of the order.
  std::unordered_map<std::string, std::size_t>().swap(albumByKey_);
  std::vector<SortKey> keys;
  keys.reserve(albums_.size());
  for (Album& album : albums_) {
    // Must come before the added time is read below, which takes the folder of the first track in
    // order.
    std::sort(album.tracks.begin(), album.tracks.end(), [&album](const Track& a, const Track& b) {
      const std::string_view aName = album.text(a.fileName), bName = album.text(b.fileName);
      const unsigned aDisc = a.discInOrder(), bDisc = b.discInOrder();
      return std::tie(aDisc, a.track, aName, a.folder) < std::tie(bDisc, b.track, bName, b.folder);
    });
    std::string artist = toUtf8(artistOf(album), options.codePage);
    const std::string year = mostCommon(album.years);
    const bool noArtist = artist.empty();
    // The length test leaves a name that is nothing but "The " whole, so removing the article
    // never empties an artist.
    if (options.ignoreThe && artist.size() > 4 && startsWithWord(artist, "the ")) artist.erase(0, 4);
    const std::int64_t added = album.tracks.empty() ? 0 : folders_[album.tracks.front().folder].modified;
    keys.push_back(SortKey{noArtist, year.empty(), nameSortKey(artist), year,
                           nameSortKey(toUtf8(album.title, options.codePage)), added});
  }
  // Indices are sorted instead of the albums, so keys[i] goes on describing albums_[i].
  std::vector<std::size_t> order(albums_.size());
  std::iota(order.begin(), order.end(), 0);
  // Albums that tie on everything (two folders of the same name) keep the
  // order in which the walk met them.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const SortKey& x = keys[a];
    const SortKey& y = keys[b];
    switch (options.order) {
      case AlbumOrder::Year:
        return std::tie(x.noYear, x.year, x.noArtist, x.artist, x.title) <
               std::tie(y.noYear, y.year, y.noArtist, y.artist, y.title);
      case AlbumOrder::Album:
        return std::tie(x.title, x.noArtist, x.artist, x.noYear, x.year) <
               std::tie(y.title, y.noArtist, y.artist, y.noYear, y.year);
      case AlbumOrder::Added:
        return x.added > y.added;
      case AlbumOrder::Artist:
      default:
        return std::tie(x.noArtist, x.artist, x.noYear, x.year, x.title) <
               std::tie(y.noArtist, y.artist, y.noYear, y.year, y.title);
    }
  });
  for (const std::size_t index : order) {
    // The entry is a temporary that lives only for this call; a sink must copy what it wants to
    // keep.
    sink(entryOf(albums_[index]));
    // Drops each album's tracks and texts once delivered, so they do not pile up beside what the
    // sink builds.
    albums_[index] = Album();
  }
  albums_.clear();
  // Folder indices given out earlier end here; a new round must add its folders again.
  folders_.clear();
  tracks_ = 0;
}

}  // namespace dorvil_cli
