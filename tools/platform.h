// What the renderer needs from the operating system beyond the C library:
// what a path names, temporary files, replacing a file, and the standard
// streams. platform_posix.cpp and platform_windows.cpp implement it; the
// rest of the renderer is the same everywhere. Errors are errno values, so
// that messages read alike on every system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace dorvil_cli {
namespace platform {

// Permission bits as POSIX has them (07777). Windows has none to give.
using Permissions = unsigned;

// The characters after which a path's last name starts.
#ifdef _WIN32
constexpr char kPathSeparators[] = "/\\:";
#else
constexpr char kPathSeparators[] = "/";
#endif

enum class FileKind {
  Missing,    // nothing there (a directory on the way may be missing too)
  Regular,    // a file that can be replaced by another
  Directory,  //
  Other,      // a device, a pipe or a socket: written in place
  Failed      // cannot be told; `error` says why
};

struct FileStatus {
  FileKind kind = FileKind::Failed;
  int error = 0;
  Permissions permissions = 0;  // Regular only
  // Together they tell one file from another, whatever path led to it.
  std::uint64_t device = 0;
  std::uint64_t index = 0;
};

// Symbolic links are followed.
FileStatus statusOfPath(const std::string& path);
// Of the file or device behind standard input or output.
enum class StandardStream { Input, Output };
FileStatus statusOfStandardStream(StandardStream stream);

enum class LinkResolution { NotALink, Resolved, Dangling };
// When `path` is a symbolic link, `resolved` is the file it leads to.
LinkResolution resolveLink(const std::string& path, std::string& resolved);

// 0 when the file may be written, otherwise the errno saying why not.
int writeAccessError(const std::string& path);
// What a newly created file gets.
Permissions newFilePermissions();
// Creates an empty file from `pattern` (ending in XXXXXX) with the given
// permissions; the path it got, or the empty text with errno set.
std::string createTemporaryFile(const std::string& pattern, Permissions permissions);
// Moves `from` over `to`, replacing it; 0 or the errno saying why not.
int replaceFile(const std::string& from, const std::string& to);
// Until called again (with the empty text to forget it), the file `path`
// is removed when the program is interrupted (Ctrl-C, a request to
// terminate, the terminal closed), before it ends as it would have.
void removeOnInterruption(const std::string& path);
// Where a file for the program's own use goes, without a final separator.
std::string temporaryDirectory();

// Bytes pass through `stream` unchanged (no line end translation).
void useBinaryMode(std::FILE* stream);
bool standardErrorIsTerminal();

}  // namespace platform
}  // namespace dorvil_cli
