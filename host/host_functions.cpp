#include "host/host_functions.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/values/text_output.h"

namespace KIV {

namespace {

bool isScalar(const ObjectRef& element) {
  return element && element->kind() == ObjectKind::Scalar;
}

bool allScalars(const ObjectArray& list) {
  for (const ObjectRef& element : list) {
    if (!isScalar(element)) return false;
  }
  return true;
}

bool isCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

// The integer part is taken from the decimal digits themselves rather than
// through a double: the result is the exact truncation, no binary rounding
// can carry a value such as 2.9999999999999999 up to 3, and the decimal point
// is always '.', whatever locale the host has set. Only the decimal form is
// read; the C library's extra spellings (hexadecimal, "inf", "nan") give 0.
int32_t decimalTextToInt32(const char* text) {
  const char* cursor = text;
  while (isCSpace(*cursor)) ++cursor;
  bool negative = false;
  if (*cursor == '+' || *cursor == '-') {
    negative = *cursor == '-';
    ++cursor;
  }
  const char* integerDigits = cursor;
  while (isDigit(*cursor)) ++cursor;
  const int64_t integerCount = cursor - integerDigits;
  const char* fractionDigits = cursor;
  int64_t fractionCount = 0;
  if (*cursor == '.') {
    fractionDigits = ++cursor;
    while (isDigit(*cursor)) ++cursor;
    fractionCount = cursor - fractionDigits;
  }
  if (integerCount == 0 && fractionCount == 0) return 0;

  // An exponent counts only when at least one digit follows the 'e' and its
  // sign. Its size is capped: beyond a million places the result is 0 or
  // clamped either way.
  constexpr int64_t kExponentCap = 1000000;
  int64_t exponent = 0;
  if (*cursor == 'e' || *cursor == 'E') {
    const char* mark = cursor + 1;
    bool negativeExponent = false;
    if (*mark == '+' || *mark == '-') {
      negativeExponent = *mark == '-';
      ++mark;
    }
    for (; isDigit(*mark); ++mark) exponent = std::min(exponent * 10 + (*mark - '0'), kExponentCap);
    if (negativeExponent) exponent = -exponent;
  }

  // The magnitude saturates one past INT32_MAX, which is exactly -INT32_MIN.
  constexpr int64_t kCap = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  const int64_t wholeDigits = integerCount + exponent;  // digits before the point
  int64_t magnitude = 0;
  for (int64_t i = 0; i < wholeDigits && magnitude < kCap; ++i) {
    char digit = '0';
    if (i < integerCount) {
      digit = integerDigits[i];
    } else if (i - integerCount < fractionCount) {
      digit = fractionDigits[i - integerCount];
    } else if (magnitude == 0) {
      break;  // only zeros remain to be appended
    }
    magnitude = std::min(magnitude * 10 + (digit - '0'), kCap);
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

namespace {

// With fewer than two parameters the missing values are 0: the callback is
// still called, as the template asked for a report.
bool progressFunction(std::ostream&, Object& parameters) {
  const ObjectArray& list = parameters.array();
  if (!allScalars(list)) return true;
  const int32_t first = list.size() > 0 ? decimalTextToInt32(list[0]->scalar().c_str()) : 0;
  const int32_t second = list.size() > 1 ? decimalTextToInt32(list[1]->scalar().c_str()) : 0;
  if (ProgressCallBackFunc callback = progressSlot()) callback(2, first, second);
  return false;
}

// The bytes that are written as something else: the four markup characters,
// and with `numericHigh` every byte from 0x80 up.
struct EscapeTable {
  bool markup[256] = {};
  bool withHigh[256] = {};
  constexpr EscapeTable() {
    for (const unsigned char c : {'"', '&', '<', '>'}) markup[c] = withHigh[c] = true;
    for (int c = 0x80; c < 256; ++c) withHigh[c] = true;
  }
};
constexpr EscapeTable kEscapes;

// The bytes of `word` that equal `byte`, each flagged by its high bit, and
// nothing else flagged: no carry crosses from one byte into the next.
constexpr uint64_t kEveryByte = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;
constexpr uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Fu;
inline uint64_t bytesEqualTo(uint64_t word, unsigned char byte) {
  const uint64_t x = word ^ (kEveryByte * byte);
  return ~(((x & kLowBits) + kLowBits) | x | kLowBits);
}

// Of the eight bytes at `at`, the special ones, flagged by their high bits.
inline uint64_t specialBytes(const char* at, bool numericHigh) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  uint64_t hit =
      bytesEqualTo(word, '"') | bytesEqualTo(word, '&') | bytesEqualTo(word, '<') | bytesEqualTo(word, '>');
  if (numericHigh) hit |= word & kHighBits;
  return hit;
}

// Bytes are tested a word at a time where a word's lowest flag tells the
// first byte's place: on little-endian machines, with a compiler that counts
// trailing zeros.
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define DORVIL_WORD_SCAN 1
#endif

// The first position from `from` on of a byte that `special` marks, or the
// size of `text`. Fields are mostly plain: many bytes are tested at a time,
// and a text's last bytes in one more read that overlaps bytes already
// tested (their flags dropped), rather than one by one.
std::size_t findSpecial(std::string_view text, std::size_t from, const bool* special, bool numericHigh) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t i = from;
#if defined(DORVIL_WORD_SCAN) && defined(__SSE2__)
  // Sixteen bytes at a time where the processor compares them at once.
  if (size - i >= 16) {
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i ampersand = _mm_set1_epi8('&');
    const __m128i less = _mm_set1_epi8('<');
    const __m128i greater = _mm_set1_epi8('>');
    const auto hits = [&](std::size_t at) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
      __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, ampersand)),
                                 _mm_or_si128(_mm_cmpeq_epi8(bytes, less), _mm_cmpeq_epi8(bytes, greater)));
      if (numericHigh) hit = _mm_or_si128(hit, bytes);  // the high bit of each byte is what counts
      return static_cast<unsigned>(_mm_movemask_epi8(hit));
    };
    for (; i + 16 <= size; i += 16) {
      const unsigned mask = hits(i);
      if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    if (i == size) return size;
    const std::size_t last = size - 16;
    const unsigned mask = hits(last) >> (i - last);
    return mask != 0 ? i + static_cast<std::size_t>(__builtin_ctz(mask)) : size;
  }
#endif
#if defined(DORVIL_WORD_SCAN)
  if (size - i >= 8) {
    for (; i + 8 <= size; i += 8) {
      const uint64_t hits = specialBytes(data + i, numericHigh);
      if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctzll(hits)) / 8;
    }
    if (i == size) return size;
    const std::size_t last = size - 8;
    const uint64_t hits = specialBytes(data + last, numericHigh) >> (8 * (i - last));
    return hits != 0 ? i + static_cast<std::size_t>(__builtin_ctzll(hits)) / 8 : size;
  }
