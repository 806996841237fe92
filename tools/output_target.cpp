/*
 * Carries one page from the library to OUTPUT in a fixed order: prepare picks a mode and creates a
 * temporary file where one is needed, pathForLibrary names the path to render to, and finish
 * delivers the page or reports why it could not. The mode set by prepare decides what the other
 * two do. A path in temporary_ means a file still has to be removed, by the destructor or, on
 * interruption, by the platform layer, which is told of the path right after creation.
 */
#include "output_target.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform.h"

namespace dorvil_cli {

// The path is still set after a failed render, a failed replacement and every standard output run,
// as finish does not remove the file itself. After a successful replacement it is empty, and there
// is nothing left to remove.
OutputTarget::~OutputTarget() {
  if (temporary_.empty()) return;
  std::remove(temporary_.c_str());
  platform::removeOnInterruption(std::string());
}

void OutputTarget::reportCannotWrite(const std::string& reason) const {
  std::fprintf(stderr, "dorvil: cannot write output '%s': %s\n", output_.c_str(), reason.c_str());
}

void OutputTarget::reportCannotWrite(int error) const {
  reportCannotWrite(std::strerror(error));
}

bool OutputTarget::prepare(const std::string& output) {
  output_ = output;
  if (output == "-") {
    mode_ = Mode::StandardOutput;
    const std::string base = platform::temporaryDirectory();
    // Mode 0600 keeps the page readable by its owner alone while it lies in a directory other
    // users may share.
    temporary_ = platform::createTemporaryFile(base + "/dorvil-page-XXXXXX", 0600);
    if (temporary_.empty()) {
      reportCannotWrite("no temporary file can be made in '" + base + "': " + std::strerror(errno));
      return false;
    }
    platform::removeOnInterruption(temporary_);
    return true;
  }

  // resolveLink changes final_ only when it follows a link, so a plain path keeps this value.
  final_ = output;
  // The file a link points to is replaced, not the link. A link to nowhere
  // is left for the library to create its file through.
  if (platform::resolveLink(output, final_) == platform::LinkResolution::Dangling) {
    mode_ = Mode::Direct;
    return true;
  }
  const platform::FileStatus status = platform::statusOfPath(final_);
  platform::Permissions permissions = 0;
  const bool exists = status.kind != platform::FileKind::Missing;
  switch (status.kind) {
    case platform::FileKind::Directory:
      reportCannotWrite(EISDIR);
      return false;
    case platform::FileKind::Other:
      mode_ = Mode::Direct;
      return true;
    case platform::FileKind::Regular:
      // Replacing a file needs only the directory's permission; a file that
      // may not be written is still refused.
      if (const int error = platform::writeAccessError(final_)) {
        reportCannotWrite(error);
        return false;
      }
      permissions = status.permissions;
      break;
    case platform::FileKind::Missing:
      permissions = platform::newFilePermissions();
      break;
    case platform::FileKind::Failed:
      reportCannotWrite(status.error);
      return false;
  }

  mode_ = Mode::Replace;
  // The temporary file must share final_'s directory, since a rename cannot cross file systems.
  // For "out/page.html" nameStart is 4 and the pattern "out/.page.html.dorvil-XXXXXX"; without a
  // separator it is 0.
  const std::size_t separator = final_.find_last_of(platform::kPathSeparators);
  const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  temporary_ = platform::createTemporaryFile(
      final_.substr(0, nameStart) + "." + final_.substr(nameStart) + ".dorvil-XXXXXX", permissions);
  if (temporary_.empty()) {
    // The file itself may be writable when its directory is not; say why
    // it is refused all the same.
    if (exists) {
      reportCannotWrite(std::string("no temporary file can be made beside it: ") + std::strerror(errno));
    } else {
      reportCannotWrite(errno);
    }
    return false;
  }
  platform::removeOnInterruption(temporary_);
  return true;
}

const std::string& OutputTarget::pathForLibrary() const {
  // Direct mode hands out output_, not final_, so a dangling link is opened by its own name.
  return mode_ == Mode::Direct ? output_ : temporary_;
}

bool OutputTarget::finish(const std::string& failure) {
  if (!failure.empty()) {
    if (mode_ == Mode::Replace) {
      reportCannotWrite(failure + " (the page was not written completely; '" + output_ + "' was left as it was)");
    } else if (mode_ == Mode::StandardOutput) {
      reportCannotWrite(failure + " (the page was not written completely; nothing was sent)");
    } else {
      reportCannotWrite(failure);
    }
    return false;
  }
  switch (mode_) {
    case Mode::Direct:
      return true;
    case Mode::Replace:
      if (const int error = platform::replaceFile(temporary_, final_)) {
        reportCannotWrite(error);
        return false;
      }
      temporary_.clear();
      platform::removeOnInterruption(std::string());
      return true;
    case Mode::StandardOutput:
      return copyToStandardOutput();
  }
  return false;
}

bool OutputTarget::copyToStandardOutput() {
  platform::useBinaryMode(stdout);
  std::FILE* page = std::fopen(temporary_.c_str(), "rb");
  if (!page) {
    reportCannotWrite("the page cannot be read back from '" + temporary_ + "': " + std::strerror(errno));
    return false;
  }
  char chunk[65536];
  std::size_t count;
  int writeError = 0;
  while (writeError == 0 && (count = std::fread(chunk, 1, sizeof chunk, page)) > 0) {
    // A short write need not set errno, so it is cleared first and EIO stands in when it stays 0.
    errno = 0;
    if (std::fwrite(chunk, 1, count, stdout) != count) writeError = errno ? errno : EIO;
  }
  // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must be
  // asked before fclose.
  const bool read = std::ferror(page) == 0;
  std::fclose(page);
  errno = 0;
  // The last bytes may still sit in stdout's buffer, so a full disk or closed pipe may show only
  // here.
  if (writeError == 0 && std::fflush(stdout) != 0) writeError = errno ? errno : EIO;
  if (writeError != 0) {
    reportCannotWrite(std::strerror(writeError));
    return false;
  }
  if (!read) {
    reportCannotWrite("the page cannot be read back from '" + temporary_ + "'");
    return false;
  }
  return true;
}

}  // namespace dorvil_cli
