#include "engine/builtins/table_builtins.h"

#include <algorithm>
#include <string>

#include "engine/builtins/conversions.h"

namespace KIV {

namespace {

// An empty handle (an array slot never written) holds no value, so it is no
// scalar either.
bool isScalar(const ObjectRef& element) {
  return element && element->kind() == ObjectKind::Scalar;
}
bool isArray(const ObjectRef& element) {
  return element && element->kind() == ObjectKind::Array;
}

// Adds textToInteger of every scalar that `element` contributes: itself, or
// the scalar elements of an array (anything else inside is skipped). Returns
// false when the element is neither a scalar nor an array.
bool addNumbers(const ObjectRef& element, uint64_t& total, uint64_t& count) {
  // Wrapping in uint64_t keeps the 64-bit sum defined on overflow.
  if (isScalar(element)) {
    total += static_cast<uint64_t>(textToInteger(element->scalar()));
    ++count;
    return true;
  }
  if (!isArray(element)) return false;
  for (const ObjectRef& item : element->array()) {
    if (!isScalar(item)) continue;
    total += static_cast<uint64_t>(textToInteger(item->scalar()));
    ++count;
  }
  return true;
}

bool sumFunction(std::ostream& out, Object& parameters) {
  uint64_t total = 0;
  uint64_t count = 0;
  bool failed = false;
  for (const ObjectRef& parameter : parameters.array()) {
    if (!addNumbers(parameter, total, count)) failed = true;
  }
  out << integerToText(static_cast<int64_t>(total));
  return failed;
}

bool avgFunction(std::ostream& out, Object& parameters) {
  uint64_t total = 0;
  uint64_t count = 0;
  for (const ObjectRef& parameter : parameters.array()) addNumbers(parameter, total, count);
  int64_t mean = 0;
  // count is a number of values held in memory, far below INT64_MAX, so the
  // division can never be INT64_MIN / -1.
  if (count != 0) mean = static_cast<int64_t>(total) / static_cast<int64_t>(count);
  out << integerToText(mean);
  return false;
}

bool lengthFunction(std::ostream& out, Object& parameters) {
  const ObjectArray& list = parameters.array();
  if (list.size() != 1 || !isScalar(list[0])) {
    out << '0';
    return true;
  }
  out << integerToText(static_cast<int64_t>(list[0]->text().size()));
  return false;
}

bool substrFunction(std::ostream& out, Object& parameters) {
  const ObjectArray& list = parameters.array();
  if (list.size() < 2 || !isScalar(list[1])) return true;
  // Start and length are read as C ints and then taken as unsigned sizes:
  // a negative length means "to the end", a negative start lies far beyond
  // the text and makes substr raise std::out_of_range, which the caller
  // reports as an exception of this function.
  const std::size_t start = static_cast<std::size_t>(cDecimalToInt32(list[1]->scalar()));
  std::size_t length = std::string::npos;
  if (list.size() >= 3) {
    if (!isScalar(list[2])) return true;
    length = static_cast<std::size_t>(cDecimalToInt32(list[2]->scalar()));
  }
  if (!isScalar(list[0])) return true;
  out << list[0]->scalar().substr(start, length);
  return list.size() > 3;
}

// Case mapping of the "C" locale: only ASCII letters change, whatever locale
// the host process has set.
char upperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool mapCase(std::ostream& out, Object& parameters, char (*map)(char)) {
  const ObjectArray& list = parameters.array();
  if (list.empty() || !isScalar(list[0])) return true;
  std::string text(list[0]->scalar());
  std::transform(text.begin(), text.end(), text.begin(), map);
  out << text;
  return list.size() > 1;
}

bool ucFunction(std::ostream& out, Object& parameters) {
  return mapCase(out, parameters, upperAscii);
}
bool lcFunction(std::ostream& out, Object& parameters) {
  return mapCase(out, parameters, lowerAscii);
}

bool concatFunction(std::ostream& out, Object& parameters) {
  bool failed = false;
  for (const ObjectRef& parameter : parameters.array()) {
    if (isScalar(parameter)) {
      out << parameter->text();
    } else {
      failed = true;
    }
  }
  return failed;
}

// Writes `count` spaces in fixed-size pieces: a width near INT32_MAX must not
// first build a gigabyte string.
void writeSpaces(std::ostream& out, std::size_t count) {
  static const std::string kSpaces(4096, ' ');
  while (count > 0 && out.good()) {
    const std::size_t piece = std::min(count, kSpaces.size());
    out.write(kSpaces.data(), static_cast<std::streamsize>(piece));
    count -= piece;
  }
}

enum class PadSide { Left, Right };

bool pad(std::ostream& out, Object& parameters, PadSide side) {
  const ObjectArray& list = parameters.array();
  if (list.size() != 2 || !isScalar(list[0]) || !isScalar(list[1])) return true;
  const Text& text = list[0]->scalar();
  const int32_t width = cDecimalToInt32(list[1]->scalar());
  // Narrow or negative widths leave the text as it is; it is never cut.
  const std::size_t missing = (width > 0 && static_cast<std::size_t>(width) > text.size())
                                  ? static_cast<std::size_t>(width) - text.size()
                                  : 0;
  if (side == PadSide::Left) writeSpaces(out, missing);
  out << text;
  if (side == PadSide::Right) writeSpaces(out, missing);
  return false;
}

bool lpadFunction(std::ostream& out, Object& parameters) {
  return pad(out, parameters, PadSide::Left);
}
bool rpadFunction(std::ostream& out, Object& parameters) {
  return pad(out, parameters, PadSide::Right);
}

bool repeatFunction(std::ostream& out, Object& parameters) {
  const ObjectArray& list = parameters.array();
  if (list.size() != 2 || !isScalar(list[0]) || !isScalar(list[1])) return true;
  const Text& text = list[0]->scalar();
  const int32_t count = cDecimalToInt32(list[1]->scalar());
  if (count <= 0 || text.empty()) return false;
  // The output is streamed in blocks of whole copies of the text, so a count
  // up to INT32_MAX costs one small block in memory and few stream calls. A
  // stream that has gone bad (it could not grow) ends the loop.
  constexpr std::size_t kBlockBytes = 64 * 1024;
  const std::size_t copiesPerBlock = std::max<std::size_t>(1, kBlockBytes / text.size());
  std::size_t remaining = static_cast<std::size_t>(count);
  std::string block;
  for (std::size_t i = 0; i < std::min(copiesPerBlock, remaining); ++i) block += text;
  while (remaining > 0 && out.good()) {
    const std::size_t copies = std::min(copiesPerBlock, remaining);
    out.write(block.data(), static_cast<std::streamsize>(copies * text.size()));
    remaining -= copies;
  }
  return false;
}

}  // namespace

const NamedFunction kTableBuiltins[] = {
    {"sum", sumFunction},   {"avg", avgFunction},   {"length", lengthFunction}, {"substr", substrFunction},
    {"uc", ucFunction},     {"lc", lcFunction},     {"concat", concatFunction}, {"eval", concatFunction},
    {"lpad", lpadFunction}, {"rpad", rpadFunction}, {"repeat", repeatFunction},
};
const std::size_t kTableBuiltinCount = sizeof kTableBuiltins / sizeof kTableBuiltins[0];
static_assert(sizeof kTableBuiltins / sizeof kTableBuiltins[0] == 11,
              "every parser registers eleven built-ins");

}  // namespace KIV
