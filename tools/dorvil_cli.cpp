// dorvil: renders a template over an album list from the command line, for
// people who do not have the host application. It drives the shared library
// through its five exported functions only, as the host does.
//
// The library says nothing about files it cannot open (it renders an empty
// template, or writes no output, in silence), so every file is checked here
// first, and nothing is written unless all of them are usable.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "albums_file.h"
#include "dorvil.h"

namespace {

enum ExitStatus { kRendered = 0, kRenderedWithMessages = 1, kCannotRun = 2 };

const char kUsage[] =
    "usage: dorvil [options] TEMPLATE OUTPUT [ALBUMS_FILE]\n"
    "\n"
    "Renders TEMPLATE into OUTPUT over the albums listed in ALBUMS_FILE (no albums\n"
    "when it is left out; '-' reads standard input).\n"
    "\n"
    "ALBUMS_FILE holds one album per line (LF or CR LF; empty lines are skipped).\n"
    "Its fields are separated by TAB: artist, album, genre, year, playlist path,\n"
    "cover path, then the title and the path of each track. An empty field stays\n"
    "empty in the template.\n"
    "\n"
    "options:\n"
    "  -r, --raw   each line is a record exactly as the host application sends it:\n"
    "              fields separated by the byte 0xA7 (section sign in Latin-1),\n"
    "              records separated by LF; a trailing CR is dropped. Empty fields\n"
    "              vanish, so the host writes an empty field as one space.\n"
    "  -h, --help  show this text and exit\n"
    "  --          end of options\n"
    "\n"
    "Template messages are written to standard error, one per line. Exit status:\n"
    "0 rendered, 1 rendered but the template reported messages, 2 nothing rendered:\n"
    "a file could not be opened or read, or the command line is wrong.\n";

struct Options {
  bool help = false;
  bool raw = false;
  std::vector<std::string> paths;
};

// Returns false (after saying why) when the command line is wrong.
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
    } else if (argument == "-r" || argument == "--raw") {
      options.raw = true;
    } else {
      std::fprintf(stderr, "dorvil: unknown option '%s'\n", argument.c_str());
      return false;
    }
  }
  if (options.help) return true;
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

// Opened for appending, so that an existing file is not emptied before the
// library truncates and writes it; a missing file is created, as the library
// would create it anyway.
bool outputIsWritable(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (!file) {
    reportFileError("write output", path, errno);
    return false;
  }
  std::fclose(file);
  return true;
}

// The callbacks have no user pointer, so their state lives here.
bool progressLineOpen = false;
int32_t progressLineKind = 0;
bool showProgress = false;
unsigned long messageCount = 0;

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

void onComment(const char* message) {
  endProgressLine();
  std::fprintf(stderr, "%s\n", message);
  ++messageCount;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseCommandLine(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return kCannotRun;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return kRendered;
  }
  const std::string& templatePath = options.paths[0];
  const std::string& outputPath = options.paths[1];

  if (!templateIsReadable(templatePath)) return kCannotRun;
  std::string albumsText;
  if (options.paths.size() == 3 && !readAlbumsText(options.paths[2], albumsText)) return kCannotRun;
  const dorvil_cli::AlbumsParse albums = dorvil_cli::recordsFromAlbumsText(
      albumsText, options.raw ? dorvil_cli::AlbumsFormat::Raw : dorvil_cli::AlbumsFormat::Tab);
  if (albums.lineWithZeroByte != 0) {
    std::fprintf(stderr, "dorvil: albums file '%s', line %zu: a zero byte cannot be passed to the library\n",
                 options.paths[2].c_str(), albums.lineWithZeroByte);
    return kCannotRun;
  }
  if (!outputIsWritable(outputPath)) return kCannotRun;

  showProgress = isatty(STDERR_FILENO) != 0;
  clearAlbums();
  for (const std::string& record : albums.records) addAlbum(record.c_str());
  setProgressCallBackFunc(onProgress);
  setCommentCallBackFunc(onComment);
  processTemplate(templatePath.c_str(), outputPath.c_str());
  endProgressLine();
  clearAlbums();
  return messageCount > 0 ? kRenderedWithMessages : kRendered;
}
