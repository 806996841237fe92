// Tag text, which arrives as UTF-8, turned into the code page the page is
// written in. The library passes bytes through unchanged, so the code page
// of the page is decided here, once, for every field of every album.
//
// Windows-1252 is what the host application sends and what the examples
// declare; UTF-8 keeps every character. A character the code page cannot
// hold (or a byte that is not UTF-8 at all) becomes "?". Control characters
// (TAB and line ends among them) become a space: a field holds one line of
// text, and the albums file separates fields with TAB and albums with line
// ends.
#pragma once

#include <string>

namespace dorvil_cli {

enum class CodePage { Windows1252, Utf8 };

// The name used on the command line and in messages: "windows-1252", "utf-8".
const char* codePageName(CodePage codePage);
// From a command-line name (case is ignored); false when it names none.
bool codePageFromName(const std::string& name, CodePage& codePage);

struct ConvertedText {
  std::string text;
  // Characters written as "?" because the code page cannot hold them.
  unsigned replaced = 0;
};

ConvertedText fromUtf8(const std::string& utf8, CodePage codePage);

// Whether the bytes are UTF-8 throughout.
bool isUtf8(const std::string& text);

// Bytes that are not UTF-8 (a file name written in Latin-1 or Windows-1252)
// read as Windows-1252, each byte one character, in UTF-8.
std::string utf8FromWindows1252(const std::string& text);

// UTF-8 text or Windows-1252 bytes, as the code page says, in UTF-8.
std::string toUtf8(const std::string& text, CodePage codePage);

}  // namespace dorvil_cli
