// Character classes of the lexer, private to engine/source.
//
// Templates are bytes in the host's code page, classified as the C library
// does in the "C" locale: bytes at or above 0x80 belong to no class. One table
// lookup per byte keeps the lexer's inner loops cheap.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace KIV {
namespace chars {

enum Class : uint8_t {
  Blank = 1,            // space, TAB
  Space = 2,            // space, TAB, LF, VT, FF, CR
  NameStart = 4,        // letter, '_', '.'
  NameChar = 8,         // letter, digit, '_', '.'
  Digit = 16,           // 0-9
  TemplateSpecial = 32  // the bytes that end literal text in template mode
};

constexpr std::array<uint8_t, 256> makeTable() {
  std::array<uint8_t, 256> table{};
  for (int c = 'a'; c <= 'z'; ++c) table[c] |= NameStart | NameChar;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] |= NameStart | NameChar;
  for (int c = '0'; c <= '9'; ++c) table[c] |= Digit | NameChar;
  table['_'] |= NameStart | NameChar;
  table['.'] |= NameStart | NameChar;
  for (unsigned char c : std::string_view(" \t")) table[c] |= Blank;
  for (unsigned char c : std::string_view(" \t\n\v\f\r")) table[c] |= Space;
  for (unsigned char c : std::string_view(" \t\n\r$@\\{}")) table[c] |= TemplateSpecial;
  return table;
}

inline constexpr std::array<uint8_t, 256> kTable = makeTable();

// `c` is a byte (0..255) or the lexer's NoChar (-1), which is in no class.
inline bool is(int c, uint8_t charClass) {
  return c >= 0 && (kTable[c] & charClass) != 0;
}
inline bool isLineEnd(int c) {
  return c == '\n' || c == '\r';
}

}  // namespace chars
}  // namespace KIV
