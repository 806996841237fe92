// The renderer's system layer on POSIX systems.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform.h"

namespace dorvil_cli {
namespace platform {

namespace {

FileStatus fromStat(int result, const struct stat& status) {
  FileStatus file;
  if (result != 0) {
    file.kind = errno == ENOENT ? FileKind::Missing : FileKind::Failed;
    file.error = errno;
    return file;
  }
  if (S_ISDIR(status.st_mode)) {
    file.kind = FileKind::Directory;
  } else if (S_ISREG(status.st_mode)) {
    file.kind = FileKind::Regular;
    file.permissions = status.st_mode & 07777;
  } else {
    file.kind = FileKind::Other;
  }
  file.device = status.st_dev;
  file.index = status.st_ino;
  return file;
}

// The file to remove on interruption, as the handler reads it: a fixed
// buffer, since a handler may not allocate. Empty when there is none.
char interruptedFile[PATH_MAX + 1];
volatile sig_atomic_t interruptedFileSet = 0;

void removeAndDie(int signalNumber) {
  if (interruptedFileSet) unlink(interruptedFile);
  // Ends the program as the signal would have, with its status.
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

}  // namespace

void removeOnInterruption(const std::string& path) {
  static bool installed = false;
  interruptedFileSet = 0;
  if (path.empty() || path.size() > PATH_MAX) return;
  std::memcpy(interruptedFile, path.c_str(), path.size() + 1);
  interruptedFileSet = 1;
  if (installed) return;
  installed = true;
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action;
    // A signal the program was started to ignore stays ignored.
    if (sigaction(signalNumber, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = removeAndDie;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
  }
}

FileStatus statusOfPath(const std::string& path) {
  struct stat status;
  const int result = stat(path.c_str(), &status);
  return fromStat(result, status);
}

FileStatus statusOfStandardStream(StandardStream stream) {
  struct stat status;
  const int result = fstat(stream == StandardStream::Input ? STDIN_FILENO : STDOUT_FILENO, &status);
  return fromStat(result, status);
}

LinkResolution resolveLink(const std::string& path, std::string& resolved) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return LinkResolution::NotALink;
  char target[PATH_MAX];
  if (!realpath(path.c_str(), target)) return LinkResolution::Dangling;
  resolved = target;
  return LinkResolution::Resolved;
}

int writeAccessError(const std::string& path) {
  return access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

// Read and write for all, less the umask.
Permissions newFilePermissions() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string createTemporaryFile(const std::string& pattern, Permissions permissions) {
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  const int descriptor = mkstemp(path.data());
  if (descriptor < 0) return std::string();
  // mkstemp makes the file private; the page gets the permissions the
  // output would have had.
  fchmod(descriptor, permissions);
  close(descriptor);
  return std::string(path.data());
}

int replaceFile(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string temporaryDirectory() {
  const char* directory = std::getenv("TMPDIR");
  return directory && *directory ? directory : "/tmp";
}

void useBinaryMode(std::FILE*) {}

bool standardErrorIsTerminal() {
  return isatty(STDERR_FILENO) != 0;
}

}  // namespace platform
}  // namespace dorvil_cli
