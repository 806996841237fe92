#include "scanner.h"

#include <cstring>
#include <filesystem>

#include "folder_walk.h"
#include "tag_reader.h"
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

// The progress line is rewritten every so many files: often enough to see
// it move, rarely enough to cost nothing beside reading tags.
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
  if (!options_.progress || (!last && filesRead_ % kProgressStep != 0)) return;
  std::fprintf(options_.progress, "\rscanning: %zu files%s", filesRead_, last ? "\n" : "");
  std::fflush(options_.progress);
}

bool Scanner::scan(const std::string& folder, int& error) {
  FolderWalk walk(report_, options_.walk, [this](const std::string& path, const FolderContents& contents) {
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
  if (!tags.hasTags && hasVideoExtension(fileName)) {
    report_.add(ScanProblem::VideoWithoutTags, path);
    return;
  }
  if (!tags.hasTags) report_.add(ScanProblem::NoTags, path);
  if (!folder.added) {
    folder.index = addFolder(folder);
    folder.added = true;
  }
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

std::uint32_t Scanner::addFolder(const Folder& folder) {
  const FolderContents& contents = *folder.contents;
  AlbumFolder added =
      albumFolderAt(nameText(styled(folder.path), folder.path), separatorFor(options_.pathStyle));
  if (!contents.playlist.empty())
    added.playlist = nameText(contents.playlist, joinPath(folder.path, contents.playlist));
  if (!contents.cover.empty()) added.cover = nameText(contents.cover, joinPath(folder.path, contents.cover));
  std::error_code failure;
  const auto modified = std::filesystem::last_write_time(folder.path, failure);
  if (!failure)
    added.modified = std::chrono::duration_cast<std::chrono::seconds>(modified.time_since_epoch()).count();
  return albums_.addFolder(std::move(added));
}

}  // namespace dorvil_cli
