/*
 * Turns a token kind into the word that messages print for it. The words sit in a constant table
 * indexed directly by code, so a lookup is one bounds check and one array read. Two compile-time
 * checks keep that indexing valid, one on the table's length and one on each entry's place.
 */
#include "engine/source/token.h"

#include <cstddef>
#include <iterator>

namespace KIV {

namespace {

// The lookup returns only the name; the type is there so that the order check can compare it with
// the entry's index.
struct TokenName {
  TokenType type;
  const char* name;
};

// One entry per code, in code order; unused codes and the kinds that messages
// never name print as "undefined".
constexpr TokenName kTokenNames[] = {
    {TokenType::Error, "error"},
    {TokenType::Eof, "eof"},
    {TokenType::Id, "id"},
    {TokenType::UserMacro, "usermacro"},
    {TokenType::Integer, "integer"},
    {TokenType(5), "undefined"},
    {TokenType::String, "string"},
    {TokenType::Text, "text"},
    {TokenType::Comment, "comment"},
    {TokenType::Whitespace, "whitespace"},
    {TokenType::JoinLine, "joinline"},
    {TokenType::Escape, "escape"},
    {TokenType::OpenBrace, "openbrace"},
    {TokenType::CloseBrace, "closebrace"},
    {TokenType::OpenParen, "openparen"},
    {TokenType::CloseParen, "closeparen"},
    {TokenType::Comma, "comma"},
    {TokenType::Quote, "quote"},
    {TokenType(18), "undefined"},
    {TokenType::Operator, "operator"},
    {TokenType::RelOp, "relop"},
    {TokenType::Include, "include"},
    {TokenType::IncludeText, "includetext"},
    {TokenType::Set, "set"},
    {TokenType::SetIf, "setif"},
    {TokenType::Push, "undefined"},
    {TokenType::Pop, "undefined"},
    {TokenType::Unset, "undefined"},
    {TokenType::Keys, "keys"},
    {TokenType::Macro, "macro"},
    {TokenType::Foreach, "foreach"},
    {TokenType::While, "while"},
    {TokenType::Next, "next"},
    {TokenType::Last, "last"},
    {TokenType::If, "if"},
    {TokenType::Else, "else"},
    {TokenType::ElsIf, "elsif"},
    {TokenType::Compare, "undefined"},
    {TokenType::Empty, "empty"},
    {TokenType::Size, "size"},
    {TokenType::Rand, "rand"},
    {TokenType::IsScalar, "undefined"},
    {TokenType::IsArray, "undefined"},
    {TokenType::IsHash, "undefined"},
};

constexpr bool namesAreInCodeOrder() {
  for (std::size_t i = 0; i < std::size(kTokenNames); ++i) {
    // With the entries for String (6) and Text (7) swapped, index 6 would hold code 7 and the
    // build would stop.
    if (static_cast<std::size_t>(kTokenNames[i].type) != i) return false;
  }
  return true;
}

// IsHash is 43, so 44 entries are required; a kind added after it must also replace it here.
static_assert(std::size(kTokenNames) == static_cast<std::size_t>(TokenType::IsHash) + 1,
              "every token code up to the last needs a name entry");
static_assert(namesAreInCodeOrder(), "the entry for a code must sit at the index of that code");

}  // namespace

const char* tokenTypeName(TokenType type) {
  const auto code = static_cast<uint32_t>(type);
  // The unsigned cast lets one comparison reject negative codes too: -1 becomes 4294967295.
  if (code >= std::size(kTokenNames)) return "undefined";
  return kTokenNames[code].name;
}

}  // namespace KIV
