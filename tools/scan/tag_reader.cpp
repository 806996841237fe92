// The tag reader over TagLib's generic interface: every format TagLib
// knows is read the same way, through its property map, which also carries
// the album artist and the disc number that the basic tag interface lacks.
// Files are read through a CachedFileStream, a block at a time.
#include "tag_reader.h"

#include <fileref.h>
#include <mp4file.h>
#include <tfile.h>
#include <tpropertymap.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "adts_stream.h"
#include "cached_file_stream.h"

namespace dorvil_cli {

namespace {

std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

const std::set<std::string>& audioExtensions() {
  static const std::set<std::string> extensions = [] {
    std::set<std::string> names;
    for (const TagLib::String& extension : TagLib::FileRef::defaultFileExtensions()) {
      names.insert(lowerAscii(extension.to8Bit(true)));
    }
    return names;
  }();
  return extensions;
}

// The names of the properties read, made once: a name made afresh for each
// lookup cost as much as the lookup itself.
struct PropertyNames {
  const TagLib::String title{"TITLE"}, artist{"ARTIST"}, albumArtist{"ALBUMARTIST"}, album{"ALBUM"},
      genre{"GENRE"}, releaseId{"MUSICBRAINZ_ALBUMID"}, compilation{"COMPILATION"}, date{"DATE"},
      track{"TRACKNUMBER"}, disc{"DISCNUMBER"};
};

const PropertyNames& propertyNames() {
  static const PropertyNames names;
  return names;
}

// The text in UTF-8: an ASCII text (most tags) byte for byte, any other as
// TagLib writes it.
std::string utf8Of(const TagLib::String& text) {
  std::string ascii;
  ascii.reserve(text.size());
  for (const wchar_t c : text) {
    if (c < 0 || c >= 0x80) return text.to8Bit(true);
    ascii += static_cast<char>(c);
  }
  return ascii;
}

std::string firstValue(const TagLib::PropertyMap& properties, const TagLib::String& key) {
  // The map's own lookup, not PropertyMap::find, which makes an upper-case
  // copy of every name it is asked for: these names are upper case already,
  // as the map keeps them.
  const TagLib::SimplePropertyMap& map = properties;
  const auto found = map.find(key);
  if (found == map.end() || found->second.isEmpty()) return std::string();
  return utf8Of(found->second.front());
}

// The leading number of "3", "3/12" or "2004-05-01"; 0 when there is none.
unsigned leadingNumber(const std::string& text) {
  unsigned number = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || number > 100000000) break;
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  return number;
}

bool hasAudio(TagLib::File* file) {
  return file && file->isValid() && file->audioProperties() && file->audioProperties()->sampleRate() > 0;
}

// An MP4 stream (AAC from a shop or a converter) given another name, such as
// .mp3: TagLib chooses its reader by the name and finds no audio, but the
// content says "ftyp" in its first box.
bool startsLikeMp4(const std::string& path) {
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (!stream) return false;
  char head[8];
  const bool read = std::fread(head, 1, sizeof head, stream) == sizeof head;
  std::fclose(stream);
  return read && std::memcmp(head + 4, "ftyp", 4) == 0;
}

}  // namespace

bool tagReaderAvailable() {
  return true;
}

bool hasAudioExtension(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  return audioExtensions().count(lowerAscii(fileName.substr(dot + 1))) != 0;
}

TrackTags readTrackTags(const std::string& path) {
  TrackTags tags;
  CachedFileStream stream(path);
  if (!stream.isOpen()) {
    tags.error = stream.openError();
    return tags;
  }
  TagLib::FileRef reference(&stream, true, TagLib::AudioProperties::Fast);
  TagLib::File* file = reference.file();
  std::unique_ptr<TagLib::File> byContent;
  if (!hasAudio(file) && startsLikeMp4(path)) {
    byContent = std::make_unique<TagLib::MP4::File>(path.c_str(), true, TagLib::AudioProperties::Fast);
    file = byContent.get();
  }
  unsigned seconds = 0;
  if (hasAudio(file)) {
    seconds = static_cast<unsigned>(std::max(0, file->audioProperties()->lengthInSeconds()));
  } else if (const AdtsStream adts = readAdtsStream(path); adts.found) {
    // Raw AAC under an MPEG audio name: TagLib read its ID3v2 tag, but no
    // frame of its audio.
    seconds = adts.seconds;
  } else {
    // TagLib says only that it found nothing; opening the file here tells
    // one that cannot be read (and why) from one without audio. Only files
    // TagLib refused are opened again.
    std::FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe) {
      tags.error = errno;
      return tags;
    }
    std::fclose(probe);
    tags.outcome = TagReadOutcome::NoAudio;
    return tags;
  }
  tags.outcome = TagReadOutcome::Read;
  const TagLib::PropertyMap properties = file && file->isValid() ? file->properties() : TagLib::PropertyMap();
  const PropertyNames& names = propertyNames();
  tags.title = firstValue(properties, names.title);
  tags.artist = firstValue(properties, names.artist);
  tags.albumArtist = firstValue(properties, names.albumArtist);
  tags.album = firstValue(properties, names.album);
  tags.genre = firstValue(properties, names.genre);
  tags.releaseId = firstValue(properties, names.releaseId);
  tags.compilation = leadingNumber(firstValue(properties, names.compilation)) != 0;
  tags.seconds = seconds;
  const std::string date = firstValue(properties, names.date);
  const std::string track = firstValue(properties, names.track);
  const std::string disc = firstValue(properties, names.disc);
  tags.year = leadingNumber(date);
  tags.track = leadingNumber(track);
  tags.disc = leadingNumber(disc);
  tags.hasTags = !(tags.title.empty() && tags.artist.empty() && tags.albumArtist.empty() &&
                   tags.album.empty() && tags.genre.empty() && date.empty() && track.empty() && disc.empty());
  return tags;
}

}  // namespace dorvil_cli
