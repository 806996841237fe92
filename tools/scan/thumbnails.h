// Scaled copies of covers, so that a page of thousands of albums loads
// small pictures. thumbnails.cpp makes them with gdk-pixbuf (Debian
// libgdk-pixbuf-2.0-dev), where the renderer was built with it;
// thumbnails_unavailable.cpp stands in otherwise, so that the renderer still
// builds and can say so.
#pragma once

#include <string>

#include "cover_store.h"

namespace dorvil_cli {

// False when the renderer was built without an image library.
bool thumbnailsAvailable();

// The file name, in the store, of a copy of the picture at `source` whose
// longer side is `size` pixels: JPEG, or PNG for a picture with
// transparency, named after `key` and the size. One made before is taken
// as it is. `source` itself when it is no larger than that. Empty, with
// `why` set, when the picture cannot be read or the copy written.
std::string thumbnailOf(const std::string& source, const std::string& key, unsigned size,
                        const CoverStore& store, std::string& why);

}  // namespace dorvil_cli
