// dorvil: renders a template over an album list from the command line, for
// people who do not have the host application. It drives the shared library
// through its five exported functions only, as the host does.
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

#include "albums_file.h"
#include "dorvil.h"
#include "message_log.h"
#include "output_target.h"
#include "platform.h"

namespace {

namespace platform = dorvil_cli::platform;

enum ExitStatus { kRendered = 0, kRenderedWithMessages = 1, kCannotRun = 2 };

const char kUsage[] =
    "usage: dorvil [options] TEMPLATE OUTPUT [ALBUMS_FILE]\n"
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
    "options:\n"
    "  -r, --raw           each line is a record exactly as the host application\n"
    "                      sends it: fields separated by the byte 0xA7, records\n"
    "                      separated by LF; a trailing CR is dropped. Empty fields\n"
    "                      vanish, so the host writes an empty field as one space.\n"
    "  --replace-a7=TEXT   write TEXT (which may be empty) in place of each byte\n"
    "                      0xA7 inside a TAB-separated field\n"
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
    "read or written, or the command line is wrong.\n"
    "\n"
    "The template language: docs/template-language.md in the source tree.\n";

struct Options {
  bool help = false;
  bool version = false;
  dorvil_cli::AlbumsOptions albums;
  std::vector<std::string> paths;
};

const char kReplaceA7[] = "--replace-a7=";

// Returns false (after saying why, in one line) when the command line is
// wrong.
bool parseCommandLine(int argc, char** argv, Options& options) {
  bool optionsEnded = false;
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
      options.albums.format = dorvil_cli::AlbumsFormat::Raw;
    } else if (argument.compare(0, sizeof kReplaceA7 - 1, kReplaceA7) == 0) {
      options.albums.replaceA7 = true;
      options.albums.a7Replacement = argument.substr(sizeof kReplaceA7 - 1);
      if (options.albums.a7Replacement.find('\xA7') != std::string::npos) {
        std::fprintf(stderr, "dorvil: the text of --replace-a7 may not hold the byte 0xA7 itself\n");
        return false;
      }
    } else {
      std::fprintf(stderr, "dorvil: unknown option '%s'\n", argument.c_str());
      return false;
    }
  }
  if (options.help || options.version) return true;
  if (options.albums.replaceA7 && options.albums.format == dorvil_cli::AlbumsFormat::Raw) {
    std::fprintf(stderr, "dorvil: --replace-a7 applies to TAB-separated albums, not to --raw records\n");
    return false;
  }
  if (options.paths.size() < 2 || options.paths.size() > 3) {
    std::fprintf(stderr, "dorvil: expected TEMPLATE OUTPUT [ALBUMS_FILE]\n");
    return false;
  }
  return true;
}

void reportFileError(const char* what, const std::string& path, int error) {
  std::fprintf(stderr, "dorvil: cannot %s '%s': %s\n", what, path.c_str(), std::strerror(error));
}

// Reads one byte as well as opening, so that a directory is refused too.
bool templateIsReadable(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    reportFileError("read template", path, errno);
    return false;
  }
  std::fgetc(file);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) reportFileError("read template", path, error);
  return !failed;
}

bool readWholeStream(std::FILE* file, std::string& text) {
  char chunk[65536];
  std::size_t count;
  while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, count);
  return std::ferror(file) == 0;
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
dorvil_cli::MessageLog messageLog(stderr);
// Set by the library's own messages that say the page is not whole.
bool pageIncomplete = false;

void endProgressLine() {
  if (!progressLineOpen) return;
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
  if (kind == 1) {
    std::fprintf(stderr, "\ralbums: %lld/%lld", static_cast<long long>(first) + 1,
                 static_cast<long long>(second) + 1);
  } else {
    std::fprintf(stderr, "\rprogress: %ld/%ld", static_cast<long>(first), static_cast<long>(second));
  }
  std::fflush(stderr);
  progressLineOpen = true;
}

bool startsWith(const std::string& text, const char* start) {
  return text.compare(0, std::strlen(start), start) == 0;
}

void onComment(const char* text) {
  endProgressLine();
  const std::string message = text;
  if (startsWith(message, "KIV : Parsing [Error: cannot write output file '") ||
      message == "KIV : Parsing [Error: output incomplete, memory exhausted]") {
    pageIncomplete = true;
  }
  messageLog.add(message);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseCommandLine(argc, argv, options)) {
    std::fputs("Try 'dorvil --help'.\n", stderr);
    return kCannotRun;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return kRendered;
  }
  if (options.version) {
    std::puts("dorvil " DORVIL_VERSION);
    return kRendered;
  }
  const std::string& templatePath = options.paths[0];
  const std::string& outputPath = options.paths[1];
  const std::string albumsPath = options.paths.size() == 3 ? options.paths[2] : std::string();

  if (!templateIsReadable(templatePath)) return kCannotRun;
  if (isSameFile(outputPath, templatePath, false, "template")) return kCannotRun;
  if (!albumsPath.empty() && isSameFile(outputPath, albumsPath, true, "albums file")) return kCannotRun;
  std::string albumsText;
  if (!albumsPath.empty() && !readAlbumsText(albumsPath, albumsText)) return kCannotRun;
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
  setProgressCallBackFunc(onProgress);
  setCommentCallBackFunc(onComment);
  processTemplate(templatePath.c_str(), output.pathForLibrary().c_str());
  endProgressLine();
  messageLog.flush();
  clearAlbums();
  if (!output.finish(!pageIncomplete)) return kCannotRun;
  return messageLog.count() > 0 ? kRenderedWithMessages : kRendered;
}
