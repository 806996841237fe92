// The cover picture kept inside a music file's tags: an ID3v2 APIC frame
// (MP3, WAV, AIFF), a FLAC picture block, an MP4 "covr" item, a Vorbis or
// Opus METADATA_BLOCK_PICTURE, a WMA WM/Picture. The front cover when the
// tags mark one, else their first picture. embedded_cover.cpp reads them
// with TagLib; embedded_cover_unavailable.cpp stands in without it.
#pragma once

#include <string>

namespace dorvil_cli {

// The picture's bytes as stored; empty when the file has none or cannot be
// read.
std::string readEmbeddedCover(const std::string& path);

}  // namespace dorvil_cli
