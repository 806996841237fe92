// dorvil: renders a template over an album list from the command line, for
// people who do not have the host application. It drives the shared library
// through its exported functions only, as the host does.
//
// The library renders a template it cannot open as an empty one, in
// silence, so every input is checked here first, and nothing is written
// unless all of them are usable. A page the library could not write whole
// (it says so in a message) never replaces a good one.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "a7_replacement.h"
#include "album_entry.h"
#include "albums_file.h"
#include "albums_json.h"
#include "command_line.h"
#include "dorvil.h"
#include "message_hints.h"
#include "message_log.h"
#include "output_target.h"
#include "platform.h"
#include "progress_pace.h"
#include "scan/scanner.h"
#include "scan/tag_reader.h"
#include "scan/thumbnails.h"

namespace {

namespace platform = dorvil_cli::platform;

enum ExitStatus { kRendered = 0, kRenderedWithMessages = 1, kCannotRun = 2 };

void reportFileError(const char* what, const std::string& path, int error) {
  std::fprintf(stderr, "dorvil: cannot %s '%s': %s\n", what, path.c_str(), std::strerror(error));
}

// Reads up to `limit` bytes of the stream into `text`; false when a read failed.
bool readWholeStream(std::FILE* file, std::string& text, std::size_t limit = SIZE_MAX) {
  char chunk[65536];
  std::size_t count;
  while (text.size() < limit && (count = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    text.append(chunk, count);
  return std::ferror(file) == 0;
}

// Templates larger than this get no hints that need their text.
constexpr std::size_t kLargestTemplateForHints = 16u << 20;

// Reads the template (a directory is refused too) into `text` for the
// hints: empty when it is too large to look through.
bool readTemplate(const std::string& path, std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    reportFileError("read template", path, errno);
    return false;
  }
  const bool failed = !readWholeStream(file, text, kLargestTemplateForHints + 1);
  const int error = errno;
  std::fclose(file);
  if (failed) reportFileError("read template", path, error);
  if (text.size() > kLargestTemplateForHints) text.clear();
  return !failed;
}

bool readAlbumsText(const std::string& path, std::string& text) {
  if (path == "-") {
    platform::useBinaryMode(stdin);
    if (readWholeStream(stdin, text)) return true;
    reportFileError("read albums from", "standard input", errno);
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    reportFileError("read albums file", path, errno);
    return false;
  }
  const bool read = readWholeStream(file, text);
  const int error = errno;
  std::fclose(file);
  if (!read) reportFileError("read albums file", path, error);
  return read;
}

// True (after saying so) when OUTPUT is the file `path` names, which the
// render would destroy; `what` names it in the message. "-" stands for
// standard output as OUTPUT, and for standard input as the other file when
// `dashIsStandardInput`.
bool isSameFile(const std::string& output, const std::string& path, bool dashIsStandardInput,
                const char* what) {
  using platform::FileKind;
  using platform::StandardStream;
  const platform::FileStatus outputStatus = output == "-"
                                                ? platform::statusOfStandardStream(StandardStream::Output)
                                                : platform::statusOfPath(output);
  const platform::FileStatus otherStatus = path == "-" && dashIsStandardInput
                                               ? platform::statusOfStandardStream(StandardStream::Input)
                                               : platform::statusOfPath(path);
  if (outputStatus.kind != FileKind::Regular) return false;
  if (otherStatus.kind == FileKind::Missing || otherStatus.kind == FileKind::Failed) return false;
  if (outputStatus.device != otherStatus.device || outputStatus.index != otherStatus.index) return false;
  std::fprintf(stderr, "dorvil: OUTPUT '%s' is the same file as the %s '%s'\n", output.c_str(), what,
               path.c_str());
  return true;
}

// The callbacks have no user pointer, so their state lives here.
bool progressLineOpen = false;
int32_t progressLineKind = 0;
bool showProgress = false;
// What the progress line would show now waits in `progressPending` until a
// redraw is due, or until the line ends.
std::string progressPending;
dorvil_cli::ProgressPace progressPace;
dorvil_cli::MessageLog messageLog(stderr);
// Why the page is not whole, when the library said so.
std::string pageFailure;

void drawProgress() {
  std::fputs(progressPending.c_str(), stderr);
  std::fflush(stderr);
  progressPending.clear();
  progressPace.drawn();
}

void endProgressLine() {
  if (!progressLineOpen) return;
  if (!progressPending.empty()) drawProgress();
  std::fputc('\n', stderr);
  progressLineOpen = false;
}

void onProgress(int32_t kind, int32_t first, int32_t second) {
  if (!showProgress) return;
  // A line is rewritten only by reports of its own kind, so the album count
  // stays on screen once the template starts sending its own.
  if (kind != progressLineKind) endProgressLine();
  progressLineKind = kind;
  // Kind 1 counts albums from 0 to the last index; kind 2 is whatever pair of
  // numbers the template sends through @progress.
  char line[64];
  if (kind == 1) {
    std::snprintf(line, sizeof line, "\ralbums: %lld/%lld", static_cast<long long>(first) + 1,
                  static_cast<long long>(second) + 1);
  } else {
    std::snprintf(line, sizeof line, "\rprogress: %ld/%ld", static_cast<long>(first),
                  static_cast<long>(second));
  }
  progressPending = line;
  const bool lastAlbum = kind == 1 && first == second;
  if (!progressLineOpen || lastAlbum || progressPace.due()) drawProgress();
  progressLineOpen = true;
}

bool startsWith(const std::string& text, const char* start) {
  return text.compare(0, std::strlen(start), start) == 0;
}

// The library's messages that say the page is not whole are output errors:
// the renderer reports them in its own form, naming OUTPUT as given rather
// than the temporary file the library wrote.
void onComment(const char* text) {
  endProgressLine();
  const std::string message = text;
  static const char kCannotWrite[] = "KIV : Parsing [Error: cannot write output file '";
  if (startsWith(message, kCannotWrite)) {
    // The path may hold anything; the reason, from the system, never "': ".
    const std::size_t reason = message.rfind("': ");
    const bool found = reason != std::string::npos && reason >= sizeof kCannotWrite - 1;
    pageFailure = !found ? std::string("the page could not be written")
                         : message.substr(reason + 3, message.size() - reason - 4);
    return;
  }
  if (message == "KIV : Parsing [Error: output incomplete, memory exhausted]") {
    pageFailure = "memory ran out while the page was made";
    return;
  }
  messageLog.add(message);
}

// Scans the folder, with the progress line on a terminal and the summary
// after it. False (after saying why) when the albums cannot be used.
bool scanFolder(const dorvil_cli::CommandLine& options, dorvil_cli::Scanner& scanner) {
  int error = 0;
  if (!scanner.prepareCovers(error)) {
    reportFileError("make the covers folder", options.scanOptions.coversFolder, error);
    return false;
  }
  if (!scanner.scan(options.scanFolder, error)) {
    reportFileError("scan folder", options.scanFolder, error);
    return false;
  }
  scanner.report().write(stderr, options.scanFolder, scanner.albums().albumCount(),
                         scanner.albums().trackCount(),
                         dorvil_cli::codePageName(options.scanOptions.codePage));
  if (!options.scanOptions.cachePath.empty()) {
    // A cache that cannot be written costs the next scan time, not this page.
    if (!scanner.saveCache(error)) reportFileError("write the cache", options.scanOptions.cachePath, error);
    std::fprintf(stderr, "dorvil: tags of %zu files taken from the cache '%s'\n", scanner.filesFromCache(),
                 options.scanOptions.cachePath.c_str());
  }
  if (scanner.albums().albumCount() > 0 || options.allowEmpty) return true;
  // An unmounted drive or a mistyped folder must not empty a good page.
  std::fprintf(stderr,
               "dorvil: no album found in '%s'; nothing was written (--allow-empty writes it anyway)\n",
               options.scanFolder.c_str());
  return false;
}

// A TAB line of the album, its 0xA7 bytes replaced when --replace-a7 says
// so (read back, a line with one is refused otherwise).
std::string tabLine(const dorvil_cli::AlbumEntry& album, const dorvil_cli::AlbumsOptions& options) {
  std::vector<std::string> fields = dorvil_cli::tabFields(album);
  if (options.replaceA7) {
    for (std::string& field : fields) field = dorvil_cli::replaceA7(field, options.a7Replacement, true);
  }
  return dorvil_cli::tabLineFromFields(fields) + '\n';
}

// --scan FOLDER --list: the albums as an albums file on standard output.
int listScannedAlbums(const dorvil_cli::CommandLine& options) {
  dorvil_cli::ScanOptions scanOptions = options.scanOptions;
  if (platform::standardErrorIsTerminal()) scanOptions.progress = stderr;
  dorvil_cli::Scanner scanner(scanOptions);
  if (!scanFolder(options, scanner)) return kCannotRun;
  platform::useBinaryMode(stdout);
  const auto write = [](const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); };
  bool first = true;
  if (!options.listTab) write(dorvil_cli::jsonAlbumsHead());
  scanner.albums().takeAlbums(options.sort, [&](const dorvil_cli::AlbumEntry& album) {
    write(options.listTab ? tabLine(album, options.albums) : dorvil_cli::jsonAlbum(album, first));
    first = false;
  });
  if (!options.listTab) write(dorvil_cli::jsonAlbumsTail());
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "dorvil: cannot write output '-': %s\n", std::strerror(errno));
    return kCannotRun;
  }
  return kRendered;
}

