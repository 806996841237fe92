// The album export: the process-wide album list and the render that
// processTemplate performs over it. Kept apart from the exported C functions
// so tests can drive it in-process.
#pragma once

#include <string>
#include <vector>

namespace KIV {

// Records in the order the host added them; lives until the library is
// unloaded.
std::vector<std::string>& albumList();

// Empties the album list. The albums of an export read their texts inside
// the records, so records cleared while an export runs (from one of its
// callbacks) are kept until the outermost export ends. Never throws: without
// memory to keep them, the list stays as it was.
void clearAlbumList() noexcept;

// The last entry of the album list, to be extended; null when the list is
// empty. While an export runs its albums read their texts inside the list's
// entries, so the entry is then replaced by a copy and the original kept
// until the export ends. Throws when memory runs out (nothing changed).
std::string* lastAlbumForChange();

// Renders the template over the album list into the output file, reporting
// progress and messages through the callback slots. Never throws.
void exportAlbums(const char* templatePath, const char* outputPath);

}  // namespace KIV
