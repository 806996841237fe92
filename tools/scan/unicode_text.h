// What the scanner needs to know about Unicode beyond UTF-8 itself: the
// composed form of a text, and a key that sorts names the way people read
// them. unicode_text_icu.cpp answers with ICU; unicode_text_plain.cpp stands
// in where the renderer is built without it (the Windows builds), composing
// nothing and folding ASCII case only.
#pragma once

#include <string>

namespace dorvil_cli {

// The text in composed form (NFC): an "e" followed by a combining acute
// accent, as macOS writes file names, becomes one "é", so that the same
// name always has the same bytes. Text that is not UTF-8 is returned as it
// is.
std::string composedUtf8(const std::string& utf8);

// A key whose byte order is the order of names as people read them: accents
// and case do not count (an "É" sorts with the "E"s, "Ø" with the "O"s),
// and numbers in names sort by their value ("Vol. 2" before "Vol. 10").
std::string nameSortKey(const std::string& utf8);

// Whether the two above do what they say (the renderer was built with ICU);
// without ICU they stand in as described at the top.
bool unicodeTextComplete();

}  // namespace dorvil_cli
