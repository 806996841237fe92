/*
 * Keeps the tags of files between scans, as one JSON object per line, in two tables keyed by path.
 * Loading fills `before_`, which lookups are answered from; keeping a file moves it to `now_`, and
 * saving writes `now_` alone. The order is therefore load, then find and keep for each file, then
 * save: a file not kept during the scan is missing from the next cache.
 */
#include "tag_cache.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "../platform.h"
#include "code_page.h"

namespace dorvil_cli {

namespace {

using Json = nlohmann::json;

// A track's tags and where each lives in TrackTags: texts, then numbers.
struct TextField {
  const char* key;
  std::string TrackTags::*text;
};
struct NumberField {
  const char* key;
  unsigned TrackTags::*number;
};
// `lineOf` and `tagsOf` both loop over these tables, so a tag added here is written and read back
// alike. Renaming a key makes the values in existing caches read as empty or 0.
const TextField kTexts[] = {
    {"title", &TrackTags::title}, {"artist", &TrackTags::artist}, {"albumartist", &TrackTags::albumArtist},
    {"album", &TrackTags::album}, {"genre", &TrackTags::genre},   {"release", &TrackTags::releaseId}};
const NumberField kNumbers[] = {{"year", &TrackTags::year},
                                {"disc", &TrackTags::disc},
                                {"track", &TrackTags::track},
                                {"seconds", &TrackTags::seconds}};

// JSON holds UTF-8 only: a path in other bytes (a Latin-1 file name) is
// kept as hexadecimal digits under another key.
const char kHexDigits[] = "0123456789abcdef";

std::string hexOf(const std::string& bytes) {
  std::string hex;
  for (const char c : bytes) {
    // The cast matters where char is signed: a byte such as 0xE9 would be negative and index
    // outside the digits. It gives "e9".
    hex += kHexDigits[static_cast<unsigned char>(c) >> 4];
    hex += kHexDigits[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

std::string bytesOf(const std::string& hex) {
  std::string bytes;
  // Understands only the lower-case digits `hexOf` writes: "e9" is 14 * 16 + 9 = 233, the byte
  // 0xE9 again.
  const auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(value(hex[i]) * 16 + value(hex[i + 1]));
  return bytes;
}

std::string pathOf(const Json& line) {
  const auto hex = line.find("pathbytes");
  return hex != line.end() ? bytesOf(hex->get<std::string>()) : line.at("path").get<std::string>();
}

Json lineOf(const std::string& path, std::uint64_t size, std::int64_t modified, const TrackTags& tags) {
  Json line = {{"size", size}, {"modified", modified}};
  if (isUtf8(path)) {
    line["path"] = path;
  } else {
    line["pathbytes"] = hexOf(path);
  }
  // One flag is enough for the outcome, because `keep` never stores an Unreadable file.
  line["audio"] = tags.outcome == TagReadOutcome::Read;
  line["tagged"] = tags.hasTags;
  line["compilation"] = tags.compilation;
  for (const TextField& field : kTexts) {
    if (!(tags.*field.text).empty()) line[field.key] = tags.*field.text;
  }
  for (const NumberField& field : kNumbers) {
    if (tags.*field.number != 0) line[field.key] = tags.*field.number;
  }
  return line;
}

// A missing key gives the default, matching the empty texts and zeros `lineOf` leaves out. A value
// of the wrong type throws, and `load` then passes over the line.
TrackTags tagsOf(const Json& line) {
  TrackTags tags;
  tags.outcome = line.value("audio", false) ? TagReadOutcome::Read : TagReadOutcome::NoAudio;
  tags.hasTags = line.value("tagged", false);
  tags.compilation = line.value("compilation", false);
  for (const TextField& field : kTexts) tags.*field.text = line.value(field.key, std::string());
  for (const NumberField& field : kNumbers) tags.*field.number = line.value(field.key, 0u);
  return tags;
}

}  // namespace

bool TagCache::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string text;
  while (std::getline(in, text)) {
    // A line that is not what this program writes is passed over: its file
    // is read again.
    try {
      const Json line = Json::parse(text);
      before_[pathOf(line)] =
          Entry{line.at("size").get<std::uint64_t>(), line.at("modified").get<std::int64_t>(), tagsOf(line)};
    } catch (const Json::exception&) {
    }
  }
  return true;
}

// The pointer leads into `before_`, so it is good only until `keep` is called for the same path.
const TrackTags* TagCache::find(const std::string& path, std::uint64_t size, std::int64_t modified) const {
  const auto found = before_.find(path);
  if (found == before_.end() || found->second.size != size || found->second.modified != modified)
    return nullptr;
  ++hits_;
  return &found->second.tags;
}

void TagCache::keep(const std::string& path, std::uint64_t size, std::int64_t modified,
                    const TrackTags& tags) {
  // What was kept before is not needed twice: the old entry goes as the
  // new one comes, so the cache is held about once.
  before_.erase(path);
  // An unreadable file gets no entry, so the next scan tries it again.
  if (tags.outcome == TagReadOutcome::Unreadable) return;
  now_[path] = Entry{size, modified, tags};
}

bool TagCache::save(const std::string& path, int& error) const {
  // Written beside the cache and moved over it only once complete, so a failure leaves the old
  // cache whole.
  const std::string partial = path + ".partial";
  std::FILE* out = std::fopen(partial.c_str(), "wb");
  if (!out) {
    error = errno;
    return false;
  }
  for (const auto& entry : now_) {
    // Tags that are not valid UTF-8 get replacement characters here; by default `dump` would
    // throw.
    const std::string line = lineOf(entry.first, entry.second.size, entry.second.modified, entry.second.tags)
                                 .dump(-1, ' ', false, Json::error_handler_t::replace) +
                             '\n';
    std::fwrite(line.data(), 1, line.size(), out);
  }
  const bool written = std::fflush(out) == 0 && !std::ferror(out);
  error = written ? 0 : errno;
  // Closing can fail too, but an earlier error is the one reported.
  if (std::fclose(out) != 0 && written) error = errno;
  if (error == 0) error = platform::replaceFile(partial, path);
  if (error == 0) return true;
  std::remove(partial.c_str());
  return false;
}

}  // namespace dorvil_cli
