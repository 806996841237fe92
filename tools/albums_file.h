// Albums file: the text form in which the command-line renderer takes the
// album list, turned into the records the library's addAlbum expects.
//
// One album per line (a UTF-8 byte-order mark at the start is dropped); lines end in LF or CR LF (the CR is dropped) and empty
// lines are skipped. In the tab form, a line's fields are separated by TAB;
// the record joins them with the byte 0xA7 and writes an empty field as one
// space, as the host does, because the library skips empty fields between
// separators. A field of one space therefore reads as empty too. A 0xA7 byte
// inside a field would split it and move every later field up one place, so
// such a line is refused unless the byte is to be replaced by a given text.
// In the raw form, a line already is a record as the host sends it and is
// passed on unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dorvil_cli {

enum class AlbumsFormat { Tab, Raw };

struct AlbumsOptions {
  AlbumsFormat format = AlbumsFormat::Tab;
  // Tab form only: 0xA7 bytes inside fields are replaced by `a7Replacement`
  // (which holds none) instead of refusing the line; a UTF-8 character that
  // holds the byte is replaced whole.
  bool replaceA7 = false;
  std::string a7Replacement;
};

// Why a line cannot be passed to the library.
enum class LineProblem { None, ZeroByte, A7InField };

struct AlbumsParse {
  std::vector<std::string> records;
  // The first line that cannot be passed on (1-based; 0 when there is none)
  // and, for a 0xA7 byte, the field that holds it (1-based). A zero byte
  // would cut the record short at the C interface.
  LineProblem problem = LineProblem::None;
  std::size_t problemLine = 0;
  std::size_t problemField = 0;
};

AlbumsParse recordsFromAlbumsText(const std::string& text, const AlbumsOptions& options);

// An album's fields (which hold no TAB or line end) as a line of the tab
// form, without its line end.
std::string tabLineFromFields(const std::vector<std::string>& fields);

// What the field at a 1-based position of a tab line holds, for messages:
// "artist", ..., "cover path", then "title of track 1", "path of track 1"...
std::string albumFieldName(std::size_t field);

}  // namespace dorvil_cli
