// The walk over a music folder: every folder below it once, depth first,
// names in byte order (so that a scan gives the same albums in the same order
// on every run), with what each folder holds for the scanner: its audio
// files, its playlist and its cover picture.
//
// Symbolic links are followed, but a folder already entered (the same device
// and file number, such as a link back to the top) is not entered again.
// Nothing stops the walk: a folder that cannot be listed, a link that leads
// nowhere or an audio name on something that is not a file is reported and
// passed over.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "scan_report.h"

namespace dorvil_cli {

struct FolderContents {
  // File names (not paths) in byte order.
  std::vector<std::string> audioFiles;
  // File names; empty when the folder has none.
  std::string playlist;
  std::string cover;
};

// `name` in `folder`: one separator between them, also when the folder is
// the root ("/").
std::string joinPath(const std::string& folder, const std::string& name);

// Which name a folder's cover picture has: folder.jpg before cover.jpg
// before cover.png before front.* (any extension); -1 for none of them.
// Case is ignored, as Windows does.
int coverRank(const std::string& fileName);
// An .m3u or .m3u8 playlist, in any case.
bool isPlaylist(const std::string& fileName);

class FolderWalk {
 public:
  // Called for each folder entered, with its path ("top", then "top/sub"...).
  using Visitor = std::function<void(const std::string& folder, const FolderContents& contents)>;

  FolderWalk(ScanReport& report, Visitor visitor) : report_(report), visitor_(std::move(visitor)) {}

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

  ScanReport& report_;
  Visitor visitor_;
  std::set<Visited> visited_;
};

}  // namespace dorvil_cli
