/*
 * Turns argv into a CommandLine and supplies the help text. parseCommandLine works in two stages:
 * a loop checks each option's own value and stores it, then the tests after the loop judge how the
 * options combine, which is not known before the last argument. The option helpers write to a
 * string shared by the whole loop, and one that takes its value from the next argument also moves
 * the loop's index past it. Every refusal by the parser goes through fail, which prints one line
 * to standard error and gives the false that is returned.
 */
#include "command_line.h"

#include <cstdio>
#include <string>

namespace dorvil_cli {

namespace {

// The limits in this text are plain characters, not taken from the code: 1 to 256 repeats
// kMostThreads, and 16 to 4096 repeats the test in thumbnailSizeFromText. A change to either has
// to be made here too.
const char kUsage[] =
    "usage: dorvil [options] TEMPLATE OUTPUT [ALBUMS_FILE]\n"
    "       dorvil [options] --scan FOLDER TEMPLATE OUTPUT\n"
    "       dorvil [options] --scan FOLDER --list[=json|tab]\n"
    "\n"
    "Renders TEMPLATE into OUTPUT over the albums listed in ALBUMS_FILE (no albums\n"
    "when it is left out; '-' reads standard input). OUTPUT '-' writes the page to\n"
    "standard output. An existing OUTPUT file is replaced only once the whole page\n"
    "was written. OUTPUT may not be TEMPLATE or ALBUMS_FILE.\n"
    "\n"
    "ALBUMS_FILE named *.json (or given with --json) is the lossless form that\n"
    "--list writes: {\"albums\": [...]}, each album an object with the keys a\n"
    "template sees (artist, album, genre, year, playlistpath, coverpath, folder,\n"
    "tracks; each track title, trackpath, artist, tracknumber, discnumber,\n"
    "duration), every field whole. Otherwise it holds one album per line (LF or\n"
    "CR LF; empty lines are skipped), its fields separated by TAB: artist, album,\n"
    "genre, year, playlist path, cover path, then the title and the path of each\n"
    "track. An empty field (or one of a single space) stays empty in the template.\n"
    "Such lines reach the library as records, whose fields it separates at the\n"
    "byte 0xA7, so a field that holds it (a c with cedilla is C3 A7 in UTF-8, the\n"
    "section sign is A7 in Latin-1) is refused, naming its line and field, unless\n"
    "--replace-a7 is given.\n"
    "\n"
    "With --scan, the albums come from the tags of the audio files under FOLDER\n"
    "(read with TagLib; symbolic links followed, a folder reached twice entered\n"
    "once). An album is the tracks of one album title in one folder (disc folders\n"
    "such as CD1 or Disc 2 count as their parent and give the disc number), or of\n"
    "one release identifier wherever they lie; its artist is the album artist,\n"
    "else \"Various Artists\" for a compilation, else the artist most of its tracks\n"
    "share. A track without an album tag belongs to its folder's album, named\n"
    "after the folder. Genre and year are the tracks' most common ones; the\n"
    "playlist is an .m3u or .m3u8 file in a folder of the album's tracks. The\n"
    "cover is a picture named folder, cover, front, album or albumart (.jpg,\n"
    ".jpeg, .png or .webp, any case) in the album's folder (for disc folders,\n"
    "their parent) or the tracks' folders, else their largest picture, else with\n"
    "--covers the picture in the tracks' tags. A title falls back to the file\n"
    "name. Tracks are ordered by disc, track number and file name; albums\n"
    "as --sort says. Texts are composed (NFC); paths start with FOLDER as given.\n"
    "The albums reach the library with their fields separated, so no field is\n"
    "refused. Hidden files and folders, ._* resource files, .Trash-* and system\n"
    "folders such as @eaDir are skipped; video files without audio tags are not\n"
    "music. A summary on standard error counts the albums, the tracks and what\n"
    "was skipped or could not be read, naming the first few of each.\n"
    "\n"
    "options:\n"
    "  -r, --raw           each line is a record exactly as the host application\n"
    "                      sends it: fields separated by the byte 0xA7, records\n"
    "                      separated by LF; a trailing CR is dropped. Empty fields\n"
    "                      vanish, so the host writes an empty field as one space.\n"
    "  --json              ALBUMS_FILE is JSON whatever its name\n"
    "  --replace-a7=TEXT, --replace-a7 TEXT\n"
    "                      write TEXT (which may be empty) in place of each byte\n"
    "                      0xA7 inside a TAB-separated field (also --list=tab);\n"
    "                      in UTF-8 text, of the whole character that holds it\n"
    "  --macro-messages    also show the messages of macro bodies (the library\n"
    "                      drops them otherwise), each naming its macro and the\n"
    "                      line of the call\n"
    "  --scan FOLDER       take the albums from the audio files under FOLDER\n"
    "  --list[=FORM]       with --scan: write the albums to standard output as an\n"
    "                      ALBUMS_FILE instead of rendering: json (the default,\n"
    "                      UTF-8, every field whole) or tab\n"
    "  --code-page=NAME    with --scan or a JSON ALBUMS_FILE: the code page of the\n"
    "                      texts and paths given to the template, utf-8 (the\n"
    "                      default) or windows-1252 (what the host application\n"
    "                      sends). A character windows-1252 cannot hold becomes\n"
    "                      '?', reported once per field; control characters such\n"
    "                      as TAB and line ends become a space\n"
    "  --paths=STYLE       with --scan: how paths are written, native (the\n"
    "                      default: as this system writes them) or windows (with\n"
    "                      backslashes, as the host application sends them)\n"
    "  --sort=ORDER        with --scan: albums by artist (the default: then year\n"
    "                      and album), year, album, or added (newest folder\n"
    "                      first); accents and case do not count, numbers go by\n"
    "                      value, albums without an artist or a year come last\n"
    "  --ignore-the        with --scan: a leading \"The \" does not count in the\n"
    "                      order of artists\n"
    "  --exclude PATTERN   with --scan: skip files and folders whose name matches\n"
    "                      PATTERN (* any text, ? any character); may be repeated\n"
    "  --include-hidden    with --scan: walk hidden names (.name) and system\n"
    "                      folders (@eaDir, $RECYCLE.BIN...), skipped by default\n"
    "  --cache FILE        with --scan: keep the tags read in FILE, and take those\n"
    "                      of files unchanged since (same path, size and time)\n"
    "                      from it, so that a scan again reads only what changed\n"
    "  --covers DIR        with --scan: take the cover out of the tracks' tags\n"
    "                      (ID3, FLAC, MP4, Vorbis pictures) for albums without a\n"
    "                      picture file, into DIR (made where missing), named\n"
    "                      after its content, so a scan again reuses it and\n"
    "                      albums with the same art share one file\n"
    "  --thumbnails SIZE   with --scan and --covers: the cover paths name copies\n"
    "                      in DIR scaled to at most SIZE pixels (16 to 4096),\n"
    "                      made once; smaller pictures are used as they are\n"
    "  --allow-empty       with --scan: write the page (or list) also when no\n"
    "                      album was found; otherwise nothing is written (status 2)\n"
    "  --threads N         with --scan: read the tags of N files at a time, each\n"
    "                      on a thread of its own (1 to 256; the default: one per\n"
    "                      processor); the albums are the same whatever N is\n"
    "  -h, --help          show this text and exit\n"
    "  --version           show the version and exit\n"
    "  --                  end of options\n"
    "\n"
    "Template messages are written to standard error, one per line (line ends in a\n"
    "message shown as \\n); a message repeated in a row is shown once with its count.\n"
    "Below a message, lines that start with 'hint:' are the renderer's guesses at\n"
    "its cause (an unclosed block, a misspelt name, a function's arguments).\n"
    "Progress is shown when standard error is a terminal.\n"
    "\n"
    "Exit status: 0 rendered; 1 rendered, but the template reported messages;\n"
    "2 the page was not written, or not completely: a file could not be opened,\n"
    "read or written, or the command line is wrong. Files skipped by --scan do not\n"
    "change the status; a renderer built without TagLib refuses --scan (status 2).\n"
    "\n";

// These are arrays rather than pointers so that sizeof gives their length, final zero included;
// optionValue takes that one off again. For "--list=" sizeof is 8 and seven characters are
// compared.
const char kReplaceA7[] = "--replace-a7=";
const char kCodePage[] = "--code-page=";
const char kPaths[] = "--paths=";
const char kList[] = "--list=";
const char kSort[] = "--sort=";

// Only ASCII capitals are lowered, by hand, so the locale plays no part: "Albums.JSON" matches.
bool endsWithJson(const std::string& path) {
  // Without this test the start given to substr would wrap below zero for a short path, and substr
  // would throw.
  if (path.size() < 5) return false;
  std::string end = path.substr(path.size() - 5);
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".json";
}

// The value of "--name=VALUE" in `value` when `argument` starts with `prefix`.
bool optionValue(const std::string& argument, const char* prefix, std::size_t prefixSize,
                 std::string& value) {
  // The prefix includes the '=', so a bare "--list" does not match here and callers that allow it
  // test for it themselves. "--list=" does match, with an empty value that the caller has to
  // judge.
  if (argument.compare(0, prefixSize - 1, prefix) != 0) return false;
  value = argument.substr(prefixSize - 1);
  return true;
}

// "--name VALUE" or "--name=VALUE": whether `argument` is that option, with
// its value in `value` (empty when the command line ends first).
bool optionWithValue(const std::string& argument, const std::string& name, int argc, char** argv, int& i,
                     std::string& value) {
  if (argument == name) {
    // The next argument is taken whatever it looks like: "--scan --list" scans a folder named
    // "--list". Advancing i keeps the loop from reading the value again as a path or an option.
    value = i + 1 < argc ? argv[++i] : "";
    return true;
  }
  // Comparing one character more than the name takes in the '=', so a longer option with the same
  // beginning is not mistaken for this one: "--scanner" does not match "--scan=".
  if (argument.compare(0, name.size() + 1, name + "=") != 0) return false;
  value = argument.substr(name.size() + 1);
  return true;
}

// More threads than this would only wait for the disk and each other.
constexpr unsigned kMostThreads = 256;

// "--threads N": N a number of threads, 1 to kMostThreads.
bool threadCount(const std::string& text, unsigned& threads) {
  // Digits only and at most three of them, so std::stoul cannot throw, and the signs and leading
  // spaces it would accept are refused. "0" and "300" pass here and fail the range test below;
  // "0256" fails here, for its length.
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const unsigned count = static_cast<unsigned>(std::stoul(text));
  if (count < 1 || count > kMostThreads) return false;
  // Written only once the number is known to be in range, so a refused text leaves the caller's
  // setting as it was.
  threads = count;
  return true;
}

// Four digits at most, for the same reason as in threadCount. No accepted size is 0, which lets
// parseCommandLine read 0 as no thumbnails wanted.
bool thumbnailSizeFromText(const std::string& text, unsigned& size) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  // Set before the range is tested, unlike in threadCount: "5000" leaves 5000 in size and returns
  // false, so size counts only when the result is true.
  size = static_cast<unsigned>(std::stoul(text));
  return size >= 16 && size <= 4096;
}

// The result is false in every case, so that a caller can report and give up in one statement,
// "return fail(...)".
bool fail(const std::string& message) {
  std::fprintf(stderr, "dorvil: %s\n", message.c_str());
  return false;
}

}  // namespace

