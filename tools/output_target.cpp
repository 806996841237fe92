#include "output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace dorvil_cli {

namespace {

void reportCannotWrite(const std::string& output, int error) {
  std::fprintf(stderr, "dorvil: cannot write output '%s': %s\n", output.c_str(), std::strerror(error));
}

// Creates an empty file from `pattern` (ending in XXXXXX) with the given
// permissions; the path it got, or the empty text with errno set.
std::string createTemporary(const std::string& pattern, mode_t permissions) {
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

// What a newly created file gets: read and write for all, less the umask.
mode_t newFilePermissions() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputTarget::~OutputTarget() {
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool OutputTarget::prepare(const std::string& output) {
  output_ = output;
  if (output == "-") {
    mode_ = Mode::StandardOutput;
    const char* directory = std::getenv("TMPDIR");
    const std::string base = directory && *directory ? directory : "/tmp";
    temporary_ = createTemporary(base + "/dorvil-page-XXXXXX", 0600);
    if (temporary_.empty()) {
      std::fprintf(stderr, "dorvil: cannot create a temporary file in '%s': %s\n", base.c_str(),
                   std::strerror(errno));
      return false;
    }
    return true;
  }

  final_ = output;
  struct stat status;
  if (lstat(output.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    // The file the link points to is replaced, not the link. A link to
    // nowhere is left for the library to create its file through.
    char resolved[PATH_MAX];
    if (!realpath(output.c_str(), resolved)) {
      mode_ = Mode::Direct;
      return true;
    }
    final_ = resolved;
  }
  mode_t permissions;
  const bool exists = stat(final_.c_str(), &status) == 0;
  if (exists) {
    if (S_ISDIR(status.st_mode)) {
      reportCannotWrite(output, EISDIR);
      return false;
    }
    if (!S_ISREG(status.st_mode)) {
      mode_ = Mode::Direct;
      return true;
    }
    // Replacing a file needs only the directory's permission; a file that
    // may not be written is still refused.
    if (access(final_.c_str(), W_OK) != 0) {
      reportCannotWrite(output, errno);
      return false;
    }
    permissions = status.st_mode & 07777;
  } else if (errno == ENOENT) {
    permissions = newFilePermissions();
  } else {
    reportCannotWrite(output, errno);
    return false;
  }

  mode_ = Mode::Replace;
  const std::size_t slash = final_.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string() : final_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? final_ : final_.substr(slash + 1);
  temporary_ = createTemporary(directory + "." + name + ".dorvil-XXXXXX", permissions);
  if (temporary_.empty()) {
    // The file itself may be writable when its directory is not; say why
    // it is refused all the same.
    if (exists) {
      std::fprintf(stderr, "dorvil: cannot write output '%s': no temporary file can be made beside it: %s\n",
                   output.c_str(), std::strerror(errno));
    } else {
      reportCannotWrite(output, errno);
    }
    return false;
  }
  return true;
}

const std::string& OutputTarget::pathForLibrary() const {
  return mode_ == Mode::Direct ? output_ : temporary_;
}

bool OutputTarget::finish(bool pageComplete) {
  if (!pageComplete) {
    if (mode_ == Mode::Replace) {
      std::fprintf(stderr, "dorvil: the page was not written completely; '%s' was left as it was\n",
                   output_.c_str());
    } else if (mode_ == Mode::StandardOutput) {
      std::fprintf(stderr,
                   "dorvil: the page was not written completely; nothing was sent to standard output\n");
    }
    return false;
  }
  switch (mode_) {
    case Mode::Direct:
      return true;
    case Mode::Replace:
      if (rename(temporary_.c_str(), final_.c_str()) != 0) {
        reportCannotWrite(output_, errno);
        return false;
      }
      temporary_.clear();
      return true;
    case Mode::StandardOutput:
      return copyToStandardOutput();
  }
  return false;
}

bool OutputTarget::copyToStandardOutput() {
  std::FILE* page = std::fopen(temporary_.c_str(), "rb");
  if (!page) {
    std::fprintf(stderr, "dorvil: cannot read the page back from '%s': %s\n", temporary_.c_str(),
                 std::strerror(errno));
    return false;
  }
  char chunk[65536];
  std::size_t count;
  int writeError = 0;
  while (writeError == 0 && (count = std::fread(chunk, 1, sizeof chunk, page)) > 0) {
    errno = 0;
    if (std::fwrite(chunk, 1, count, stdout) != count) writeError = errno ? errno : EIO;
  }
  const bool read = std::ferror(page) == 0;
  std::fclose(page);
  errno = 0;
  if (writeError == 0 && std::fflush(stdout) != 0) writeError = errno ? errno : EIO;
  if (writeError != 0) {
    std::fprintf(stderr, "dorvil: cannot write to standard output: %s\n", std::strerror(writeError));
    return false;
  }
  if (!read) {
    std::fprintf(stderr, "dorvil: cannot read the page back from '%s'\n", temporary_.c_str());
    return false;
  }
  return true;
}

}  // namespace dorvil_cli
