/*
 * Reads a cue sheet into files and their tracks, finds the entry that belongs to an audio file,
 * and turns track starts into lengths. parseCueSheet takes one line at a time and splits it with
 * Words; a TITLE or PERFORMER goes to the latest file's last track, or to the sheet when that file
 * has no track yet. Starts stay in frames of 1/75 second until cueTrackSeconds rounds the
 * differences to seconds.
 */
#include "cue_sheet.h"

#include <cstdlib>

namespace dorvil_cli {

namespace {

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameWithoutCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

std::string withoutExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  const std::size_t slash = name.find_last_of("/\\");
  // A dot before the last separator belongs to a folder: "disc.1/side" has no extension and comes
  // back whole.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
  return name.substr(0, dot);
}

std::string lastPart(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Reads a line's words: a word in double quotes may hold blanks.
class Words {
 public:
  explicit Words(const std::string& line) : line_(line) {}

  std::string next() {
    while (at_ < line_.size() && (line_[at_] == ' ' || line_[at_] == '\t')) ++at_;
    if (at_ >= line_.size()) return std::string();
    if (line_[at_] == '"') {
      const std::size_t close = line_.find('"', at_ + 1);
      // A word whose closing quote is missing runs to the end of the line.
      const std::size_t end = close == std::string::npos ? line_.size() : close;
      std::string word = line_.substr(at_ + 1, end - at_ - 1);
      at_ = end + 1;
      return word;
    }
    const std::size_t start = at_;
    while (at_ < line_.size() && line_[at_] != ' ' && line_[at_] != '\t') ++at_;
    return line_.substr(start, at_ - start);
  }

  // What is left of the line, without its quotes: a title written without
  // them may hold blanks too.
  std::string rest() {
    while (at_ < line_.size() && (line_[at_] == ' ' || line_[at_] == '\t')) ++at_;
    // A quoted text ends at its closing quote; anything after it is not part of the result.
    if (at_ < line_.size() && line_[at_] == '"') return next();
    std::string word = line_.substr(at_);
    at_ = line_.size();
    return word;
  }

 private:
  // Refers to the caller's line without copying it, so the line must outlive this object.
  const std::string& line_;
  std::size_t at_ = 0;
};

// "mm:ss:ff" in frames; -1 when it is not such a time.
long long framesOf(const std::string& time) {
  unsigned long parts[3] = {0, 0, 0};
  std::size_t part = 0;
  std::size_t digits = 0;
  for (const char c : time) {
    // A colon counts only after at least one digit and at most twice, so ":10:00" and "1:2:3:4"
    // are refused.
    if (c == ':' && part < 2 && digits > 0) {
      ++part;
      digits = 0;
    } else if (c >= '0' && c <= '9' && digits < 9) {
      parts[part] = parts[part] * 10 + static_cast<unsigned long>(c - '0');
      ++digits;
    } else {
      return -1;
    }
  }
  if (part != 2 || digits == 0) return -1;
  // "03:25:40" gives (3 * 60 + 25) * 75 + 40 = 15415 frames.
  return (static_cast<long long>(parts[0]) * 60 + static_cast<long long>(parts[1])) * 75 +
         static_cast<long long>(parts[2]);
}

std::string upper(std::string word) {
  for (char& c : word) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return word;
}

}  // namespace

CueSheet parseCueSheet(const std::string& text) {
  CueSheet sheet;
  std::size_t start = 0;
  // A UTF-8 byte order mark before the first command.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Words words(line);
    const std::string command = upper(words.next());
    // Looked up again for each line, because adding a file or track can move the vectors'
    // elements. It is null right after a FILE line, until that file's first TRACK.
    CueTrack* track = sheet.files.empty() || sheet.files.back().tracks.empty()
                          ? nullptr
                          : &sheet.files.back().tracks.back();
    if (command == "FILE") {
      sheet.files.push_back(CueFile{words.next(), {}});
    } else if (command == "TRACK" && !sheet.files.empty()) {
      CueTrack added;
      // A number without digits becomes 0; the track is added all the same.
      added.number = static_cast<unsigned>(std::strtoul(words.next().c_str(), nullptr, 10));
      sheet.files.back().tracks.push_back(added);
    } else if (command == "TITLE") {
      (track ? track->title : sheet.title) = words.rest();
    } else if (command == "PERFORMER") {
      (track ? track->performer : sheet.performer) = words.rest();
    } else if (command == "INDEX" && track) {
      const std::string number = words.next();
      // INDEX 00, the gap before a track, is passed over, so the gap counts towards the track
      // before. A time that cannot be read sets the start to -1.
      if (number == "01" || number == "1") track->start = framesOf(words.next());
    } else if (command == "REM" && !track) {
      const std::string what = upper(words.next());
      if (what == "DATE") sheet.year = static_cast<unsigned>(std::strtoul(words.next().c_str(), nullptr, 10));
      if (what == "GENRE") sheet.genre = words.rest();
    }
  }
  return sheet;
}

// The result points into `sheet`, which must stay alive and unchanged while it is used.
const CueFile* cueFileFor(const CueSheet& sheet, const std::string& fileName) {
  for (const CueFile& file : sheet.files) {
    if (sameWithoutCase(lastPart(file.name), fileName)) return &file;
  }
  // A second pass, so that a full match anywhere in the sheet wins: for "a.flac", an entry
  // "a.flac" is chosen even when "a.wav" stands before it.
  for (const CueFile& file : sheet.files) {
    if (sameWithoutCase(withoutExtension(lastPart(file.name)), withoutExtension(fileName))) return &file;
  }
  return nullptr;
}

std::vector<unsigned> cueTrackSeconds(const CueFile& file, unsigned fileSeconds) {
  std::vector<unsigned> seconds(file.tracks.size(), 0);
  const long long fileEnd = static_cast<long long>(fileSeconds) * 75;
  for (std::size_t i = 0; i < file.tracks.size(); ++i) {
    const long long from = file.tracks[i].start;
    const long long to = i + 1 < file.tracks.size() ? file.tracks[i + 1].start : fileEnd;
    // Adding 37 rounds to the nearest second: 112 frames give 149 / 75 = 1, 113 give 150 / 75 = 2.
    // A start of -1 leaves 0 for its own track and for the one before, whose end it would be;
    // starts that run backwards leave 0 too.
    if (from >= 0 && to > from) seconds[i] = static_cast<unsigned>((to - from + 37) / 75);
  }
  return seconds;
}

}  // namespace dorvil_cli
