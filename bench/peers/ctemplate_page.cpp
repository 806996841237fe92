// The album page through ctemplate: one section dictionary per album and
// per track, the template's own :h escaping.
// Usage: ctemplate_page TEMPLATE RECORDS OUTPUT
#include <ctemplate/template.h>

#include <cstdio>

#include "records.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::vector<Album> albums = readAlbums(argv[2]);
  ctemplate::TemplateDictionary page("page");
  for (const Album& album : albums) {
    ctemplate::TemplateDictionary* section = page.AddSectionDictionary("ALBUM");
    section->SetValue("ARTIST", album.artist);
    section->SetValue("TITLE", album.album);
    section->SetValue("GENRE", album.genre);
    section->SetValue("YEAR", album.year);
    section->SetValue("PLAYLIST", album.playlist);
    for (const Track& track : album.tracks) {
      ctemplate::TemplateDictionary* row = section->AddSectionDictionary("TRACK");
      row->SetValue("NAME", track.title);
      row->SetValue("PATH", track.path);
    }
  }
  std::string output;
  if (!ctemplate::ExpandTemplate(argv[1], ctemplate::DO_NOT_STRIP, &page, &output)) return 1;
  std::FILE* out = std::fopen(argv[3], "wb");
  if (!out) return 1;
  const bool written = std::fwrite(output.data(), 1, output.size(), out) == output.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}
