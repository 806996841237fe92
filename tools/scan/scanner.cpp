#include "scanner.h"

#include <cstring>

#include "a7_replacement.h"
#include "folder_walk.h"
#include "tag_reader.h"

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

// The progress line is looked at every so many files (and redrawn when
// its pace allows): often enough to see it move, rarely enough to cost
// nothing beside reading tags.
constexpr std::size_t kProgressStep = 100;

}  // namespace

// A folder's paths in the page's code page, made when its first track is
// kept (folders without tracks take no room among the albums).
struct Scanner::Folder {
  std::string path;  // as walked, for messages
  const FolderContents* contents;
  bool added = false;
  std::uint32_t index = 0;
};

Scanner::Scanner(ScanOptions options)
    : options_(std::move(options)), albums_(separatorFor(options_.pathStyle)) {}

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
  ConvertedText converted = fromUtf8(utf8, options_.codePage);
  const std::string name = where + " (" + field + ")";
  if (converted.replaced > 0) report_.add(ScanProblem::CharacterReplaced, name);
  if (converted.text.find('\xA7') == std::string::npos) return std::move(converted.text);
  if (!options_.replaceA7) {
    report_.add(ScanProblem::A7InField, name);
    return std::move(converted.text);
  }
  report_.add(ScanProblem::A7Replaced, name);
  return replaceA7(converted.text, options_.a7Replacement, options_.codePage == CodePage::Utf8);
}

void Scanner::showProgress(bool last) {
  if (!options_.progress || (!last && (filesRead_ % kProgressStep != 0 || !progressPace_.due()))) return;
  progressPace_.drawn();
  std::fprintf(options_.progress, "\rscanning: %zu files%s", filesRead_, last ? "\n" : "");
  std::fflush(options_.progress);
}

bool Scanner::scan(const std::string& folder, int& error) {
  FolderWalk walk(report_, [this](const std::string& path, const FolderContents& contents) {
    visitFolder(path, contents);
  });
  const bool walked = walk.walk(folder, error);
  if (walked) showProgress(true);
  return walked;
}

void Scanner::visitFolder(const std::string& path, const FolderContents& contents) {
  Folder folder{path, &contents};
  for (const std::string& fileName : contents.audioFiles)
    readTrack(joinPath(path, fileName), fileName, folder);
}

void Scanner::readTrack(const std::string& path, const std::string& fileName, Folder& folder) {
  const TrackTags tags = readTrackTags(path);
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
  if (!tags.hasTags) report_.add(ScanProblem::NoTags, path);
  if (!folder.added) {
    AlbumFolder added;
    const FolderContents& contents = *folder.contents;
    added.path = fieldText(styled(folder.path), folder.path, "path");
    const std::size_t last = added.path.find_last_of(separatorFor(options_.pathStyle));
    added.name = last == std::string::npos ? added.path : added.path.substr(last + 1);
    if (!contents.playlist.empty()) {
      added.playlist = fieldText(contents.playlist, joinPath(folder.path, contents.playlist), "path");
    }
    if (!contents.cover.empty())
      added.cover = fieldText(contents.cover, joinPath(folder.path, contents.cover), "path");
    folder.index = albums_.addFolder(std::move(added));
    folder.added = true;
  }
  ScannedTrack track;
  track.fileName = fieldText(fileName, path, "path");
  track.title = tags.title.empty() ? withoutExtension(track.fileName) : fieldText(tags.title, path, "title");
  track.artist = tags.albumArtist.empty() ? fieldText(tags.artist, path, "artist")
                                          : fieldText(tags.albumArtist, path, "album artist");
  track.album = fieldText(tags.album, path, "album");
  track.genre = fieldText(tags.genre, path, "genre");
  track.year = tags.year;
  track.disc = tags.disc;
  track.track = tags.track;
  track.folder = folder.index;
  albums_.addTrack(std::move(track));
}

}  // namespace dorvil_cli
