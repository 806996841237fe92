/*
 * Turns an error message from the template library into advice for the template's writer. The
 * constructor keeps the template text and collects its macro names once; hintsFor then strips a
 * message to its body and chooses the kind of hint by how that body begins. Unknown names are
 * compared by edit distance with the built-in names and the collected macros, block errors are
 * answered by pairing the braces of the kept text, and function errors draw on the message and a
 * fixed table. Nothing changes after construction, so messages can be asked about in any order.
 * With an empty template text, only hints that need no template remain.
 */
#include "message_hints.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

namespace dorvil_cli {

namespace {

// Every name that follows an "@": the directives, the built-in functions,
// and the album export's functions.
const char* const kKnownNames[] = {
    "if",      "elsif",      "else",        "foreach",     "while",     "next",        "last",
    "set",     "setif",      "unset",       "push",        "pop",       "keys",        "macro",
    "include", "includetext", "compare",    "comp",        "strcmp",    "empty",       "size",
    "rand",    "isscalar",   "isarray",     "ishash",      "sum",       "avg",         "length",
    "substr",  "uc",         "lc",          "concat",      "eval",      "lpad",        "rpad",
    "repeat",  "htmlescape", "xmlescape",   "filename",    "filepath",  "replace",     "progress",
    "ignoreindent", "noignoreindent", "ignoreblankline", "noignoreblankline"};

// What each function takes, for "Error reported by function @name()".
const std::pair<const char*, const char*> kFunctionArguments[] = {
    {"sum", "@sum(x, ...) takes numbers and arrays of numbers; a hash is refused"},
    {"avg", "@avg(x, ...) takes numbers and arrays of numbers"},
    {"length", "@length(text) takes exactly one text"},
    {"substr", "@substr(text, start) or @substr(text, start, length): one text and one or two numbers"},
    {"uc", "@uc(text) takes exactly one text"},
    {"lc", "@lc(text) takes exactly one text"},
    {"concat", "@concat(x, ...) takes texts; an array or a hash is refused"},
    {"eval", "@eval(x, ...) takes texts or expressions; an array or a hash is refused"},
    {"lpad", "@lpad(text, width) takes exactly a text and a number"},
    {"rpad", "@rpad(text, width) takes exactly a text and a number"},
    {"repeat", "@repeat(text, count) takes exactly a text and a number"},
    {"htmlescape", "@htmlescape(text, ...) takes texts; an array or a hash is refused"},
    {"xmlescape", "@xmlescape(text, ...) takes texts; an array or a hash is refused"},
    {"filename", "@filename(path, ...) takes texts; an array or a hash is refused"},
    {"filepath", "@filepath(path, ...) takes texts; an array or a hash is refused"},
    {"replace", "@replace(text, search, replacement) takes texts; an array or a hash is refused"},
    {"progress", "@progress(a, b) takes two numbers; an array or a hash is refused"},
};

// A text shorter than `start` compares unequal, since compare() clamps the range to what is there.
bool startsWith(const std::string& text, const char* start) {
  return text.compare(0, std::strlen(start), start) == 0;
}

// The message inside "KIV : Parsing [...]", and without the "In macro @m
// called at line N: " that macro messages begin with.
std::string messageBody(const std::string& message) {
  static const char kPrefix[] = "KIV : Parsing [";
  std::string body = message;
  if (startsWith(body, kPrefix) && !body.empty() && body.back() == ']') {
    // sizeof counts the closing NUL, so the start is 15 and the length drops 16: the prefix and
    // the final ']'. "KIV : Parsing [abc]" has 19 characters and gives the 3 of "abc".
    body = body.substr(sizeof kPrefix - 1, body.size() - sizeof kPrefix);
  }
  if (startsWith(body, "In macro @")) {
    const std::size_t colon = body.find(": ");
    if (colon != std::string::npos) body.erase(0, colon + 2);
  }
  return body;
}

// The name after `marker` ("@name", letters, digits and '_'), or the empty text.
std::string nameAfter(const std::string& body, const std::string& marker) {
  // The search takes the first occurrence of the marker, which has to include the '@' because the
  // name is read from right behind it. The name stops at the first other character, so "function
  // @substr()" gives "substr".
  const std::size_t at = body.find(marker);
  if (at == std::string::npos) return std::string();
  std::size_t end = at + marker.size();
  while (end < body.size() && (std::isalnum(static_cast<unsigned char>(body[end])) || body[end] == '_')) ++end;
  return body.substr(at + marker.size(), end - at - marker.size());
}

// Edits (insert, delete, replace, swap two neighbours) from `a` to `b`.
std::size_t editDistance(const std::string& a, const std::string& b) {
  // d[i][j] holds the edits between the first i characters of `a` and the first j of `b`. The
  // extra row and column stand for the empty prefix, where the distance is simply the length of
  // the other side.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // Two crossed neighbours count as one edit instead of two replacements: "esle" and "else"
      // are 1 apart. The i > 1 and j > 1 tests keep the look two rows and columns back inside the
      // table.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// "basic_string::substr: __pos (which is 9) > this->size() (which is 3)":
// the two numbers, or false.
bool substrPositions(const std::string& body, std::string& position, std::string& size) {
  static const char kWhich[] = "(which is ";
  const std::size_t first = body.find(kWhich);
  if (first == std::string::npos) return false;
  const std::size_t second = body.find(kWhich, first + 1);
  if (second == std::string::npos) return false;
  // Both offsets lie just behind the marker, so each number runs up to its own ')'. In the message
  // above this gives "9" and "3", kept as text.
  const std::size_t p = first + sizeof kWhich - 1;
  const std::size_t s = second + sizeof kWhich - 1;
  position = body.substr(p, body.find(')', p) - p);
  size = body.substr(s, body.find(')', s) - s);
  return true;
}

// Goes from the most specific cause to the least: a bad start for substr, then exhausted memory,
// then a general sentence. An exception always gets some hint, even when the two numbers cannot be
// found.
std::string exceptionHint(const std::string& body, const std::string& function) {
  std::string position;
  std::string size;
  if (function == "substr" && body.find("basic_string::substr") != std::string::npos &&
      substrPositions(body, position, size)) {
    // A start is read as a 32-bit number; a negative one is taken as a huge size.
    if (position.size() > 10 || (position.size() == 10 && position > "2147483647")) {
      return "@substr was given a negative start; the start counts from 0, the first byte";
    }
    // A start equal to the size is allowed and gives an empty text; only a larger one throws. That
    // is why the size itself is named as the highest start.
    return "@substr was given the start " + position + ", but the text is " + size +
           " bytes long: the start may be at most " + size + " (0 is the first byte)";
  }
  if (body.find("bad_alloc") != std::string::npos) {
    return "memory ran out inside @" + function + "(): the text it was to make is too large";
  }
  return "@" + function + "() stopped on an internal error; what it was to write for this call is lost";
}

}  // namespace

// Collects the name in each "@macro(" of the text, wherever it stands, so a macro defined after
// its use is listed too. Blanks before the name are skipped, and a definition without a readable
// name adds nothing. A repeated name is harmless to the search for the closest one.
MessageHints::MessageHints(std::string templateText) : template_(std::move(templateText)) {
  static const char kMacro[] = "@macro(";
  for (std::size_t at = template_.find(kMacro); at != std::string::npos; at = template_.find(kMacro, at + 1)) {
    std::size_t start = at + sizeof kMacro - 1;
    while (start < template_.size() && (template_[start] == ' ' || template_[start] == '\t')) ++start;
    std::size_t end = start;
    while (end < template_.size() && (std::isalnum(static_cast<unsigned char>(template_[end])) || template_[end] == '_')) ++end;
    if (end > start) macros_.push_back(template_.substr(start, end - start));
  }
}

// The prefixes must match the library's wording exactly, and the first that fits decides. A
// message that fits none, or a function without an entry in the table, yields an empty list.
std::vector<std::string> MessageHints::hintsFor(const std::string& message) const {
  const std::string body = messageBody(message);
  if (startsWith(body, "Unexpected end of file") || startsWith(body, "Expected macro body") ||
      startsWith(body, "Error, expected { block }")) {
    return unclosedBlocks();
  }
  if (startsWith(body, "Undefined macro: @")) {
    const std::string name = nameAfter(body, "Undefined macro: @");
    const std::string closest = closestName(name);
    if (!closest.empty()) return {"did you mean @" + closest + "?"};
    return {"@" + name + " is neither a directive, a function nor a macro defined before this line"};
  }
  if (startsWith(body, "Error reported by function @")) {
    const std::string name = nameAfter(body, "function @");
    for (const auto& entry : kFunctionArguments) {
      if (name == entry.first) return {entry.second};
    }
    return {};
  }
  if (startsWith(body, "EXCEPTION caused by function @")) {
    return {exceptionHint(body, nameAfter(body, "function @"))};
  }
  return {};
}

std::string MessageHints::closestName(const std::string& name) const {
  // An empty or one-letter name gets no suggestion: "c" would be one edit from both "uc" and "lc".
  if (name.size() < 2) return std::string();
  // Short names allow one edit, longer ones two.
  std::size_t best = name.size() <= 4 ? 2 : 3;
  std::string closest;
  auto consider = [&](const std::string& candidate) {
    const std::size_t distance = editDistance(name, candidate);
    // `best` starts one above the edits allowed and then shrinks to the best distance so far. For
    // "esle" it starts at 2, so "else" at distance 1 is taken. On a tie the earlier candidate
    // stays, which puts built-in names before macros.
    if (distance < best) {
      best = distance;
      closest = candidate;
    }
  };
  for (const char* known : kKnownNames) consider(known);
  for (const std::string& macro : macros_) consider(macro);
  // Distance 0 means the name itself is known, for instance a macro defined further down.
  // Suggesting the same name would not help, so the caller falls back to saying it is not defined
  // before this line.
  return best == 0 ? std::string() : closest;
}

// The lines of the blocks the template opens and never closes, found by
// pairing its braces as the library does: "\{" and "\}" are text, a
// comment ("@#" to the line end) holds none, and neither do a name
// reference ("${...}") or the quoted texts in a directive's parentheses.
std::vector<std::string> MessageHints::unclosedBlocks() const {
  const std::string& text = template_;
  std::vector<std::size_t> open;  // lines of the braces not closed yet
  std::size_t line = 1;
  bool inDirective = false;  // after "@name", until its parentheses close
  int parentheses = 0;
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == '\n') {
      ++line;
    } else if (c == '\\' && next != '\0') {
      // The escaped character is skipped whole, so a line break behind a backslash has to be
      // counted here or later line numbers would be too low.
      if (next == '\n') ++line;
      ++i;
    } else if (quote != 0) {
      // Inside quotes only the matching quote, a line break and a backslash matter, so '"' may
      // stand between single quotes and braces there are ignored.
      if (c == quote) quote = 0;
    } else if (c == '@' && next == '#') {
      while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
    } else if (c == '@' && std::isalpha(static_cast<unsigned char>(next))) {
      inDirective = true;
    } else if (c == '$' && next == '{') {
      // A reference may hold references: "${a${b}}".
      int depth = 0;
      // The scan starts at the '$' and stops on the '}' that brings the depth back to 0; for
      // "${a${b}}" the depth goes 1, 2, 1, 0. Without a closing brace it runs to the end of the
      // text.
      for (; i < text.size(); ++i) {
        if (text[i] == '{') ++depth;
        if (text[i] == '}' && --depth == 0) break;
      }
    } else if (inDirective && (c == '\'' || c == '"') && parentheses > 0) {
      // Quotes count only within a directive's parentheses. An apostrophe in ordinary text, as in
      // "don't", would otherwise hide the braces after it.
      quote = c;
    } else if (inDirective && c == '(') {
      ++parentheses;
    } else if (inDirective && c == ')' && parentheses > 0) {
      // Nested calls such as "@if(@size(x))" raise the count to 2, so the directive ends only at
      // the outer ')'.
      if (--parentheses == 0) inDirective = false;
    } else if (c == '{') {
      // A directive without parentheses, such as "@else {", ends at its brace; resetting the state
      // here makes the block's content start as plain text.
      inDirective = false;
      parentheses = 0;
      open.push_back(line);
    } else if (c == '}' && !open.empty()) {
      // A '}' with no open block is passed over, so a stray one cannot empty the stack below zero.
      open.pop_back();
    }
  }
  std::vector<std::string> hints;
  // The lines come out in the order the blocks were opened, outermost first.
  for (const std::size_t opened : open) {
    hints.push_back("the block opened at line " + std::to_string(opened) + " is never closed (a '}' is missing)");
  }
  return hints;
}

}  // namespace dorvil_cli
