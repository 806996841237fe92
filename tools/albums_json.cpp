#include "albums_json.h"

#include <nlohmann/json.hpp>

namespace dorvil_cli {

namespace {

// Keys keep the order they were written in, so the file reads like the albums.
using Json = nlohmann::ordered_json;

// A field and where its text lives in an album or a track.
template <typename Entry>
struct JsonField {
  const char* key;
  std::string Entry::*text;
};

const JsonField<AlbumEntry> kAlbumFields[] = {
    {"artist", &AlbumEntry::artist},         {"album", &AlbumEntry::album},
    {"genre", &AlbumEntry::genre},           {"year", &AlbumEntry::year},
    {"playlistpath", &AlbumEntry::playlist}, {"coverpath", &AlbumEntry::cover},
    {"folder", &AlbumEntry::folder}};
const JsonField<TrackEntry> kTrackFields[] = {
    {"title", &TrackEntry::title},     {"trackpath", &TrackEntry::path},
    {"artist", &TrackEntry::artist},   {"tracknumber", &TrackEntry::number},
    {"discnumber", &TrackEntry::disc}, {"duration", &TrackEntry::duration}};

// Writes the fields that are known; the six of an album always, so that the
// file shows every album alike.
template <typename Entry, std::size_t N>
Json objectOf(const Entry& entry, const JsonField<Entry> (&fields)[N], std::size_t always) {
  Json object = Json::object();
  for (std::size_t i = 0; i < N; ++i) {
    const std::string& text = entry.*fields[i].text;
    if (i < always || !text.empty()) object[fields[i].key] = text;
  }
  return object;
}

class Reader {
 public:
  explicit Reader(CodePage codePage) : codePage_(codePage) {}

  // False, with `error_` set, when `value` is not an object of these fields.
  template <typename Entry, std::size_t N>
  bool read(const Json& value, const JsonField<Entry> (&fields)[N], const char* extra, Entry& entry,
            const std::string& where) {
    if (!value.is_object()) return fail(where + " is not an object");
    for (const auto& member : value.items()) {
      if (extra && member.key() == extra) continue;
      const JsonField<Entry>* field = nullptr;
      for (const JsonField<Entry>& known : fields) {
        if (member.key() == known.key) field = &known;
      }
      if (!field) return fail(where + " has an unknown key \"" + member.key() + "\"");
      if (!text(member.value(), entry.*field->text))
        return fail(where + ", \"" + member.key() + "\": " + error_);
    }
    return true;
  }

  bool text(const Json& value, std::string& text) {
    if (value.is_string()) {
      text = value.get<std::string>();
    } else if (value.is_number()) {
      text = value.dump();
    } else if (value.is_null()) {
      text.clear();
    } else {
      return fail("not a text or a number");
    }
    if (text.find('\0') != std::string::npos) return fail("a zero byte cannot be passed to the library");
    if (codePage_ != CodePage::Utf8) {
      ConvertedText converted = fromUtf8(text, codePage_);
      if (converted.replaced > 0) ++replaced_;
      text = std::move(converted.text);
    }
    return true;
  }

  bool fail(const std::string& message) {
    error_ = message;
    return false;
  }

  const std::string& error() const { return error_; }
  std::size_t replaced() const { return replaced_; }

