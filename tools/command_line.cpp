#include "command_line.h"

#include <cstdio>

namespace dorvil_cli {

const char kUsage[] =
    "usage: dorvil [options] TEMPLATE OUTPUT [ALBUMS_FILE]\n"
    "       dorvil [options] --scan FOLDER TEMPLATE OUTPUT\n"
    "       dorvil [options] --scan FOLDER --list\n"
    "\n"
    "Renders TEMPLATE into OUTPUT over the albums listed in ALBUMS_FILE (no albums\n"
    "when it is left out; '-' reads standard input). OUTPUT '-' writes the page to\n"
    "standard output. An existing OUTPUT file is replaced only once the whole page\n"
    "was written. OUTPUT may not be TEMPLATE or ALBUMS_FILE.\n"
    "\n"
    "ALBUMS_FILE holds one album per line (LF or CR LF; empty lines are skipped).\n"
    "Its fields are separated by TAB: artist, album, genre, year, playlist path,\n"
    "cover path, then the title and the path of each track. An empty field (or one\n"
    "of a single space) stays empty in the template. The library separates fields\n"
    "at the byte 0xA7, so a field that holds it (a c with cedilla is C3 A7 in\n"
    "UTF-8, the section sign is A7 in Latin-1) is refused, naming its line and\n"
    "field, unless --replace-a7 is given.\n"
    "\n"
    "With --scan, the albums come from the tags of the audio files under FOLDER\n"
    "(read with TagLib; symbolic links followed, a folder reached twice entered\n"
    "once). Tracks are grouped by album artist (else artist) and album; a track\n"
    "without an album tag belongs to its folder's album, named after the folder.\n"
    "Genre and year are the tracks' most common ones; the playlist is an .m3u or\n"
    ".m3u8 file and the cover folder.jpg, cover.jpg, cover.png or front.* in a\n"
    "folder of the album's tracks. A title falls back to the file name. Tracks\n"
    "are ordered by disc, track number and file name; albums by artist, year and\n"
    "album. Paths start with FOLDER as given. A summary on standard error counts\n"
    "the albums, the tracks and what was skipped, naming the first few of each.\n"
    "A field that holds the byte 0xA7 after conversion (a section sign in\n"
    "Windows-1252, the second byte of many letters in UTF-8) is named with its\n"
    "file, and no page is written, unless --replace-a7 is given.\n"
    "\n"
    "options:\n"
    "  -r, --raw           each line is a record exactly as the host application\n"
    "                      sends it: fields separated by the byte 0xA7, records\n"
    "                      separated by LF; a trailing CR is dropped. Empty fields\n"
    "                      vanish, so the host writes an empty field as one space.\n"
    "  --replace-a7=TEXT   write TEXT (which may be empty) in place of each byte\n"
    "                      0xA7 inside a TAB-separated or a scanned field\n"
    "  --scan FOLDER       take the albums from the audio files under FOLDER\n"
    "  --list              with --scan: write the albums to standard output as an\n"
    "                      ALBUMS_FILE (TAB-separated) instead of rendering\n"
    "  --code-page=NAME    with --scan: the code page of the texts and paths given\n"
    "                      to the template, windows-1252 (the default, what the\n"
    "                      host application sends and the examples declare) or\n"
    "                      utf-8. A character windows-1252 cannot hold becomes\n"
    "                      '?', reported once per field; control characters such\n"
    "                      as TAB and line ends become a space\n"
    "  --paths=STYLE       with --scan: how paths are written, windows (the\n"
    "                      default: with backslashes, as the host application\n"
    "                      sends them and as @filename and @filepath split them)\n"
    "                      or native (as this system writes them)\n"
    "  -h, --help          show this text and exit\n"
    "  --version           show the version and exit\n"
    "  --                  end of options\n"
    "\n"
    "Template messages are written to standard error, one per line (line ends in a\n"
    "message shown as \\n); a message repeated in a row is shown once with its count.\n"
    "Progress is shown when standard error is a terminal.\n"
    "\n"
    "Exit status: 0 rendered; 1 rendered, but the template reported messages;\n"
    "2 the page was not written, or not completely: a file could not be opened,\n"
    "read or written, or the command line is wrong. Files skipped by --scan do not\n"
    "change the status; a renderer built without TagLib refuses --scan (status 2).\n"
    "\n"
    "The template language: docs/template-language.md in the source tree.\n";

namespace {

const char kReplaceA7[] = "--replace-a7=";
const char kScan[] = "--scan=";
const char kCodePage[] = "--code-page=";
const char kPaths[] = "--paths=";
const char kList[] = "--list=";
const char kSort[] = "--sort=";

bool endsWithJson(const std::string& path) {
  if (path.size() < 5) return false;
  std::string end = path.substr(path.size() - 5);
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".json";
}

// The value of "--name=VALUE" in `value` when `argument` starts with `prefix`.
bool optionValue(const std::string& argument, const char* prefix, std::size_t prefixSize,
                 std::string& value) {
  if (argument.compare(0, prefixSize - 1, prefix) != 0) return false;
  value = argument.substr(prefixSize - 1);
  return true;
}

bool fail(const std::string& message) {
  std::fprintf(stderr, "dorvil: %s\n", message.c_str());
  return false;
}

}  // namespace

bool parseCommandLine(int argc, char** argv, CommandLine& options) {
  bool optionsEnded = false;
  bool scanOnly = false;  // an option that means something with --scan only
  bool codePageGiven = false;
  std::string value;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      options.paths.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "-h" || argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "-r" || argument == "--raw") {
      options.albums.format = AlbumsFormat::Raw;
    } else if (optionValue(argument, kReplaceA7, sizeof kReplaceA7, value)) {
      options.albums.replaceA7 = true;
      options.albums.a7Replacement = value;
      if (value.find('\xA7') != std::string::npos) {
        return fail("the text of --replace-a7 may not hold the byte 0xA7 itself");
      }
    } else if (argument == "--scan" || optionValue(argument, kScan, sizeof kScan, value)) {
      if (options.scan) return fail("--scan may be given once");
      if (argument == "--scan") {
        if (i + 1 >= argc) return fail("--scan needs a FOLDER");
        value = argv[++i];
      }
      if (value.empty()) return fail("--scan needs a FOLDER");
      options.scan = true;
      options.scanFolder = value;
    } else if (argument == "--list" || optionValue(argument, kList, sizeof kList, value)) {
      if (argument != "--list" && value != "json" && value != "tab")
        return fail("unknown list form '" + value + "' (json or tab)");
      options.list = true;
      options.listTab = argument != "--list" && value == "tab";
      scanOnly = true;
    } else if (argument == "--json") {
      options.jsonAlbums = true;
    } else if (optionValue(argument, kSort, sizeof kSort, value)) {
      if (!albumOrderFromName(value, options.sort.order))
        return fail("unknown album order '" + value + "' (artist, year, album or added)");
      scanOnly = true;
    } else if (argument == "--ignore-the") {
      options.sort.ignoreThe = true;
      scanOnly = true;
    } else if (optionValue(argument, kCodePage, sizeof kCodePage, value)) {
      if (!codePageFromName(value, options.scanOptions.codePage)) {
        return fail("unknown code page '" + value + "' (windows-1252 or utf-8)");
      }
      codePageGiven = true;
    } else if (optionValue(argument, kPaths, sizeof kPaths, value)) {
      if (value == "windows") {
        options.scanOptions.pathStyle = PathStyle::Windows;
      } else if (value == "native") {
        options.scanOptions.pathStyle = PathStyle::Native;
      } else {
        return fail("unknown path style '" + value + "' (windows or native)");
      }
      scanOnly = true;
    } else {
      return fail("unknown option '" + argument + "'");
    }
  }
  if (options.help || options.version) return true;
  if (options.albums.replaceA7 && options.albums.format == AlbumsFormat::Raw) {
    return fail("--replace-a7 applies to TAB-separated albums, not to --raw records");
  }
  options.sort.codePage = options.scanOptions.codePage;
  if (!options.scan) {
    if (scanOnly) return fail("--list, --paths, --sort and --ignore-the apply to --scan only");
    if (options.paths.size() < 2 || options.paths.size() > 3) {
      return fail("expected TEMPLATE OUTPUT [ALBUMS_FILE]");
    }
    if (options.paths.size() == 3 && endsWithJson(options.paths[2])) options.jsonAlbums = true;
    if (options.jsonAlbums && options.albums.format == AlbumsFormat::Raw)
      return fail("--raw and --json name two forms of ALBUMS_FILE; give one");
    if (codePageGiven && !options.jsonAlbums)
      return fail("--code-page applies to --scan and to a JSON ALBUMS_FILE only");
    return true;
  }
  if (options.albums.format == AlbumsFormat::Raw || options.jsonAlbums)
    return fail("--raw and --json apply to an albums file, not to --scan");
  if (options.albums.replaceA7 && !options.listTab)
    return fail("--replace-a7 applies to --scan only with --list=tab (the scan passes fields whole)");
  if (options.list && !options.listTab && options.scanOptions.codePage != CodePage::Utf8)
    return fail("--list writes JSON, which is UTF-8; --list=tab writes windows-1252");
  if (options.list && !options.paths.empty()) return fail("--scan FOLDER --list takes no TEMPLATE or OUTPUT");
  if (!options.list && options.paths.size() != 2) return fail("expected --scan FOLDER TEMPLATE OUTPUT");
  return true;
}

}  // namespace dorvil_cli
