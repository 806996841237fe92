// Album records from arbitrary bytes. The input is cut at LF into records (at
// most kMaxRecords); each one is turned into an album hash and checked against
// a field split done here independently, and then the whole list goes through
// the real export path (albumList, exportAlbums) with a fixed template that
// walks every album and track through the host functions. The callbacks check
// what the host would receive.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/limits/work_budget.h"
#include "engine/values/object.h"
#include "fuzz_support.h"
#include "host/album_export.h"
#include "host/album_fields.h"
#include "host/album_records.h"
#include "host/host_functions.h"

namespace {

using dorvil_fuzz::fail;

constexpr uint64_t kSteps = 200000;
// Lines beyond this many are ignored: a long album list finds nothing a
// short one would not, and every album costs a walk of the template.
constexpr std::size_t kMaxRecords = 64;

const char kTemplate[] =
    "@size(${albums}) albums\n"
    "@foreach album (${albums}) {\n"
    "@keys(fields, ${album})@foreach field (${fields}) {${field}=@htmlescape(${album[${field}]}) }\n"
    "@htmlescape(${album.artist}, ${album.album})|@xmlescape(${album.genre})|${album.year}|"
    "@filename(${album.playlistpath})|@filepath(${album.coverpath}, ${album.playlistpath})|"
    "@replace(${album.artist}, ' ', '_')|@replace(${album.album}, '', 'x')|@lc(${album.year})\n"
    "@progress(${album.year}, @size(${album.tracks}))\n"
    "@foreach track (${album.tracks}) {\n"
    "@size(${track}) @htmlescape(${track.title}) @xmlescape(${track.title}, ${track.trackpath})"
    " @filename(${track.trackpath}) @filepath(${track.trackpath})"
    " @replace(${track.trackpath}, '\\\\', '/') @length(${track.title}) @uc(${track.title})"
    " @substr(${track.title}, 1, 3) @lpad(@length(${track.trackpath}), 4)\n"
    "@if (@compare(${track.title}, ${album.album}) == 0) {same}\n"
    "}\n"
    "}\n";

// The non-empty fields between 0xA7 bytes, up to the first byte 0.
std::vector<std::string> fieldsOf(const std::string& record) {
  std::vector<std::string> fields;
  std::string current;
  for (char c : record) {
    if (c == '\0') break;
    if (c == KIV::kFieldSeparator) {
      if (!current.empty()) fields.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) fields.push_back(current);
  return fields;
}

std::string expectedValue(const std::string& field) {
  return field == " " ? std::string() : field;
}

void checkScalar(const KIV::ObjectHash& hash, const char* key, const std::string& expected) {
  auto found = hash.find(key);
  if (found == hash.end() || !found->second || found->second->kind() != KIV::ObjectKind::Scalar) {
    fail("album field missing or not a text", key);
  }
  if (std::string_view(found->second->scalar()) != expected) fail("album field differs", key);
}

// Any bytes after the leading zero byte make a fields album: always the six
// fields and a tracks array of hashes, whatever the entries hold.
void checkFieldsAlbum(const std::string& entries) {
  static const char* const kKeys[] = {"artist",       "album",     "genre", "year",
                                      "playlistpath", "coverpath", "tracks"};
  const KIV::Object album = KIV::albumFromFields(std::string(1, '\0') + entries);
  const KIV::ObjectHash& hash = album.hash();
  for (const char* key : kKeys) {
    if (hash.find(key) == hash.end()) fail("fields album without a key", key);
  }
  for (const KIV::ObjectRef& track : hash.find("tracks")->second->array()) {
    if (!track || track->kind() != KIV::ObjectKind::Hash ||
        track->hash().find("title") == track->hash().end())
      fail("fields album's track is not a hash with a title", entries);
  }
}

void checkAlbum(const std::string& record) {
  static const char* const kKeys[] = {"artist", "album", "genre", "year", "playlistpath", "coverpath"};
  const std::vector<std::string> fields = fieldsOf(record);
  const KIV::Object album = KIV::albumFromRecord(record);
  const KIV::ObjectHash& hash = album.hash();
  std::size_t next = 0;
  for (; next < fields.size() && next < 6; ++next)
    checkScalar(hash, kKeys[next], expectedValue(fields[next]));
  const std::size_t trackCount = fields.size() > 6 ? (fields.size() - 6) / 2 : 0;
  if (hash.size() != next + 1) fail("album has unexpected keys", record);
  auto tracks = hash.find("tracks");
  if (tracks == hash.end() || !tracks->second || tracks->second->kind() != KIV::ObjectKind::Array) {
    fail("album without a tracks array", record);
  }
  const KIV::ObjectArray& list = tracks->second->array();
  if (list.size() != trackCount) fail("wrong number of tracks", record);
  for (std::size_t i = 0; i < list.size(); ++i, next += 2) {
    if (!list[i] || list[i]->kind() != KIV::ObjectKind::Hash || list[i]->hash().size() != 2) {
      fail("track is not a hash of two", record);
    }
    checkScalar(list[i]->hash(), "title", expectedValue(fields[next]));
    checkScalar(list[i]->hash(), "trackpath", expectedValue(fields[next + 1]));
  }
}

void checkComment(const char* message) {
  static const char kPrefix[] = "KIV : Parsing [";
  const std::size_t length = std::strlen(message);
  if (std::strncmp(message, kPrefix, sizeof kPrefix - 1) != 0 || length < sizeof kPrefix ||
      message[length - 1] != ']') {
    fail("message to the host malformed", message);
  }
}

// The export reports each album with kind 1 in order, and the template's
// @progress calls with kind 2.
std::size_t expectedAlbum = 0;
std::size_t albumCount = 0;

void checkProgress(int32_t kind, int32_t first, int32_t second) {
  if (kind == 2) return;
  if (kind != 1) fail("progress of an unknown kind");
  if (first != static_cast<int32_t>(expectedAlbum) || second != static_cast<int32_t>(albumCount) - 1) {
    fail("album progress out of order");
  }
  ++expectedAlbum;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  auto files = dorvil_fuzz::includableFiles();
  files.emplace_back("walk.kiv", kTemplate);
  dorvil_fuzz::enterScratchDirectory(files, argc, argv);
  KIV::progressSlot() = checkProgress;
  KIV::commentSlot() = checkComment;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> records;
  std::size_t start = 0;
  while (start <= input.size() && records.size() < kMaxRecords) {
    std::size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    records.push_back(input.substr(start, end - start));
    start = end + 1;
  }

  {
    KIV::ValueScope values;
    for (const std::string& record : records) {
      checkAlbum(record);
      checkFieldsAlbum(record);
    }
  }

  // The same texts once more as fields albums, rendered beside the records.
  const std::size_t recordCount = records.size();
  for (std::size_t i = 0; i < recordCount; ++i) records.push_back(std::string(1, '\0') + records[i]);
  KIV::albumList() = records;
  expectedAlbum = 0;
  albumCount = records.size();
  KIV::WorkBudget::set(kSteps);
  KIV::exportAlbums("walk.kiv", "walk.out");
  KIV::WorkBudget::set(0);
  if (expectedAlbum != albumCount) fail("not every album was reported");
  // The count is the template's first output, written before any limit can
  // stop the render.
  std::ifstream output("walk.out", std::ios::binary);
  std::string firstLine;
  std::getline(output, firstLine);
  if (firstLine != std::to_string(records.size()) + " albums") fail("album count line", firstLine);
  KIV::albumList().clear();
  return 0;
}
