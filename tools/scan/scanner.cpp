#include "scanner.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <system_error>
#include <thread>
#include <vector>

#include "cover_finder.h"
#include "cue_sheet.h"
#include "embedded_cover.h"
#include "folder_walk.h"
#include "tag_reader.h"
#include "thumbnails.h"
#include "unicode_text.h"

namespace dorvil_cli {

namespace {

char separatorFor(PathStyle style) {
#ifdef _WIN32
  (void)style;
  return '\\';
#else
  return style == PathStyle::Windows ? '\\' : '/';
#endif
}

std::string withoutExtension(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

// Containers that hold video more often than music: without audio tags
// such a file is a film, not a track.
bool hasVideoExtension(const std::string& fileName) {
  static const char* const kVideo[] = {".mp4", ".m4v", ".mov", ".3gp", ".3g2", ".wmv"};
  for (const char* extension : kVideo) {
    const std::size_t length = std::strlen(extension);
    if (fileName.size() <= length) continue;
    bool same = true;
    for (std::size_t i = 0; i < length && same; ++i) {
      const char c = fileName[fileName.size() - length + i];
      same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == extension[i];
    }
    if (same) return true;
  }
  return false;
}

struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0;
};

// What tells a file changed since its tags were kept.
FileStamp stampOf(const std::string& path) {
  FileStamp stamp;
  std::error_code failure;
  stamp.size = std::filesystem::file_size(path, failure);
  if (failure) return FileStamp();
  const auto modified = std::filesystem::last_write_time(path, failure);
  if (failure) return FileStamp();
  stamp.modified = std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
  return stamp;
}

// Files read at a time, by all threads together: enough to keep them busy,
// few enough that their tags take little memory.
constexpr std::size_t kBatchSize = 512;

// How many files are read at the same time: as asked, else one per processor.
unsigned threadsFor(unsigned asked) {
  return asked != 0 ? asked : std::max(1u, std::thread::hardware_concurrency());
}

// Calls `read(i)` for each i below `count`, on `threads` threads (this one
// among them).
void readInParallel(unsigned threads, std::size_t count, const std::function<void(std::size_t)>& read) {
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) read(i);
  };
  std::vector<std::thread> helpers;
  try {
    for (std::size_t t = 1; t < threads && t < count; ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // The system gives no more threads: those there are read the rest.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

// The progress line is looked at every so many files (and redrawn when
// its pace allows): often enough to see it move, rarely enough to cost
// nothing beside reading tags.
constexpr std::size_t kProgressStep = 100;

// Tracks of a folder without pictures whose tags are searched for a cover:
// the tracks of an album mostly carry the same picture or none, and each
// search opens a file again.
constexpr unsigned kEmbeddedCoverTries = 3;

}  // namespace

// A folder with audio files, as walked; its paths in the page's code page
// are made when its first track is kept (folders without tracks take no room
// among the albums).
struct Scanner::Folder {
  std::string path;  // as walked, for messages
  // The names of its audio files, each ended by a zero byte, in one string:
  // a large collection is listed whole before its tags are read, and one
  // string per folder costs a fraction of one per file.
  std::string audioNames;
  std::vector<std::uint32_t> nameStarts;
  std::string playlist;
  FolderPictures pictures;
  std::vector<std::string> cueSheets;
  std::string audioName(std::size_t i) const { return std::string(audioNames.c_str() + nameStarts[i]); }
  std::size_t fileCount() const { return nameStarts.size(); }
  bool added = false;
  std::uint32_t index = 0;
  // Whether a picture of the folder (or of its parent) is its cover, known
  // once it is added; else how many of its tracks' tags were searched for
  // one.
  bool hasPicture = true;
  unsigned embeddedTries = 0;
  // The folder's cue sheets, read when its first track is taken.
  bool sheetsRead = false;
  std::vector<CueSheet> sheets;
};

Scanner::Scanner(ScanOptions options)
    : options_(std::move(options)),
      covers_(options_.coversFolder),
      albums_(separatorFor(options_.pathStyle)) {}

bool Scanner::prepareCovers(int& error) const {
  return options_.coversFolder.empty() || covers_.prepare(error);
}

std::string Scanner::styled(const std::string& path) const {
  std::string text = path;
  if (separatorFor(options_.pathStyle) == '\\') {
    for (char& c : text) {
      if (c == '/') c = '\\';
    }
  }
  return text;
}

std::string Scanner::fieldText(const std::string& utf8, const std::string& where, const char* field) {
  ConvertedText converted = fromUtf8(composedUtf8(utf8), options_.codePage);
  if (converted.replaced > 0) report_.add(ScanProblem::CharacterReplaced, where + " (" + field + ")");
  return std::move(converted.text);
}

std::string Scanner::nameText(const std::string& name, const std::string& where) {
  // Names are not composed: a path must keep the bytes the file system has.
  // A name that is not UTF-8 is most likely Latin-1 or Windows-1252: a
  // Windows-1252 page keeps its bytes, a UTF-8 page gets the characters they
  // stand for.
  const bool utf8 = isUtf8(name);
  if (!utf8) report_.add(ScanProblem::NameNotUtf8, where);
  ConvertedText converted = fromUtf8(utf8 ? name : utf8FromWindows1252(name), options_.codePage);
  if (converted.replaced > 0) report_.add(ScanProblem::CharacterReplaced, where + " (path)");
  return std::move(converted.text);
}

void Scanner::showProgress(bool last) {
  if (!options_.progress || (!last && (filesRead_ % kProgressStep != 0 || !progressPace_.due()))) return;
  progressPace_.drawn();
  std::fprintf(options_.progress, "\rscanning: %zu/%zu files%s", filesRead_, filesFound_, last ? "\n" : "");
  std::fflush(options_.progress);
}

bool Scanner::scan(const std::string& folder, int& error) {
  // The walk first, so that the number of files is known before reading.
  // Each folder is let go once its files were taken, so that what the walk
  // listed shrinks as the albums grow.
  std::deque<Folder> folders;
  FolderWalk walk(report_, options_.walk, [&](const std::string& path, const FolderContents& contents) {
    if (contents.audioFiles.empty()) return;
    folders.emplace_back();
    Folder& added = folders.back();
    added.path = path;
    for (const std::string& name : contents.audioFiles) {
      added.nameStarts.push_back(static_cast<std::uint32_t>(added.audioNames.size()));
      added.audioNames.append(name).push_back('\0');
    }
    added.playlist = contents.playlist;
    added.pictures = contents.pictures;
    added.cueSheets = contents.cueSheets;
    filesFound_ += contents.audioFiles.size();
  });
  if (!walk.walk(folder, error)) return false;

  // Tags are read on every core (or the threads asked for), a batch of
  // files at a time, and taken in the order of the walk, so the albums do
  // not depend on the threads.
  struct BatchFile {
    Folder* folder;
    std::size_t file;
  };
  std::vector<BatchFile> batch;
  std::vector<TrackTags> tags;
  std::vector<FileStamp> stamps;
  std::vector<std::size_t> toRead;
  const unsigned threads = threadsFor(options_.threads);
  const bool cached = !options_.cachePath.empty();
  if (cached) cache_.load(options_.cachePath);
  const auto pathOf = [&](std::size_t i) {
    return joinPath(batch[i].folder->path, batch[i].folder->audioName(batch[i].file));
  };
  // Takes the batch's tracks in order; the number of folders at the front
  // that were taken whole and let go.
  const auto takeBatch = [&] {
    tags.assign(batch.size(), TrackTags());
    stamps.assign(batch.size(), FileStamp());
    toRead.clear();
    for (std::size_t i = 0; i < batch.size(); ++i) {
      const TrackTags* known = nullptr;
      if (cached) {
        stamps[i] = stampOf(pathOf(i));
        known = cache_.find(pathOf(i), stamps[i].size, stamps[i].modified);
      }
      if (known) {
        tags[i] = *known;
      } else {
        toRead.push_back(i);
      }
    }
    readInParallel(threads, toRead.size(),
                   [&](std::size_t k) { tags[toRead[k]] = readTrackTags(pathOf(toRead[k])); });
    for (std::size_t i = 0; i < batch.size(); ++i) {
      Folder& owner = *batch[i].folder;
      const std::string fileName = owner.audioName(batch[i].file);
      const std::string path = joinPath(owner.path, fileName);
      if (cached) cache_.keep(path, stamps[i].size, stamps[i].modified, tags[i]);
      takeTrack(path, fileName, tags[i], owner);
    }
    std::size_t released = 0;
    if (!batch.empty()) {
      // The folders before the batch's last file's are taken whole; its own
      // too when that was its last file.
      const BatchFile last = batch.back();
      for (; &folders.front() != last.folder; ++released) folders.pop_front();
      if (last.file + 1 == last.folder->fileCount()) {
        folders.pop_front();
        ++released;
      }
    }
    batch.clear();
    return released;
  };
  std::size_t next = 0;  // the first folder not yet put into a batch
  while (next < folders.size()) {
    Folder& owner = folders[next++];
    const std::size_t files = owner.fileCount();
    for (std::size_t i = 0; i < files; ++i) {
      batch.push_back(BatchFile{&owner, i});
      // `owner` may be let go here, with its last file.
      if (batch.size() == kBatchSize) next -= takeBatch();
    }
  }
  takeBatch();
  showProgress(true);
  return true;
}

void Scanner::takeTrack(const std::string& path, const std::string& fileName, const TrackTags& tags,
                        Folder& folder) {
  ++filesRead_;
  showProgress(false);
  if (tags.outcome == TagReadOutcome::Unreadable) {
    report_.add(ScanProblem::Unreadable,
                path + ": " + (tags.error != 0 ? std::strerror(tags.error) : "cannot be opened"));
    return;
  }
  if (tags.outcome == TagReadOutcome::NoAudio) {
    report_.add(ScanProblem::NoAudio, path);
    return;
  }
  if (!tags.hasTags && hasVideoExtension(fileName)) {
    report_.add(ScanProblem::VideoWithoutTags, path);
    return;
  }
  if (!folder.added) {
    folder.index = addFolder(folder);
    folder.added = true;
  }
  takeEmbeddedCover(path, folder);
  if (takeCueTracks(path, fileName, tags, folder)) return;
  if (!tags.hasTags) report_.add(ScanProblem::NoTags, path);
  ScannedTrack track;
  track.fileName = nameText(fileName, path);
  track.title = tags.title.empty() ? withoutExtension(track.fileName) : fieldText(tags.title, path, "title");
  track.artist = fieldText(tags.artist, path, "artist");
  track.albumArtist = fieldText(tags.albumArtist, path, "album artist");
  track.album = fieldText(tags.album, path, "album");
  track.genre = fieldText(tags.genre, path, "genre");
  track.releaseId = tags.releaseId;
  track.compilation = tags.compilation;
  track.year = tags.year;
  track.disc = tags.disc;
  track.track = tags.track;
  track.seconds = tags.seconds;
  track.folder = folder.index;
  albums_.addTrack(std::move(track));
}

bool Scanner::takeCueTracks(const std::string& path, const std::string& fileName, const TrackTags& tags,
                            Folder& folder) {
  if (!folder.sheetsRead) {
    folder.sheetsRead = true;
    for (const std::string& name : folder.cueSheets) {
      std::ifstream in(joinPath(folder.path, name), std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Sheets written before UTF-8 are most often in Windows-1252.
      folder.sheets.push_back(parseCueSheet(isUtf8(text) ? text : utf8FromWindows1252(text)));
    }
  }
  for (const CueSheet& sheet : folder.sheets) {
    const CueFile* file = cueFileFor(sheet, fileName);
    // A sheet of one track says nothing the tags do not.
    if (!file || file->tracks.size() < 2) continue;
    const std::vector<unsigned> seconds = cueTrackSeconds(*file, tags.seconds);
    const std::string where = path + " (cue sheet)";
    const std::string styledName = nameText(fileName, path);
    for (std::size_t i = 0; i < file->tracks.size(); ++i) {
      const CueTrack& cue = file->tracks[i];
      ScannedTrack track;
      track.fileName = styledName;
      track.title = fieldText(cue.title.empty() ? tags.title : cue.title, where, "title");
      if (track.title.empty()) track.title = withoutExtension(styledName) + " " + std::to_string(cue.number);
      track.artist = fieldText(!cue.performer.empty()     ? cue.performer
                               : !sheet.performer.empty() ? sheet.performer
                                                          : tags.artist,
                               where, "artist");
      track.albumArtist =
          fieldText(tags.albumArtist.empty() ? sheet.performer : tags.albumArtist, where, "album artist");
      track.album = fieldText(sheet.title.empty() ? tags.album : sheet.title, where, "album");
      track.genre = fieldText(sheet.genre.empty() ? tags.genre : sheet.genre, where, "genre");
      track.releaseId = tags.releaseId;
      track.compilation = tags.compilation;
      track.year = sheet.year != 0 ? sheet.year : tags.year;
      track.disc = tags.disc;
      track.track = cue.number;
      track.seconds = seconds[i];
      track.folder = folder.index;
      albums_.addTrack(std::move(track));
    }
    return true;
  }
  return false;
}

std::uint32_t Scanner::addFolder(Folder& folder) {
  AlbumFolder added =
      albumFolderAt(nameText(styled(folder.path), folder.path), separatorFor(options_.pathStyle));
  if (!folder.playlist.empty())
    added.playlist = nameText(folder.playlist, joinPath(folder.path, folder.playlist));
  // Only the cover that wins is looked at closer (and scaled): a disc
  // folder's parent's by name, the folder's by name, the largest picture of
  // the folder, then of the parent.
  const std::size_t parentEnd = folder.path.find_last_of('/');
  const FolderPictures* parent = added.disc != 0 && parentEnd != std::string::npos && parentEnd > 0
                                     ? &parentPictures(folder.path.substr(0, parentEnd))
                                     : nullptr;
  const std::string parentPath = parent ? folder.path.substr(0, parentEnd) : std::string();
  if (parent && !parent->named.empty()) {
    added.parentCover = pagePictureOfFile(joinPath(parentPath, parent->named));
  } else if (!folder.pictures.named.empty()) {
    added.cover = pagePictureOfFile(joinPath(folder.path, folder.pictures.named));
  } else if (!folder.pictures.largest.empty()) {
    added.largestPicture = pagePictureOfFile(joinPath(folder.path, folder.pictures.largest));
  } else if (parent && !parent->largest.empty()) {
    added.largestPicture = pagePictureOfFile(joinPath(parentPath, parent->largest));
  } else {
    folder.hasPicture = false;
  }
  std::error_code failure;
  const auto modified = std::filesystem::last_write_time(folder.path, failure);
  if (!failure)
    added.modified = std::chrono::duration_cast<std::chrono::seconds>(modified.time_since_epoch()).count();
  return albums_.addFolder(std::move(added));
}

const FolderPictures& Scanner::parentPictures(const std::string& parent) {
  const auto found = parentPictures_.find(parent);
  if (found != parentPictures_.end()) return found->second;
  return parentPictures_.emplace(parent, picturesIn(parent)).first->second;
}

void Scanner::takeEmbeddedCover(const std::string& path, Folder& folder) {
  if (options_.coversFolder.empty() || folder.hasPicture || folder.embeddedTries >= kEmbeddedCoverTries)
    return;
  ++folder.embeddedTries;
  const std::string picture = readEmbeddedCover(path);
  if (picture.empty()) return;
  // Found: the folder's other tracks are not searched.
  folder.embeddedTries = kEmbeddedCoverTries;
  int error = 0;
  const std::string name = covers_.keep(picture, error);
  if (name.empty()) {
    report_.add(
        ScanProblem::CoverNotKept,
        path + ": " +
            (error != 0 ? std::strerror(error) : "the picture in its tags is of no kind a page shows"));
    return;
  }
  albums_.setEmbeddedCover(folder.index, pagePicture(covers_.pathOf(name), name.substr(0, name.find('.'))));
}

std::string Scanner::pagePictureOfFile(const std::string& path) {
  if (options_.thumbnailSize == 0) return pagePicture(path, std::string());
  const FileStamp stamp = stampOf(path);
  return pagePicture(
      path, contentKey(path + '\0' + std::to_string(stamp.size) + '\0' + std::to_string(stamp.modified)));
}

std::string Scanner::pagePicture(const std::string& path, const std::string& key) {
  std::string shown = path;
  if (options_.thumbnailSize != 0) {
    std::string why;
    const std::string copy = thumbnailOf(path, key, options_.thumbnailSize, covers_, why);
    if (copy.empty()) {
      report_.add(ScanProblem::CoverNotKept, path + ": " + why);
    } else if (copy != path) {
      shown = covers_.pathOf(copy);
    }
  }
  return nameText(styled(shown), path);
}

}  // namespace dorvil_cli
