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

// Renders the template over the album list into the output file, reporting
// progress and messages through the callback slots. Never throws.
void exportAlbums(const char* templatePath, const char* outputPath);

}  // namespace KIV