// Hands the albums to the library, renders the page and puts it in place.
int renderPage(const dorvil_cli::CommandLine& options, const std::string& templateText,
               dorvil_cli::OutputTarget& output) {
  const dorvil_cli::MessageHints hints(templateText);
  messageLog.useHints(&hints);
  dorvilSetMacroMessages(options.macroMessages ? 1 : 0);
  setProgressCallBackFunc(onProgress);
  setCommentCallBackFunc(onComment);
  processTemplate(options.paths[0].c_str(), output.pathForLibrary().c_str());
  endProgressLine();
  messageLog.flush();
  messageLog.useHints(nullptr);
  clearAlbums();
  if (!output.finish(pageFailure)) return kCannotRun;
  return messageLog.count() > 0 ? kRenderedWithMessages : kRendered;
}

int outOfMemory() {
  std::fprintf(stderr, "dorvil: the library ran out of memory taking the albums; nothing was written\n");
  clearAlbums();
  return kCannotRun;
}

// A JSON albums file handed to the library; false (after saying why) when
// it cannot be read.
bool addJsonAlbums(const dorvil_cli::CommandLine& options, const std::string& path, const std::string& text) {
  const dorvil_cli::JsonAlbums albums = dorvil_cli::albumsFromJson(text, options.scanOptions.codePage);
  if (!albums.error.empty()) {
    std::fprintf(stderr, "dorvil: albums file '%s': %s\n", path.c_str(), albums.error.c_str());
    return false;
  }
  if (albums.fieldsReplaced > 0) {
    std::fprintf(stderr,
                 "dorvil: albums file '%s': %zu fields with characters %s cannot hold, written as '?'\n",
                 path.c_str(), albums.fieldsReplaced, dorvil_cli::codePageName(options.scanOptions.codePage));
  }
  clearAlbums();
  for (const dorvil_cli::AlbumEntry& album : albums.albums) {
    if (!dorvil_cli::addAlbumToLibrary(album)) {
      outOfMemory();
      return false;
    }
  }
  return true;
}

