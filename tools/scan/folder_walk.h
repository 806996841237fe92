// The walk over a music folder: every folder below it once, depth first,
// names in byte order (so that a scan gives the same albums in the same order
// on every run), with what each folder holds for the scanner: its audio
// files, its playlist and the pictures that could be its cover.
//
// Symbolic links are followed, but a folder already entered (the same device
// and file number, such as a link back to the top) is not entered again.
// Nothing stops the walk, and nothing is passed over in silence: a folder
// that cannot be listed, a name that leads nowhere (a link to an unmounted
// drive, a link loop, a path too long to open), an audio name on something
// that is not a file, and the names skipped on purpose are reported.
//
// Skipped by default: hidden names (starting with "."; among them ".Trash-*"
// and "._*", macOS's resource files), the system folders of NAS boxes and
// Windows ("@eaDir" and other folders starting with "@", "$RECYCLE.BIN",
// "System Volume Information"), and names matching an exclude pattern.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cover_finder.h"
#include "scan_report.h"

namespace dorvil_cli {

struct FolderContents {
  // File names (not paths) in byte order.
  std::vector<std::string> audioFiles;
  // File names; empty when the folder has none.
  std::string playlist;
  FolderPictures pictures;
  // Cue sheets (.cue), in byte order.
  std::vector<std::string> cueSheets;
};

// `name` in `folder`: one separator between them, also when the folder is
// the root ("/").
std::string joinPath(const std::string& folder, const std::string& name);

// Whether the name ends in `extension` (".cue"), in any case, after a name.
bool hasExtension(const std::string& fileName, const char* extension);
// An .m3u or .m3u8 playlist, in any case.
bool isPlaylist(const std::string& fileName);

// Whether `name` matches `pattern`, where "*" stands for any run of bytes and
// "?" for any one byte; case counts.
bool matchesPattern(const std::string& name, const std::string& pattern);

struct WalkOptions {
  bool includeHidden = false;         // hidden and system names are walked too
  std::vector<std::string> excluded;  // patterns of names never walked
};

class FolderWalk {
 public:
  // Called for each folder entered, with its path ("top", then "top/sub"...).
  using Visitor = std::function<void(const std::string& folder, const FolderContents& contents)>;

  FolderWalk(ScanReport& report, WalkOptions options, Visitor visitor)
      : report_(report), options_(std::move(options)), visitor_(std::move(visitor)) {}

  // Walks `top`. False, with `error` set to an errno value, when `top`
  // itself is not a folder that can be listed.
  bool walk(const std::string& top, int& error);

 private:
  struct Visited {
    unsigned long long device, index;
    bool operator<(const Visited& other) const {
      return device != other.device ? device < other.device : index < other.index;
    }
  };
  bool enter(const std::string& folder, int& error);
  bool skipped(const std::string& name, bool isFolder) const;

  ScanReport& report_;
  WalkOptions options_;
  Visitor visitor_;
  std::set<Visited> visited_;
};

}  // namespace dorvil_cli
