// The album records of the comparison, read as the library reads them:
// one album per line, fields separated by the byte 0xA7 (the generated
// records have no empty field and no unpaired track field).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct Track {
  std::string title;
  std::string path;
};

struct Album {
  std::string artist, album, genre, year, playlist, cover;
  std::vector<Track> tracks;
};

inline std::vector<Album> readAlbums(const char* path) {
  std::vector<Album> albums;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return albums;
  std::string text;
  char chunk[65536];
  std::size_t count;
  while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, count);
  std::fclose(file);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> fields;
    std::size_t field = start;
    while (field <= end) {
      std::size_t stop = text.find('\xA7', field);
      if (stop == std::string::npos || stop > end) stop = end;
      fields.emplace_back(text, field, stop - field);
      field = stop + 1;
    }
    start = end + 1;
    if (fields.size() < 6) continue;
    Album album{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], {}};
    for (std::size_t i = 6; i + 1 < fields.size(); i += 2) album.tracks.push_back({fields[i], fields[i + 1]});
    albums.push_back(std::move(album));
  }
  return albums;
}