// --scan FOLDER TEMPLATE OUTPUT.
int renderScannedAlbums(const dorvil_cli::CommandLine& options) {
  const std::string& templatePath = options.paths[0];
  const std::string& outputPath = options.paths[1];
  std::string templateText;
  if (!readTemplate(templatePath, templateText)) return kCannotRun;
  if (isSameFile(outputPath, templatePath, false, "template")) return kCannotRun;
  showProgress = platform::standardErrorIsTerminal();
  dorvil_cli::ScanOptions scanOptions = options.scanOptions;
  if (showProgress) scanOptions.progress = stderr;
  dorvil_cli::Scanner scanner(scanOptions);
  if (!scanFolder(options, scanner)) return kCannotRun;
  dorvil_cli::OutputTarget output;
  if (!output.prepare(outputPath)) return kCannotRun;
  clearAlbums();
  bool added = true;
  scanner.albums().takeAlbums(options.sort, [&added](const dorvil_cli::AlbumEntry& album) {
    added = dorvil_cli::addAlbumToLibrary(album) && added;
  });
  if (!added) return outOfMemory();
  return renderPage(options, templateText, output);
}

}  // namespace

int main(int argc, char** argv) {
  dorvil_cli::CommandLine options;
  if (!dorvil_cli::parseCommandLine(argc, argv, options)) {
    std::fputs("Try 'dorvil --help'.\n", stderr);
    return kCannotRun;
  }
  if (options.help) {
    std::fputs(dorvil_cli::usage(DORVIL_INSTALLED_REFERENCE).c_str(), stdout);
    return kRendered;
  }
  if (options.version) {
    std::puts("dorvil " DORVIL_VERSION);
    return kRendered;
  }
  if (options.scan) {
    if (!dorvil_cli::tagReaderAvailable()) {
      std::fprintf(stderr, "dorvil: this dorvil was built without TagLib, so --scan cannot read tags\n");
      return kCannotRun;
    }
    if (options.scanOptions.thumbnailSize != 0 && !dorvil_cli::thumbnailsAvailable()) {
      std::fprintf(stderr,
                   "dorvil: this dorvil was built without gdk-pixbuf (Debian libgdk-pixbuf-2.0-dev), so "
                   "--thumbnails cannot scale covers\n");
      return kCannotRun;
    }
    return options.list ? listScannedAlbums(options) : renderScannedAlbums(options);
  }
  const std::string& templatePath = options.paths[0];
  const std::string& outputPath = options.paths[1];
  const std::string albumsPath = options.paths.size() == 3 ? options.paths[2] : std::string();

  std::string templateText;
  if (!readTemplate(templatePath, templateText)) return kCannotRun;
  if (isSameFile(outputPath, templatePath, false, "template")) return kCannotRun;
  if (!albumsPath.empty() && isSameFile(outputPath, albumsPath, true, "albums file")) return kCannotRun;
  std::string albumsText;
  if (!albumsPath.empty() && !readAlbumsText(albumsPath, albumsText)) return kCannotRun;
  if (options.jsonAlbums && !albumsPath.empty()) {
    dorvil_cli::OutputTarget output;
    if (!addJsonAlbums(options, albumsPath, albumsText) || !output.prepare(outputPath)) return kCannotRun;
    showProgress = platform::standardErrorIsTerminal();
    return renderPage(options, templateText, output);
  }
  const dorvil_cli::AlbumsParse albums = dorvil_cli::recordsFromAlbumsText(albumsText, options.albums);
  if (albums.problem == dorvil_cli::LineProblem::ZeroByte) {
    std::fprintf(stderr, "dorvil: albums file '%s', line %zu: a zero byte cannot be passed to the library\n",
                 albumsPath.c_str(), albums.problemLine);
    return kCannotRun;
  }
  if (albums.problem == dorvil_cli::LineProblem::A7InField) {
    std::fprintf(stderr,
                 "dorvil: albums file '%s', line %zu, field %zu (%s): the byte 0xA7 would split the field "
                 "(the library separates fields at it); --replace-a7=TEXT replaces it\n",
                 albumsPath.c_str(), albums.problemLine, albums.problemField,
                 dorvil_cli::albumFieldName(albums.problemField).c_str());
    return kCannotRun;
  }
  dorvil_cli::OutputTarget output;
  if (!output.prepare(outputPath)) return kCannotRun;

  showProgress = platform::standardErrorIsTerminal();
  clearAlbums();
  for (const std::string& record : albums.records) addAlbum(record.c_str());
  return renderPage(options, templateText, output);
}