#else
  for (; i + 8 <= size; i += 8) {
    if (specialBytes(data + i, numericHigh) != 0) break;
  }
#endif
  while (i < size && !special[static_cast<unsigned char>(data[i])]) ++i;
  return i;
}

// Writes `text` with the four markup characters as entities and, when
// `numericHigh`, every byte from 0x80 up as a decimal character reference.
// A text with nothing to escape is written as it is; otherwise the result is
// gathered in a small buffer and written in few pieces: a field with a few
// entities would otherwise be a dozen writes.
void writeEscaped(std::ostream& out, std::string_view text, bool numericHigh) {
  const bool* const special = numericHigh ? kEscapes.withHigh : kEscapes.markup;
  std::size_t i = findSpecial(text, 0, special, numericHigh);
  if (i == text.size()) {
    if (!text.empty()) writeText(out, text);
    return;
  }
  char gathered[512];
  std::size_t used = 0;
  const auto put = [&](const char* bytes, std::size_t length) {
    if (length > sizeof gathered - used) {
      writeText(out, gathered, used);
      used = 0;
      if (length > sizeof gathered) {
        writeText(out, bytes, length);
        return;
      }
    }
    std::memcpy(gathered + used, bytes, length);
    used += length;
  };
  std::size_t runStart = 0;
  for (; i < text.size(); i = findSpecial(text, i + 1, special, numericHigh)) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    const char* entity;
    std::size_t length;
    char reference[8];  // "&#255;" at most
    switch (byte) {
      case '"':
        entity = "&quot;";
        length = 6;
        break;
      case '&':
        entity = "&amp;";
        length = 5;
        break;
      case '<':
        entity = "&lt;";
        length = 4;
        break;
      case '>':
        entity = "&gt;";
        length = 4;
        break;
      default:
        if (!numericHigh || byte < 0x80) continue;
        reference[0] = '&';
        reference[1] = '#';
        reference[2] = static_cast<char>('0' + byte / 100);
        reference[3] = static_cast<char>('0' + byte / 10 % 10);
        reference[4] = static_cast<char>('0' + byte % 10);
        reference[5] = ';';
        entity = reference;
        length = 6;
        break;
    }
    put(text.data() + runStart, i - runStart);
    put(entity, length);
    runStart = i + 1;
  }
  put(text.data() + runStart, text.size() - runStart);
  if (used != 0) writeText(out, gathered, used);
}

