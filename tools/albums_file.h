// Albums file: the text form in which the command-line renderer takes the
// album list, turned into the records the library's addAlbum expects.
//
// One album per line; lines end in LF or CR LF (the CR is dropped) and empty
// lines are skipped. In the tab form, a line's fields are separated by TAB;
// the record joins them with the byte 0xA7 and writes an empty field as one
// space, as the host does, because the library skips empty fields between
// separators. A field of one space therefore reads as empty too, and a 0xA7
// byte inside a field splits it, exactly as in a record from the host. In the
// raw form, a line already is a record as the host sends it and is passed on
// unchanged.
#pragma once

#include <string>
#include <vector>

namespace dorvil_cli {

enum class AlbumsFormat { Tab, Raw };

struct AlbumsParse {
  std::vector<std::string> records;
  // 1-based number of the first line holding a zero byte (which would cut the
  // record short at the C interface), 0 when there is none.
  std::size_t lineWithZeroByte = 0;
};

AlbumsParse recordsFromAlbumsText(const std::string& text, AlbumsFormat format);

}  // namespace dorvil_cli
