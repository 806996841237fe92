// The scan of a music folder: the walk, the tags of each audio file, their
// text in the page's code page, and the albums they make.
//
// Every text that reaches a field (tags and paths alike) is converted once,
// where the file it came from is known, so that a character the code page
// cannot hold is reported with the file and the field. Texts are composed
// first (NFC), so that one name always has the same bytes. No field is
// refused: the albums reach the library with their fields separated.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "album_collector.h"
#include "code_page.h"
#include "cover_store.h"
#include "folder_walk.h"
#include "progress_pace.h"
#include "scan_report.h"
#include "tag_cache.h"
#include "tag_reader.h"

namespace dorvil_cli {

// How paths are written into the albums: with backslashes, as the host
// application's Windows paths are (what the template functions "filename"
// and "filepath" split), or as the system writes them.
enum class PathStyle { Windows, Native };

struct ScanOptions {
  CodePage codePage = CodePage::Utf8;
  PathStyle pathStyle = PathStyle::Native;
  WalkOptions walk;
  // --cache FILE: tags of files read before are taken from it; empty for none.
  std::string cachePath;
  // --covers DIR: where pictures taken out of tags, and scaled copies of
  // covers, are kept; empty for nowhere (then no picture is taken out).
  std::string coversFolder;
  // --thumbnails SIZE: covers on the page are copies no larger than SIZE
  // pixels; 0 for the pictures themselves.
  unsigned thumbnailSize = 0;
  // Where the count of files read is shown as it grows; null for nowhere.
  std::FILE* progress = nullptr;
  // Files read at the same time, each on a thread of its own (--threads N);
  // 0 for one per processor.
  unsigned threads = 0;
};

class Scanner {
 public:
  explicit Scanner(ScanOptions options);

  // Makes the covers folder where one was asked for; false, with `error` an
  // errno value, when it cannot be made.
  bool prepareCovers(int& error) const;

  // False, with `error` an errno value, when `folder` is not a folder that
  // can be listed. Otherwise the albums and the report are filled.
  bool scan(const std::string& folder, int& error);

  const ScanReport& report() const { return report_; }
  // Files whose tags came from the cache.
  std::size_t filesFromCache() const { return cache_.hits(); }
  // Writes the cache for the next scan; false, with `error` an errno value,
  // when it could not be written.
  bool saveCache(int& error) const { return cache_.save(options_.cachePath, error); }
  AlbumCollector& albums() { return albums_; }

 private:
  struct Folder;
  // Gives an album ripped to one file the tracks of its cue sheet; false
  // when no cue sheet of the folder names the file.
  bool takeCueTracks(const std::string& path, const std::string& fileName, const TrackTags& tags,
                     Folder& folder);
  // Keeps one file's track, or reports why not.
  void takeTrack(const std::string& path, const std::string& fileName, const TrackTags& tags, Folder& folder);
  // Adds the folder to the albums' table, with its cover where it has a
  // picture (else `hasPicture` becomes false).
  std::uint32_t addFolder(Folder& folder);
  // The pictures of a disc folder's parent, listed once for all its discs.
  const FolderPictures& parentPictures(const std::string& parent);
  // Takes the cover out of the track's tags when its folder has no picture.
  void takeEmbeddedCover(const std::string& path, Folder& folder);
  // The path the page shows for the picture at `path` (in the covers folder
  // or not): the picture's own, or its scaled copy's, named after `key`.
  std::string pagePicture(const std::string& path, const std::string& key);
  // `pagePicture` for a picture of the collection, keyed by where it is,
  // its size and its time, so that a scan again finds its copy.
  std::string pagePictureOfFile(const std::string& path);
  // `utf8` as the field's text, composed and converted; `where` and `field`
  // name it in the report.
  std::string fieldText(const std::string& utf8, const std::string& where, const char* field);
  // A name from the file system, which may be in another code page.
  std::string nameText(const std::string& name, const std::string& where);
  std::string styled(const std::string& path) const;
  void showProgress(bool last);

  ScanOptions options_;
  ScanReport report_;
  CoverStore covers_;
  std::map<std::string, FolderPictures> parentPictures_;
  AlbumCollector albums_;
  TagCache cache_;
  std::size_t filesFound_ = 0;
  std::size_t filesRead_ = 0;
  ProgressPace progressPace_;
};

}  // namespace dorvil_cli