// The parameters are escaped as one text; a single one (the usual call) is
// escaped where it lies.
bool escapeFunction(std::ostream& out, Object& parameters, bool numericHigh) {
  const ObjectArray& list = parameters.array();
  if (!allScalars(list)) return true;
  if (list.size() == 1) {
    writeEscaped(out, list[0]->text(), numericHigh);
    return false;
  }
  std::string joined;
  for (const ObjectRef& element : list) joined += element->text();
  writeEscaped(out, joined, numericHigh);
  return false;
}

bool htmlescapeFunction(std::ostream& out, Object& parameters) {
  return escapeFunction(out, parameters, false);
}
bool xmlescapeFunction(std::ostream& out, Object& parameters) {
  return escapeFunction(out, parameters, true);
}

enum class PathPart { Name, Directory };

// The position of the last backslash in `path`, or npos. Names sit at the
// end of long paths: sixteen bytes are tested at a time from the end.
std::size_t lastBackslash(std::string_view path) {
  std::size_t end = path.size();
#if defined(__SSE2__)
  const __m128i backslash = _mm_set1_epi8('\\');
  for (; end >= 16; end -= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(path.data() + end - 16));
    const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, backslash)));
    if (hits != 0) {
      unsigned highest = 15;
      while ((hits >> highest) == 0) --highest;
      return end - 16 + highest;
    }
  }
#endif
  return path.substr(0, end).rfind('\\');
}

// Paths are zero-terminated texts split at their last backslash; each
// parameter is written as soon as it is checked, so a bad one leaves the
// earlier results in place.
bool splitPaths(std::ostream& out, Object& parameters, PathPart part) {
  for (const ObjectRef& element : parameters.array()) {
    if (!isScalar(element)) return true;
    std::string_view path = element->text();
    path = path.substr(0, path.find('\0'));
    const std::size_t split = lastBackslash(path);
    if (split == std::string_view::npos) {
      writeText(out, path);
    } else if (part == PathPart::Name) {
      writeText(out, path.substr(split + 1));
    } else {
      writeText(out, path.substr(0, split));
    }
  }
  return false;
}

bool filenameFunction(std::ostream& out, Object& parameters) {
  return splitPaths(out, parameters, PathPart::Name);
}
bool filepathFunction(std::ostream& out, Object& parameters) {
  return splitPaths(out, parameters, PathPart::Directory);
}

// Occurrences are replaced left to right without overlap, and the text put
// in is never searched again. An empty search text (also what fewer than two
// parameters give) would match everywhere without end; it writes the subject
// unchanged.
bool replaceFunction(std::ostream& out, Object& parameters) {
  const ObjectArray& list = parameters.array();
  if (!allScalars(list)) return true;
  // The subject is only read: an album's field is read where it lies.
  const std::string_view subject = list.size() > 0 ? list[0]->text() : std::string_view();
  // Search text and replacement end at their first zero byte.
  const std::string search = list.size() > 1 ? list[1]->scalar().c_str() : "";
  const std::string replacement = list.size() > 2 ? list[2]->scalar().c_str() : "";
  if (search.empty()) {
    out << subject;
    return false;
  }
  std::size_t from = 0;
  for (std::size_t found = subject.find(search); found != std::string::npos;
       found = subject.find(search, from)) {
    out.write(subject.data() + from, static_cast<std::streamsize>(found - from));
    out << replacement;
    from = found + search.size();
  }
  out.write(subject.data() + from, static_cast<std::streamsize>(subject.size() - from));
  return false;
}

}  // namespace

const NamedFunction kHostFunctions[] = {
    {"progress", progressFunction}, {"htmlescape", htmlescapeFunction}, {"xmlescape", xmlescapeFunction},
    {"filename", filenameFunction}, {"filepath", filepathFunction},     {"replace", replaceFunction},
};
const std::size_t kHostFunctionCount = sizeof kHostFunctions / sizeof kHostFunctions[0];
static_assert(sizeof kHostFunctions / sizeof kHostFunctions[0] == 6,
              "the album export registers six functions");

}  // namespace KIV
