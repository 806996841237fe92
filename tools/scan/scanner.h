// The scan of a music folder: the walk, the tags of each audio file, their
// text in the page's code page, and the albums they make.
//
// Every text that reaches a field (tags and paths alike) is converted once,
// where the file it came from is known, so that a character the code page
// cannot hold and a byte 0xA7 are reported with the file and the field.
// The library cuts fields at 0xA7, so such a byte is either replaced by the
// text given for it or, by default, makes the scan fail once it has
// gone through every file, so that all such fields are reported at once.
#pragma once

#include <cstdio>
#include <string>

#include "album_collector.h"
#include "code_page.h"
#include "progress_pace.h"
#include "scan_report.h"

namespace dorvil_cli {

struct FolderContents;

// How paths are written into the albums: with backslashes, as the host
// application's Windows paths are (what the template functions "filename"
// and "filepath" split), or as the system writes them.
enum class PathStyle { Windows, Native };

struct ScanOptions {
  CodePage codePage = CodePage::Windows1252;
  PathStyle pathStyle = PathStyle::Windows;
  bool replaceA7 = false;
  std::string a7Replacement;
  // Where the count of files read is shown as it grows; null for nowhere.
  std::FILE* progress = nullptr;
};

class Scanner {
 public:
  explicit Scanner(ScanOptions options);

  // False, with `error` an errno value, when `folder` is not a folder that
  // can be listed. Otherwise the albums and the report are filled.
  bool scan(const std::string& folder, int& error);

  // True when a field held the byte 0xA7 and no replacement was given.
  bool refused() const { return report_.count(ScanProblem::A7InField) > 0; }
  const ScanReport& report() const { return report_; }
  AlbumCollector& albums() { return albums_; }

 private:
  struct Folder;
  void visitFolder(const std::string& folder, const FolderContents& contents);
  void readTrack(const std::string& path, const std::string& fileName, Folder& folder);
  // `utf8` as the field's text: converted, and its byte 0xA7 dealt with;
  // `where` and `field` name it in the report.
  std::string fieldText(const std::string& utf8, const std::string& where, const char* field);
  std::string styled(const std::string& path) const;
  void showProgress(bool last);

  ScanOptions options_;
  ScanReport report_;
  AlbumCollector albums_;
  std::size_t filesRead_ = 0;
  ProgressPace progressPace_;
};

}  // namespace dorvil_cli
