// The one conversion between scalar text and 64-bit integers used by
// expressions, conditions and the numeric built-ins, plus the C-style decimal
// reading used where a count or position is read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/values/object.h"
#include "engine/values/value_memory.h"

namespace KIV {

// Every text has a number: value = value * 10 + (c - '0') for every byte
// (taken as signed), wrapping; one leading '-' negates.
int64_t textToInteger(const char* text);
inline int64_t textToInteger(const std::string& text) {
  return textToInteger(text.c_str());
}
inline int64_t textToInteger(const Text& text) {
  return textToInteger(text.c_str());
}
// The same for a text that may hold no terminating zero: it ends at its end
// or at its first zero byte, as the C string of it would.
int64_t textToInteger(std::string_view text);
void integerToText(int64_t value, std::string& text);
void integerToText(int64_t value, Text& text);
std::string integerToText(int64_t value);
// A computed number as a value: its text written straight into the value's
// own storage, without a text of its own to copy first.
Object numberValue(int64_t number);
// value = numberValue(number), written into the value's own text when it
// holds one: the same value, without a new one made and the old one dropped.
inline void storeNumber(Object& value, int64_t number) {
  if (Text* text = value.heldText()) {
    integerToText(number, *text);
  } else {
    value = numberValue(number);
  }
}

// Like the C library's atoi: leading white space, optional sign, digits up to
// the first other byte; 0 without digits. Saturates outside the 32-bit range.
int32_t cDecimalToInt32(const char* text);
inline int32_t cDecimalToInt32(const std::string& text) {
  return cDecimalToInt32(text.c_str());
}
inline int32_t cDecimalToInt32(const Text& text) {
  return cDecimalToInt32(text.c_str());
}

}  // namespace KIV
