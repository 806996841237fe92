// Without ICU: texts stay as they are, and names sort by their bytes with
// ASCII letters folded to lower case.
#include "unicode_text.h"

namespace dorvil_cli {

std::string composedUtf8(const std::string& utf8) {
  return utf8;
}

std::string nameSortKey(const std::string& utf8) {
  std::string key = utf8;
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

bool unicodeTextComplete() {
  return false;
}

}  // namespace dorvil_cli
