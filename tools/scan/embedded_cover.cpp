// TagLib keeps pictures in each format's own tag classes, so each format is
// asked in its own words; the file is opened by its name, as the tag reader
// opens it.
#include "embedded_cover.h"

#include <aifffile.h>
#include <asffile.h>
#include <attachedpictureframe.h>
#include <fileref.h>
#include <flacfile.h>
#include <flacpicture.h>
#include <id3v2tag.h>
#include <mp4file.h>
#include <mpegfile.h>
#include <opusfile.h>
#include <vorbisfile.h>
#include <wavfile.h>
#include <xiphcomment.h>

namespace dorvil_cli {

namespace {

// The size is passed along because picture data contains zero bytes, at which a plain C string
// would end.
std::string bytesOf(const TagLib::ByteVector& data) {
  return std::string(data.data(), data.size());
}

// Returns at the first non-empty front cover; failing that, the first non-empty picture of another
// type, remembered on the way. The FLAC and ASF readers below choose the same way.
std::string fromId3v2(TagLib::ID3v2::Tag* tag) {
  if (!tag) return std::string();
  std::string first;
  for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
    // The cast gives null for a frame that is not held as an attached picture, and such a frame is
    // passed over.
    const auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
    if (!picture || picture->picture().isEmpty()) continue;
    if (picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
      return bytesOf(picture->picture());
    if (first.empty()) first = bytesOf(picture->picture());
  }
  return first;
}

// Serves both FLAC's own picture blocks and the pictures of a Xiph comment, which TagLib hands
// over as the same type.
std::string fromFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& pictures) {
  std::string first;
  for (const TagLib::FLAC::Picture* picture : pictures) {
    if (!picture || picture->data().isEmpty()) continue;
    if (picture->type() == TagLib::FLAC::Picture::FrontCover) return bytesOf(picture->data());
    if (first.empty()) first = bytesOf(picture->data());
  }
  return first;
}

std::string fromXiph(TagLib::Ogg::XiphComment* comment) {
  return comment ? fromFlacPictures(comment->pictureList()) : std::string();
}

std::string fromMp4(TagLib::MP4::Tag* tag) {
  if (!tag || !tag->contains("covr")) return std::string();
  // MP4 has no picture types: the first is the cover.
  for (const TagLib::MP4::CoverArt& art : tag->item("covr").toCoverArtList()) {
    if (!art.data().isEmpty()) return bytesOf(art.data());
  }
  return std::string();
}

std::string fromAsf(TagLib::ASF::Tag* tag) {
  // The key is tested first because the map's [] below would add an empty entry for a missing one.
  if (!tag || !tag->attributeListMap().contains("WM/Picture")) return std::string();
  std::string first;
  for (const TagLib::ASF::Attribute& attribute : tag->attributeListMap()["WM/Picture"]) {
    const TagLib::ASF::Picture picture = attribute.toPicture();
    // An attribute under this key need not hold a picture that can be parsed; one that does not is
    // skipped.
    if (!picture.isValid() || picture.picture().isEmpty()) continue;
    if (picture.type() == TagLib::ASF::Picture::FrontCover) return bytesOf(picture.picture());
    if (first.empty()) first = bytesOf(picture.picture());
  }
  return first;
}

}  // namespace

// Opens the file through FileRef, finds its concrete type by casting, and passes that format's tag
// to the matching reader above. `reference` owns the file and its tags, so the readers return
// copies of the bytes, which outlast it.
std::string readEmbeddedCover(const std::string& path) {
  // With false, TagLib does not work out length and bitrate, which are not needed here.
  TagLib::FileRef reference(path.c_str(), false);
  TagLib::File* file = reference.file();
  if (!file || !file->isValid()) return std::string();
  if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) return fromId3v2(mpeg->ID3v2Tag());
  if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
    // A FLAC file can carry pictures in its own blocks and in its Xiph comment; the blocks come
    // first, and the comment is asked only when they give nothing.
    std::string picture = fromFlacPictures(flac->pictureList());
    return picture.empty() ? fromXiph(flac->xiphComment()) : picture;
  }
  if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(file)) return fromXiph(vorbis->tag());
  if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(file)) return fromXiph(opus->tag());
  if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) return fromMp4(mp4->tag());
  if (auto* asf = dynamic_cast<TagLib::ASF::File*>(file)) return fromAsf(asf->tag());
  // A WAV file can hold an INFO tag as well, so the ID3v2 tag, the one with pictures, is asked for
  // by name.
  if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) return fromId3v2(wav->ID3v2Tag());
  if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) return fromId3v2(aiff->tag());
  // A format that TagLib opens but none of the casts matches counts as having no cover.
  return std::string();
}

}  // namespace dorvil_cli
