// What the scanner needs from a tag library, and nothing more: which file
// names are audio files, and the tags and the presence of audio in one file.
// tag_reader.cpp reads them with TagLib; tag_reader_unavailable.cpp stands in
// where the renderer was built without it (the Windows builds, or a machine
// without TagLib), so that the renderer still builds and can say so.
#pragma once

#include <string>

namespace dorvil_cli {

// False when the renderer was built without a tag library.
bool tagReaderAvailable();

// True when a file of this name is one the tag library reads (by its
// extension, in any case).
bool hasAudioExtension(const std::string& fileName);

enum class TagReadOutcome {
  Read,       // audio found; the tags (possibly none) are in the result
  NoAudio,    // the file opened, but the tag library found no audio in it
  Unreadable  // the file could not be opened or read; `error` says why
};

struct TrackTags {
  TagReadOutcome outcome = TagReadOutcome::Unreadable;
  int error = 0;  // an errno value, Unreadable only (0 when none applies)
  bool hasTags = false;
  // UTF-8; empty when the tag is missing.
  std::string title, artist, albumArtist, album, genre;
  // An identifier of the release (one edition of an album), as tagging
  // programs write it; empty when missing.
  std::string releaseId;
  // The compilation flag (TCMP, COMPILATION, cpil).
  bool compilation = false;
  // 0 when missing.
  unsigned year = 0, disc = 0, track = 0, seconds = 0;
};

TrackTags readTrackTags(const std::string& path);

}  // namespace dorvil_cli