 private:
  CodePage codePage_;
  std::string error_;
  std::size_t replaced_ = 0;
};

}  // namespace

std::string jsonAlbumsHead() {
  return "{\"albums\": [\n";
}

namespace {

// A string as the JSON library writes it (no \u escapes beyond the control
// characters, letters as they are), for text known to be UTF-8.
void appendJsonString(std::string& out, const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // where the run of bytes written as they are began
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, plain, i - plain);
    plain = i + 1;
    out += '\\';
    switch (c) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '\b':
        out += 'b';
        break;
      case '\t':
        out += 't';
        break;
      case '\n':
        out += 'n';
        break;
      case '\f':
        out += 'f';
        break;
      case '\r':
        out += 'r';
        break;
      default:
        out += "u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text, plain, std::string::npos);
  out += '"';
}

// Opens an object with the fields of objectOf(); the caller closes it.
template <typename Entry, std::size_t N>
void appendObject(std::string& out, const Entry& entry, const JsonField<Entry> (&fields)[N],
                  std::size_t always) {
  bool firstKey = true;
  out += '{';
  for (std::size_t i = 0; i < N; ++i) {
    const std::string& text = entry.*fields[i].text;
    if (i >= always && text.empty()) continue;
    if (!firstKey) out += ',';
    firstKey = false;
    out += '"';
    out += fields[i].key;
    out += "\":";
    appendJsonString(out, text);
  }
}

template <typename Entry, std::size_t N>
bool allUtf8(const Entry& entry, const JsonField<Entry> (&fields)[N]) {
  for (const JsonField<Entry>& field : fields) {
    if (!isUtf8(entry.*field.text)) return false;
  }
  return true;
}

// The album written here, byte for byte as the JSON library writes it, when
// every text is UTF-8 (as the scanner's always are): a long list is written
// in a fraction of the time. False, writing nothing, otherwise.
bool appendAlbumQuickly(std::string& out, const AlbumEntry& album) {
  if (!allUtf8(album, kAlbumFields)) return false;
  for (const TrackEntry& track : album.tracks) {
    if (!allUtf8(track, kTrackFields)) return false;
  }
  appendObject(out, album, kAlbumFields, 6);
  out += ",\"tracks\":[";
  for (std::size_t i = 0; i < album.tracks.size(); ++i) {
    if (i > 0) out += ',';
    appendObject(out, album.tracks[i], kTrackFields, 2);
    out += '}';
  }
  out += "]}";
  return true;
}

}  // namespace

std::string jsonAlbum(const AlbumEntry& album, bool first) {
  std::string text = first ? "" : ",\n";
  if (appendAlbumQuickly(text, album)) return text;
  Json object = objectOf(album, kAlbumFields, 6);
  Json tracks = Json::array();
  for (const TrackEntry& track : album.tracks) tracks.push_back(objectOf(track, kTrackFields, 2));
  object["tracks"] = std::move(tracks);
  // Bytes that are not UTF-8 cannot be written in JSON; the scanner gives
  // none, and any other becomes U+FFFD rather than stopping the list.
  return text + object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string jsonAlbumsTail() {
  return "\n]}\n";
}

JsonAlbums albumsFromJson(const std::string& text, CodePage codePage) {
  JsonAlbums result;
  Json document;
  try {
    document = Json::parse(text);
  } catch (const Json::parse_error& error) {
    result.error = error.what();
    return result;
  }
  Reader reader(codePage);
  const auto albums = document.is_object() ? document.find("albums") : document.end();
  if (!document.is_object() || albums == document.end() || !albums->is_array()) {
    result.error = "expected an object with an array \"albums\"";
    return result;
  }
  for (std::size_t i = 0; i < albums->size(); ++i) {
    const Json& value = (*albums)[i];
    const std::string where = "album " + std::to_string(i + 1);
    AlbumEntry album;
    if (!reader.read(value, kAlbumFields, "tracks", album, where)) {
      result.error = reader.error();
      return result;
    }
    const auto tracks = value.find("tracks");
    if (tracks != value.end() && !tracks->is_array()) {
      result.error = where + ", \"tracks\": not an array";
      return result;
    }
    for (std::size_t t = 0; tracks != value.end() && t < tracks->size(); ++t) {
      album.tracks.emplace_back();
      if (!reader.read((*tracks)[t], kTrackFields, nullptr, album.tracks.back(),
                       where + ", track " + std::to_string(t + 1))) {
        result.error = reader.error();
        return result;
      }
    }
    result.albums.push_back(std::move(album));
  }
  result.fieldsReplaced = reader.replaced();
  return result;
}

}  // namespace dorvil_cli
