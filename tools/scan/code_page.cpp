#include "code_page.h"

#include <algorithm>
#include <cstdint>

namespace dorvil_cli {

namespace {

// The characters Windows-1252 puts at 0x80..0x9F; 0 where it has none.
// Everywhere else it is Latin-1: byte value and character number agree.
constexpr std::uint16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The Windows-1252 byte for a character, or 0 when it has none.
unsigned char windows1252Byte(std::uint32_t character) {
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
    return static_cast<unsigned char>(character);
  for (unsigned i = 0; i < 32; ++i) {
    if (kWindows1252High[i] != 0 && kWindows1252High[i] == character)
      return static_cast<unsigned char>(0x80 + i);
  }
  return 0;
}

// Decodes the UTF-8 sequence at `text[i]`; its length in `length`. False
// (with `length` 1) for a byte that starts no valid sequence: overlong
// forms, surrogates and numbers beyond U+10FFFF are refused too.
bool decodeUtf8(const std::string& text, std::size_t i, std::uint32_t& character, std::size_t& length) {
  const unsigned char first = static_cast<unsigned char>(text[i]);
  length = 1;
  if (first < 0x80) {
    character = first;
    return true;
  }
  std::size_t count;
  std::uint32_t minimum;
  if (first >= 0xC2 && first <= 0xDF) {
    count = 2, minimum = 0x80, character = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    count = 3, minimum = 0x800, character = first & 0x0F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    count = 4, minimum = 0x10000, character = first & 0x07;
  } else {
    return false;
  }
  if (i + count > text.size()) return false;
  for (std::size_t k = 1; k < count; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return false;
    character = (character << 6) | (next & 0x3F);
  }
  if (character < minimum || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
    return false;
  length = count;
  return true;
}

bool isControl(std::uint32_t character) {
  return character < 0x20 || character == 0x7F || (character >= 0x80 && character < 0xA0);
}

}  // namespace

const char* codePageName(CodePage codePage) {
  return codePage == CodePage::Utf8 ? "utf-8" : "windows-1252";
}

bool codePageFromName(const std::string& name, CodePage& codePage) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "utf-8" || lower == "utf8") {
    codePage = CodePage::Utf8;
  } else if (lower == "windows-1252" || lower == "cp1252") {
    codePage = CodePage::Windows1252;
  } else {
    return false;
  }
  return true;
}

ConvertedText fromUtf8(const std::string& utf8, CodePage codePage) {
  ConvertedText converted;
  // Most tags and names are printable ASCII, the same bytes in either code
  // page: copied whole rather than a character at a time.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
    converted.text = utf8;
    return converted;
  }
  converted.text.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::uint32_t character = 0;
    std::size_t length = 1;
    if (!decodeUtf8(utf8, i, character, length)) {
      converted.text += '?';
      ++converted.replaced;
    } else if (isControl(character)) {
      converted.text += ' ';
    } else if (codePage == CodePage::Utf8) {
      converted.text.append(utf8, i, length);
    } else if (const unsigned char byte = windows1252Byte(character)) {
      converted.text += static_cast<char>(byte);
    } else {
      converted.text += '?';
      ++converted.replaced;
    }
    i += length;
  }
  return converted;
}

bool isUtf8(const std::string& text) {
  std::uint32_t character = 0;
  std::size_t length = 1;
  for (std::size_t i = 0; i < text.size(); i += length) {
    if (!decodeUtf8(text, i, character, length)) return false;
  }
  return true;
}

std::string utf8FromWindows1252(const std::string& text) {
  std::string utf8;
  utf8.reserve(text.size() + text.size() / 2);
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    std::uint32_t character = byte;
    // The five bytes Windows-1252 leaves undefined stay the C1 controls.
    if (byte >= 0x80 && byte < 0xA0 && kWindows1252High[byte - 0x80] != 0)
      character = kWindows1252High[byte - 0x80];
    if (character < 0x80) {
      utf8 += static_cast<char>(character);
    } else if (character < 0x800) {
      utf8 += static_cast<char>(0xC0 | (character >> 6));
      utf8 += static_cast<char>(0x80 | (character & 0x3F));
    } else {
      utf8 += static_cast<char>(0xE0 | (character >> 12));
      utf8 += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (character & 0x3F));
    }
  }
  return utf8;
}

std::string toUtf8(const std::string& text, CodePage codePage) {
  return codePage == CodePage::Utf8 ? text : utf8FromWindows1252(text);
}

}  // namespace dorvil_cli
