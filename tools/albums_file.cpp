#include "albums_file.h"

#include "a7_replacement.h"

namespace dorvil_cli {

namespace {

constexpr char kRecordSeparator = '\xA7';

// "a<TAB><TAB>b" -> "a" 0xA7 " " 0xA7 "b": every field, empty ones as a
// single space, so that each keeps its place in the album. 0xA7 bytes in a
// field are replaced when the options say so; otherwise `fieldWithA7` names
// the first field that holds one (1-based) and the record is useless.
std::string recordFromTabLine(const std::string& line, const AlbumsOptions& options,
                              std::size_t& fieldWithA7) {
  std::string record;
  std::size_t start = 0;
  for (std::size_t field = 1;; ++field) {
    const std::size_t tab = line.find('\t', start);
    const std::size_t end = tab == std::string::npos ? line.size() : tab;
    if (start > 0) record += kRecordSeparator;
    if (end == start) record += ' ';
    const std::string text = line.substr(start, end - start);
    if (text.find(kRecordSeparator) == std::string::npos) {
      record += text;
    } else if (options.replaceA7) {
      record += replaceA7(text, options.a7Replacement, true);
    } else {
      fieldWithA7 = field;
      return record;
    }
    if (tab == std::string::npos) return record;
    start = tab + 1;
  }
}

// A UTF-8 byte-order mark, which editors may put at the start of a file.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

}  // namespace

AlbumsParse recordsFromAlbumsText(const std::string& text, const AlbumsOptions& options) {
  AlbumsParse parse;
  std::size_t lineNumber = 0;
  std::size_t start = text.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
  while (start < text.size()) {
    const std::size_t newline = text.find('\n', start);
    const std::size_t end = newline == std::string::npos ? text.size() : newline;
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.find('\0') != std::string::npos) {
      parse.problem = LineProblem::ZeroByte;
      parse.problemLine = lineNumber;
      return parse;
    }
    if (options.format == AlbumsFormat::Raw) {
      parse.records.push_back(line);
      continue;
    }
    std::size_t fieldWithA7 = 0;
    parse.records.push_back(recordFromTabLine(line, options, fieldWithA7));
    if (fieldWithA7 != 0) {
      parse.records.pop_back();
      parse.problem = LineProblem::A7InField;
      parse.problemLine = lineNumber;
      parse.problemField = fieldWithA7;
      return parse;
    }
  }
  return parse;
}

std::string tabLineFromFields(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += '\t';
    line += fields[i];
  }
  return line;
}

std::string albumFieldName(std::size_t field) {
  static const char* const kAlbumFields[] = {"artist", "album",         "genre",
                                             "year",   "playlist path", "cover path"};
  constexpr std::size_t kAlbumFieldCount = sizeof kAlbumFields / sizeof kAlbumFields[0];
  if (field == 0) return std::string();
  if (field <= kAlbumFieldCount) return kAlbumFields[field - 1];
  const std::size_t trackField = field - kAlbumFieldCount - 1;
  return std::string(trackField % 2 == 0 ? "title" : "path") + " of track " +
         std::to_string(trackField / 2 + 1);
}

}  // namespace dorvil_cli
