// The floor of the comparison: the album page written by hand, with the
// escaping of @htmlescape (& < > " only), into one buffer written at once.
// Usage: handwritten RECORDS OUTPUT
#include <cstdio>

#include "records.h"

namespace {

void escaped(std::string& page, const std::string& text) {
  for (const char c : text) {
    switch (c) {
      case '&': page += "&amp;"; break;
      case '<': page += "&lt;"; break;
      case '>': page += "&gt;"; break;
      case '"': page += "&quot;"; break;
      default: page += c;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::vector<Album> albums = readAlbums(argv[1]);
  std::string page =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"windows-1252\">\n<title>Albums</title>\n</head>\n"
      "<body>\n<h1>Albums</h1>\n";
  for (const Album& album : albums) {
    page += "<h2>";
    escaped(page, album.artist);
    page += " &ndash; ";
    escaped(page, album.album);
    page += "</h2>\n<p class=\"about\">";
    escaped(page, album.genre);
    page += ", ";
    escaped(page, album.year);
    page += " &middot; <a href=\"";
    escaped(page, album.playlist);
    page += "\">playlist</a></p>\n<ol>\n";
    for (const Track& track : album.tracks) {
      page += "<li><a href=\"";
      escaped(page, track.path);
      page += "\">";
      escaped(page, track.title);
      page += "</a></li>\n";
    }
    page += "</ol>\n";
  }
  page += "</body>\n</html>\n";
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) return 1;
  const bool written = std::fwrite(page.data(), 1, page.size(), out) == page.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}
