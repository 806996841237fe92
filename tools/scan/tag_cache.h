// The tags of files read before, kept in a file between scans (--cache
// FILE), so that scanning an unchanged collection again reads no tags: a
// file's entry holds while its path, size and modification time are the
// same. Only files that were read (with or without audio) are kept; the
// cache written after a scan holds the files of that scan alone, so files
// that are gone drop out.
//
// The file is JSON lines, one file per line, written with nlohmann's JSON
// library; a cache that cannot be read is started afresh, never an error.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "tag_reader.h"

namespace dorvil_cli {

class TagCache {
 public:
  // Reads the cache file; false when there was none or it could not be
  // read (the cache then starts empty).
  bool load(const std::string& path);

  // The tags kept for the file, or null when it was not read before as it
  // is now (another size or time).
  const TrackTags* find(const std::string& path, std::uint64_t size, std::int64_t modified) const;

  // Keeps the file's tags for the next scan.
  void keep(const std::string& path, std::uint64_t size, std::int64_t modified, const TrackTags& tags);

  // Writes the files kept by this scan; false, with `error` an errno value,
  // when the file could not be written (the old one is then left as it was).
  bool save(const std::string& path, int& error) const;

  std::size_t hits() const { return hits_; }

 private:
  struct Entry {
    std::uint64_t size;
    std::int64_t modified;
    TrackTags tags;
  };
  std::unordered_map<std::string, Entry> before_;
  std::unordered_map<std::string, Entry> now_;
  mutable std::size_t hits_ = 0;
};

}  // namespace dorvil_cli
