// A raw AAC stream in ADTS frames, as some converters write it into a file
// named .mp3: known by its first bytes rather than by its name. An MPEG
// audio frame and an ADTS frame both begin with twelve bits set; the two
// layer bits after them tell the two apart (00 for ADTS, never used by MPEG
// audio). An ID3v2 tag in front is passed over, as players do.
//
// TagLib reads such a file as MPEG audio by its name and finds no frame in
// it; the scanner then asks here, and lists it as a track with what TagLib
// read of its tags and the length its frames give.
#pragma once

#include <cstddef>
#include <string>

namespace dorvil_cli {

struct AdtsStream {
  bool found = false;      // the file holds ADTS frames after its tags
  unsigned seconds = 0;    // the length its frames add up to
  std::size_t frames = 0;  // the frames counted
};

// Looks at the file's first frame and counts them all; `found` false when
// the file cannot be read or does not begin (after an ID3v2 tag) with two
// ADTS frames, or with one that ends the file.
AdtsStream readAdtsStream(const std::string& path);

}  // namespace dorvil_cli