std::string usage(const std::string& docsPath) {
  std::string text = kUsage;
  text += "The template language: docs/template-language.md in the source tree";
  // With no docsPath the sentence ends at "source tree."; otherwise it runs on to a second line
  // that names the installed copy.
  text += docsPath.empty() ? std::string(".\n") : ",\n" + docsPath + " once installed.\n";
  text += "This program: man dorvil.\n";
  return text;
}

// On false, options may be partly filled, since each value is stored as its argument is read, and
// must not be used. A repeated option replaces its earlier value, except that --exclude adds up
// and a second --scan is refused.
bool parseCommandLine(int argc, char** argv, CommandLine& options) {
  bool optionsEnded = false;
  bool scanOnly = false;  // an option that means something with --scan only
  // The code page has a default, so its value does not tell whether the option was given. This
  // does, and naming the default counts too: "--code-page=utf-8" with a TAB file is refused.
  bool codePageGiven = false;
  std::string value;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // A lone "-" is a path because it names a standard stream as OUTPUT or ALBUMS_FILE. Paths are
    // only collected here; how many are allowed depends on --scan, which may still follow.
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      options.paths.push_back(argument);
    } else if (argument == "--") {
      // From here on even "-page.html" is a path, and a second "--" is one as well.
      optionsEnded = true;
    } else if (argument == "-h" || argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "-r" || argument == "--raw") {
      options.albums.format = AlbumsFormat::Raw;
    } else if (argument == "--macro-messages") {
      options.macroMessages = true;
    } else if (argument == "--replace-a7" || optionValue(argument, kReplaceA7, sizeof kReplaceA7, value)) {
      if (argument == "--replace-a7") {
        // optionWithValue gives an empty value when the command line ends, which would not do
        // here: an empty TEXT is allowed and simply drops the bytes, so a missing one has to be
        // told apart from it.
        if (i + 1 >= argc) return fail("--replace-a7 needs a TEXT (which may be empty)");
        value = argv[++i];
      }
      options.albums.replaceA7 = true;
      options.albums.a7Replacement = value;
      // The text ends up inside a record that is split at 0xA7, so the byte would cut the field in
      // two and shift the later ones. The search is by bytes: a "ç" in UTF-8, C3 A7, is refused as
      // well.
      if (value.find('\xA7') != std::string::npos) {
        return fail("the text of --replace-a7 may not hold the byte 0xA7 itself");
      }
    } else if (optionWithValue(argument, "--scan", argc, argv, i, value)) {
      if (options.scan) return fail("--scan may be given once");
      // Covers both "--scan=" and a "--scan" that ends the command line.
      if (value.empty()) return fail("--scan needs a FOLDER");
      options.scan = true;
      options.scanFolder = value;
    } else if (argument == "--list" || optionValue(argument, kList, sizeof kList, value)) {
      // The bare form has to be tested first, here and for listTab, because value then still holds
      // what an earlier option left: after "--exclude tab --list" it is "tab", yet JSON is meant.
      if (argument != "--list" && value != "json" && value != "tab")
        return fail("unknown list form '" + value + "' (json or tab)");
      options.list = true;
      options.listTab = argument != "--list" && value == "tab";
      scanOnly = true;
    } else if (argument == "--json") {
      options.jsonAlbums = true;
    } else if (optionValue(argument, kSort, sizeof kSort, value)) {
      // --sort, like --code-page and --paths, is known only with '=': "--sort year" ends as an
      // unknown option.
      if (!albumOrderFromName(value, options.sort.order))
        return fail("unknown album order '" + value + "' (artist, year, album or added)");
      scanOnly = true;
    } else if (optionWithValue(argument, "--exclude", argc, argv, i, value)) {
      if (value.empty()) return fail("--exclude needs a PATTERN");
      // Each --exclude adds a pattern to the earlier ones.
      options.scanOptions.walk.excluded.push_back(value);
      scanOnly = true;
    } else if (optionWithValue(argument, "--cache", argc, argv, i, value)) {
      if (value.empty()) return fail("--cache needs a FILE");
      options.scanOptions.cachePath = value;
      scanOnly = true;
    } else if (optionWithValue(argument, "--threads", argc, argv, i, value)) {
      if (!threadCount(value, options.scanOptions.threads))
        return fail("--threads needs a number from 1 to " + std::to_string(kMostThreads));
      scanOnly = true;
    } else if (optionWithValue(argument, "--covers", argc, argv, i, value)) {
      if (value.empty()) return fail("--covers needs a DIR");
      options.scanOptions.coversFolder = value;
      scanOnly = true;
    } else if (optionWithValue(argument, "--thumbnails", argc, argv, i, value)) {
      if (!thumbnailSizeFromText(value, options.scanOptions.thumbnailSize))
        return fail("--thumbnails needs a SIZE in pixels from 16 to 4096, not '" + value + "'");
      scanOnly = true;
    } else if (argument == "--include-hidden") {
      options.scanOptions.walk.includeHidden = true;
      scanOnly = true;
    } else if (argument == "--allow-empty") {
      options.allowEmpty = true;
      scanOnly = true;
    } else if (argument == "--ignore-the") {
      options.sort.ignoreThe = true;
      scanOnly = true;
    } else if (optionValue(argument, kCodePage, sizeof kCodePage, value)) {
      if (!codePageFromName(value, options.scanOptions.codePage)) {
        return fail("unknown code page '" + value + "' (windows-1252 or utf-8)");
      }
      // Does not set scanOnly, because a JSON albums file takes a code page too.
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
      // Short options cannot be joined, so "-rh" ends here.
      return fail("unknown option '" + argument + "'");
    }
  }
  // Returned before the tests of combinations, so "--help" needs no paths. The loop has still read
  // every argument: "--help --bogus" is refused.
  if (options.help || options.version) return true;
  // In a raw record the 0xA7 bytes are the separators themselves, so replacing them would run its
  // fields together.
  if (options.albums.replaceA7 && options.albums.format == AlbumsFormat::Raw) {
    return fail("--replace-a7 applies to TAB-separated albums, not to --raw records");
  }
  // Copied after the loop, so that the sort gets the chosen code page whether --code-page came
  // before or after --sort.
  options.sort.codePage = options.scanOptions.codePage;
  if (!options.scan) {
    // Tested before the number of paths, so that someone who forgot --scan is told so:
    // "--list=tab" alone would otherwise be answered with a request for TEMPLATE and OUTPUT.
    if (scanOnly) {
      return fail(
          "the options of --scan (--list, --paths, --sort, --ignore-the, --exclude, --include-hidden, "
          "--cache, --allow-empty, --threads, --covers, --thumbnails) apply to --scan only");
    }
    if (options.paths.size() < 2 || options.paths.size() > 3) {
      return fail("expected TEMPLATE OUTPUT [ALBUMS_FILE]");
    }
    // Has to come before the next two tests, which read jsonAlbums: with "a.json" as third path,
    // --raw is refused and --code-page accepted, just as if --json had been given.
    if (options.paths.size() == 3 && endsWithJson(options.paths[2])) options.jsonAlbums = true;
    if (options.jsonAlbums && options.albums.format == AlbumsFormat::Raw)
      return fail("--raw and --json name two forms of ALBUMS_FILE; give one");
    // The texts of TAB and raw lines are handed on as the bytes they are, with no conversion that
    // a code page could steer.
    if (codePageGiven && !options.jsonAlbums)
      return fail("--code-page applies to --scan and to a JSON ALBUMS_FILE only");
    return true;
  }
  if (options.albums.format == AlbumsFormat::Raw || options.jsonAlbums)
    return fail("--raw and --json apply to an albums file, not to --scan");
  // listTab is true only after --list=tab, so this refuses both a rendering scan and a JSON list,
  // where a field may hold the byte.
  if (options.albums.replaceA7 && !options.listTab)
    return fail("--replace-a7 applies to --scan only with --list=tab (the scan passes fields whole)");
  // Tests the value rather than codePageGiven, so "--list --code-page=utf-8" passes.
  if (options.list && !options.listTab && options.scanOptions.codePage != CodePage::Utf8)
    return fail("--list writes JSON, which is UTF-8; --list=tab writes windows-1252");
  // A size of 0 means --thumbnails was not given. Waiting until after the loop lets --covers come
  // after --thumbnails.
  if (options.scanOptions.thumbnailSize != 0 && options.scanOptions.coversFolder.empty())
    return fail("--thumbnails needs --covers DIR, where the scaled copies are kept");
  // A list goes to standard output and renders nothing, so it has no use for a path. Without
  // --list exactly two are needed: the scan supplies the albums, and a third path, an ALBUMS_FILE,
  // is refused.
  if (options.list && !options.paths.empty()) return fail("--scan FOLDER --list takes no TEMPLATE or OUTPUT");
  if (!options.list && options.paths.size() != 2) return fail("expected --scan FOLDER TEMPLATE OUTPUT");
  return true;
}

}  // namespace dorvil_cli
