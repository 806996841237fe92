// Internal steps of compound-name resolution (Symbols::lookup and
// Symbols::lookupForWrite, in name_resolution.cpp), exposed so that they can
// be tested on their own. Nothing outside the values layer calls them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace KIV {

class Symbols;

// True when `name` is resolved without rendering anything: after its "${...}"
// layers it holds no "$" and no index.
bool resolvesWithoutRendering(std::string_view name);

// True when every character is an ASCII digit; the empty text is all digits.
bool isAllDigits(const std::string& text);

// The position of the "]" that matches the "[" at `openPosition`, brackets
// nesting; std::string::npos when the text ends before the match.
std::string::size_type findClosingBracket(std::string_view name, std::string::size_type openPosition);

// Reads `text` the way the C library's decimal conversion does: leading white
// space, an optional sign, then digits up to the first other character (0
// without digits). The value is taken as unsigned: a negative number is an
// index beyond any array (UINT64_MAX), and digits past UINT64_MAX saturate.
uint64_t readIndexNumber(const std::string& text);

// The array index an index text denotes: all-digit texts (the empty one
// included) are read directly; anything else is evaluated as an expression
// through the table's renderer, as "@eval(" + text + ")".
uint64_t evaluateIndex(Symbols& table, const std::string& indexText);

}  // namespace KIV
