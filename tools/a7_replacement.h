// Replacing the byte 0xA7, which the library takes as the end of a field,
// by a text the user gives (--replace-a7).
//
// In UTF-8 the byte is never a character of its own: it is the last byte of
// many letters ("ç" is C3 A7). Replacing it alone would leave the lead byte
// behind, a broken character in the page; so when the byte belongs to a
// valid UTF-8 character, the whole character is replaced.
#pragma once

#include <string>

namespace dorvil_cli {

// `text` with each 0xA7 byte, or each UTF-8 character that holds one when
// `mayBeUtf8`, replaced by `replacement`.
std::string replaceA7(const std::string& text, const std::string& replacement, bool mayBeUtf8);

}  // namespace dorvil_cli
