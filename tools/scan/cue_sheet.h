// Cue sheets: the .cue file beside an album ripped to one audio file, which
// says where each track starts and what it is called. The scanner gives such
// an album the cue sheet's tracks instead of one track as long as the album.
//
// Only what an album page needs is read: the sheet's TITLE, PERFORMER and
// "REM DATE" / "REM GENRE"; per FILE its tracks' numbers, TITLE, PERFORMER
// and the start of INDEX 01. Any other line is passed over, and a line that
// cannot be read costs only itself.
#pragma once

#include <string>
#include <vector>

namespace dorvil_cli {

struct CueTrack {
  unsigned number = 0;
  std::string title, performer;
  // Where the track starts in its file, in frames of 1/75 second; -1 when
  // the sheet gives no INDEX 01.
  long long start = -1;
};

struct CueFile {
  std::string name;  // as the sheet writes it
  std::vector<CueTrack> tracks;
};

struct CueSheet {
  std::string title, performer, genre;
  unsigned year = 0;
  std::vector<CueFile> files;
};

// Texts are given as the sheet holds them (UTF-8 is checked by the caller).
CueSheet parseCueSheet(const std::string& text);

// The file of the sheet that names `fileName`: the same name in any case, or
// the same name up to the extension (sheets often name the .wav that was
// ripped and later encoded to .flac); null when none does.
const CueFile* cueFileFor(const CueSheet& sheet, const std::string& fileName);

// The length of each track in seconds, from its start to the next one's (the
// last to `fileSeconds`); 0 where it cannot be told.
std::vector<unsigned> cueTrackSeconds(const CueFile& file, unsigned fileSeconds);

}  // namespace dorvil_cli
