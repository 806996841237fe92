#include "albums_file.h"

namespace dorvil_cli {

namespace {

constexpr char kRecordSeparator = '\xA7';

// "a<TAB><TAB>b" -> "a" 0xA7 " " 0xA7 "b": every field, empty ones as a
// single space, so that each keeps its place in the album.
std::string recordFromTabLine(const std::string& line) {
  std::string record;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    const std::size_t end = tab == std::string::npos ? line.size() : tab;
    if (start > 0) record += kRecordSeparator;
    if (end == start) {
      record += ' ';
    } else {
      record.append(line, start, end - start);
    }
    if (tab == std::string::npos) return record;
    start = tab + 1;
  }
}

}  // namespace

AlbumsParse recordsFromAlbumsText(const std::string& text, AlbumsFormat format) {
  AlbumsParse parse;
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t newline = text.find('\n', start);
    const std::size_t end = newline == std::string::npos ? text.size() : newline;
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.find('\0') != std::string::npos) {
      parse.lineWithZeroByte = lineNumber;
      return parse;
    }
    parse.records.push_back(format == AlbumsFormat::Raw ? line : recordFromTabLine(line));
  }
  return parse;
}

}  // namespace dorvil_cli
