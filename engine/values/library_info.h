// LibraryInfo: the predefined variables every symbol table starts with (the
// library's name, version, author and licence), kept apart from the table code
// so the texts can be read and changed in one place.
#pragma once

#include <cstddef>

namespace KIV {

struct LibraryInfoEntry {
  const char* name;
  const char* value;
};

constexpr std::size_t kLibraryInfoSize = 8;

// In the order the table installs them; every value becomes a scalar.
extern const LibraryInfoEntry kLibraryInfo[kLibraryInfoSize];

}  // namespace KIV
