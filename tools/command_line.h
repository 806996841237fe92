// The renderer's command line: its options, their checks and the help text.
#pragma once

#include <string>
#include <vector>

#include "albums_file.h"
#include "scan/scanner.h"

namespace dorvil_cli {

struct CommandLine {
  bool help = false;
  bool version = false;
  AlbumsOptions albums;
  // --macro-messages: the library also sends what macro bodies report.
  bool macroMessages = false;
  // --scan FOLDER: the albums come from the tags of the files under it.
  bool scan = false;
  std::string scanFolder;
  // --list: the scanned albums are written to standard output, as JSON
  // (the lossless form) or in the TAB form (--list=tab).
  bool list = false;
  bool listTab = false;
  ScanOptions scanOptions;
  SortOptions sort;
  // --allow-empty: a scan that finds no album still writes its page.
  bool allowEmpty = false;
  // ALBUMS_FILE is JSON: named *.json, or --json.
  bool jsonAlbums = false;
  // TEMPLATE OUTPUT [ALBUMS_FILE], or TEMPLATE OUTPUT with --scan, or
  // nothing with --scan --list.
  std::vector<std::string> paths;
};

// The help text; `docsPath` is where the template-language reference is
// installed (empty when it is not known).
std::string usage(const std::string& docsPath);

// Returns false (after saying why, in one line) when the command line is
// wrong.
bool parseCommandLine(int argc, char** argv, CommandLine& options);

}  // namespace dorvil_cli
