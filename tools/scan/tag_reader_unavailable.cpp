// The tag reader of a renderer built without TagLib: no file is an audio
// file, and --scan says that it cannot read tags.
#include "tag_reader.h"

namespace dorvil_cli {

bool tagReaderAvailable() {
  return false;
}

bool hasAudioExtension(const std::string&) {
  return false;
}

TrackTags readTrackTags(const std::string&) {
  return TrackTags();
}

}  // namespace dorvil_cli
