// The renderer built without an image library: --thumbnails is refused
// before a scan starts, so nothing here is ever asked to scale.
#include "thumbnails.h"

namespace dorvil_cli {

bool thumbnailsAvailable() {
  return false;
}

std::string thumbnailOf(const std::string&, const std::string&, unsigned, const CoverStore&,
                        std::string& why) {
  why = "built without an image library";
  return std::string();
}

}  // namespace dorvil_cli
