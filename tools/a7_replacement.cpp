#include "a7_replacement.h"

namespace dorvil_cli {

namespace {

bool isContinuation(unsigned char byte) {
  return byte >= 0x80 && byte < 0xC0;
}

// The length of the UTF-8 character that `lead` starts, 0 when it starts
// none.
std::size_t characterLength(unsigned char lead) {
  if (lead >= 0xC2 && lead < 0xE0) return 2;
  if (lead >= 0xE0 && lead < 0xF0) return 3;
  if (lead >= 0xF0 && lead < 0xF5) return 4;
  return 0;
}

// The second byte's range narrows after some leads: no overlong forms, no
// surrogates, nothing beyond U+10FFFF.
bool secondByteFits(unsigned char lead, unsigned char second) {
  switch (lead) {
    case 0xE0: return second >= 0xA0;
    case 0xED: return second < 0xA0;
    case 0xF0: return second >= 0x90;
    case 0xF4: return second < 0x90;
    default: return true;
  }
}

// Where the valid UTF-8 character that holds the continuation byte at `at`
// ends, with its start in `start`; 0 when the byte is part of none.
std::size_t characterAround(const std::string& text, std::size_t at, std::size_t& start) {
  for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
    const auto lead = static_cast<unsigned char>(text[at - back]);
    if (isContinuation(lead)) continue;
    const std::size_t length = characterLength(lead);
    start = at - back;
    const std::size_t end = start + length;
    if (length <= back || end > text.size()) return 0;
    if (!secondByteFits(lead, static_cast<unsigned char>(text[start + 1]))) return 0;
    for (std::size_t i = start + 1; i < end; ++i) {
      if (!isContinuation(static_cast<unsigned char>(text[i]))) return 0;
    }
    return end;
  }
  return 0;
}

}  // namespace

std::string replaceA7(const std::string& text, const std::string& replacement, bool mayBeUtf8) {
  std::string result;
  result.reserve(text.size());
  std::size_t copied = 0;  // text before it is in `result`
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\xA7') continue;
    std::size_t start = i;
    std::size_t end = mayBeUtf8 ? characterAround(text, i, start) : 0;
    if (end == 0 || start < copied) {
      start = i;
      end = i + 1;
    }
    result.append(text, copied, start - copied);
    result += replacement;
    copied = end;
    i = end - 1;
  }
  result.append(text, copied, std::string::npos);
  return result;
}

}  // namespace dorvil_cli
