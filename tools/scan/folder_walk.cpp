#include "folder_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "../platform.h"
#include "tag_reader.h"

namespace dorvil_cli {

namespace fs = std::filesystem;

namespace {

std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string describe(const std::string& path, int error) {
  return path + ": " + std::strerror(error);
}

}  // namespace

std::string joinPath(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + '/' + name;
}

bool hasExtension(const std::string& fileName, const char* extension) {
  const std::string name = lowerAscii(fileName);
  const std::size_t length = std::strlen(extension);
  return name.size() > length && name.compare(name.size() - length, length, extension) == 0;
}

bool isPlaylist(const std::string& fileName) {
  return hasExtension(fileName, ".m3u") || hasExtension(fileName, ".m3u8");
}

bool matchesPattern(const std::string& name, const std::string& pattern) {
  // Greedy with one point to come back to: the last "*" seen takes one more
  // byte each time the rest fails to match.
  std::size_t n = 0, p = 0, starAt = std::string::npos, starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++n, ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      starName = n;
    } else if (starAt != std::string::npos) {
      p = starAt + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool FolderWalk::skipped(const std::string& name, bool isFolder) const {
  for (const std::string& pattern : options_.excluded) {
    if (matchesPattern(name, pattern)) return true;
  }
  if (options_.includeHidden) return false;
  if (name[0] == '.') return true;
  return isFolder && (name[0] == '@' || name == "$RECYCLE.BIN" || name == "System Volume Information");
}

bool FolderWalk::walk(const std::string& top, int& error) {
  std::string folder = top;
  // "music/" and "music" name the same folder; the paths below it read
  // better without a doubled separator.
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  visited_.clear();
  return enter(folder, error);
}

bool FolderWalk::enter(const std::string& folder, int& error) {
  const platform::FileStatus status = platform::statusOfPath(folder);
  if (status.kind != platform::FileKind::Directory) {
    error = status.kind == platform::FileKind::Failed || status.kind == platform::FileKind::Missing
                ? status.error
                : ENOTDIR;
    return false;
  }
  if (!visited_.insert(Visited{status.device, status.index}).second) {
    report_.add(ScanProblem::FolderVisited, folder);
    return true;
  }

  std::error_code failure;
  fs::directory_iterator entries(fs::path(folder), failure);
  if (failure) {
    error = failure.value();
    return false;
  }
  // Listed first and sorted, so that everything below (the report
  // included) follows the names, not the order the system keeps them in.
  struct Entry {
    std::string name;
    fs::file_status target;  // links followed
    int error;               // when the target cannot be told
    bool operator<(const Entry& other) const { return name < other.name; }
  };
  std::vector<Entry> listed;
  for (const fs::directory_iterator end; entries != end; entries.increment(failure)) {
    if (failure) break;
    std::error_code statusFailure;
    const fs::file_status target = entries->status(statusFailure);
    listed.push_back(Entry{entries->path().filename().string(), target, statusFailure.value()});
  }
  if (failure) report_.add(ScanProblem::FolderUnreadable, describe(folder, failure.value()));
  std::sort(listed.begin(), listed.end());

  FolderContents contents;
  std::vector<std::string> folders;
  for (const Entry& entry : listed) {
    const std::string& name = entry.name;
    if (skipped(name, fs::is_directory(entry.target))) {
      report_.add(ScanProblem::Skipped, joinPath(folder, name));
      continue;
    }
    if (fs::is_directory(entry.target)) {
      folders.push_back(name);
    } else if (hasAudioExtension(name)) {
      // A link that leads nowhere, a pipe or a device with an audio name
      // is never opened: reading a pipe could wait for ever.
      if (entry.error != 0) {
        report_.add(ScanProblem::Unreadable, describe(joinPath(folder, name), entry.error));
      } else if (!fs::is_regular_file(entry.target)) {
        report_.add(ScanProblem::Unreadable, joinPath(folder, name) + ": not a regular file");
      } else {
        contents.audioFiles.push_back(name);
      }
    } else if (entry.error != 0) {
      // A link to a drive that is not mounted, a link loop, a name too long
      // to open: it may well have been a folder of music.
      report_.add(ScanProblem::NameUnreadable, describe(joinPath(folder, name), entry.error));
    } else if (hasExtension(name, ".cue")) {
      contents.cueSheets.push_back(name);
    } else if (isPlaylist(name)) {
      if (contents.playlist.empty()) contents.playlist = name;
    } else if (isPictureName(name) && fs::is_regular_file(entry.target)) {
      std::error_code sizeFailure;
      const std::uintmax_t size = fs::file_size(joinPath(folder, name), sizeFailure);
      if (!sizeFailure) contents.pictures.consider(name, size);
    }
  }
  listed = std::vector<Entry>();
  visitor_(folder, contents);
  contents = FolderContents();
  for (const std::string& name : folders) {
    const std::string path = joinPath(folder, name);
    int subError = 0;
    if (!enter(path, subError)) report_.add(ScanProblem::FolderUnreadable, describe(path, subError));
  }
  return true;
}

}  // namespace dorvil_cli
