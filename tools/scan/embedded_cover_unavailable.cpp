// Without TagLib there is no scan, and no tags to take a cover from.
#include "embedded_cover.h"

namespace dorvil_cli {

std::string readEmbeddedCover(const std::string&) {
  return std::string();
}

}  // namespace dorvil_cli
