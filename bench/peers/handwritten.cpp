// The floor of the comparison: the album page written by hand, with the
// escaping of @htmlescape (& < > " only). The records are read with one
// read and looked at in place (no album is built), and the page goes out
// in pieces of a megabyte, so that little beyond reading, escaping and
// writing is left to time.
// Usage: handwritten RECORDS OUTPUT
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool readFile(const char* path, std::string& text) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  text.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  const bool read = std::fread(&text[0], 1, text.size(), file) == text.size();
  std::fclose(file);
  return read;
}

// The entity of each byte that needs one, else null.
struct Entities {
  const char* of[256] = {};
  Entities() {
    of[static_cast<unsigned char>('&')] = "&amp;";
    of[static_cast<unsigned char>('<')] = "&lt;";
    of[static_cast<unsigned char>('>')] = "&gt;";
    of[static_cast<unsigned char>('"')] = "&quot;";
  }
};
const Entities kEntities;

// Plain runs are appended whole; only the four characters are replaced.
void escaped(std::string& page, std::string_view text) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* entity = kEntities.of[static_cast<unsigned char>(text[i])];
    if (!entity) continue;
    page.append(text.data() + start, i - start);
    page += entity;
    start = i + 1;
  }
  page.append(text.data() + start, text.size() - start);
}

constexpr std::size_t kPiece = 1 << 20;

bool flush(std::string& page, std::FILE* out) {
  const bool written = std::fwrite(page.data(), 1, page.size(), out) == page.size();
  page.clear();
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::string records;
  if (!readFile(argv[1], records)) return 1;
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) return 1;
  bool written = true;
  std::string page;
  page.reserve(2 * kPiece);
  page +=
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"windows-1252\">\n<title>Albums</title>\n</head>\n"
      "<body>\n<h1>Albums</h1>\n";
  std::vector<std::string_view> fields;
  const std::string_view all(records);
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view line = all.substr(start, end - start);
    start = end + 1;
    fields.clear();
    for (std::size_t from = 0;;) {
      const std::size_t stop = line.find('\xA7', from);
      fields.push_back(line.substr(from, stop == std::string_view::npos ? std::string_view::npos : stop - from));
      if (stop == std::string_view::npos) break;
      from = stop + 1;
    }
    if (fields.size() < 6) continue;
    page += "<h2>";
    escaped(page, fields[0]);
    page += " &ndash; ";
    escaped(page, fields[1]);
    page += "</h2>\n<p class=\"about\">";
    escaped(page, fields[2]);
    page += ", ";
    escaped(page, fields[3]);
    page += " &middot; <a href=\"";
    escaped(page, fields[4]);
    page += "\">playlist</a></p>\n<ol>\n";
    for (std::size_t i = 6; i + 1 < fields.size(); i += 2) {
      page += "<li><a href=\"";
      escaped(page, fields[i + 1]);
      page += "\">";
      escaped(page, fields[i]);
      page += "</a></li>\n";
    }
    page += "</ol>\n";
    if (page.size() >= kPiece) written = flush(page, out) && written;
  }
  page += "</body>\n</html>\n";
  written = flush(page, out) && written;
  return std::fclose(out) == 0 && written ? 0 : 1;
}
