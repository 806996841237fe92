// Composition and sort keys with ICU: its normaliser, and the collation of
// the root locale at primary strength (letters alone decide; accents and
// case do not), with numbers compared by value.
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <memory>

#include "code_page.h"
#include "unicode_text.h"

namespace dorvil_cli {

namespace {

// Whether every character is below U+0300, where the combining marks begin:
// such a text is in composed form already (every character below it is).
// In UTF-8 their lead bytes are below 0xCC, as every continuation byte is.
bool composedAlready(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0xCC) return false;
  }
  return true;
}

const icu::Collator* nameCollator() {
  static const std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
    made->setStrength(icu::Collator::PRIMARY);
    made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return made;
  }();
  return collator.get();
}

}  // namespace

std::string composedUtf8(const std::string& utf8) {
  // Most tags are ASCII or Latin letters, composed already; text that is
  // not UTF-8 is left as it is either way.
  if (composedAlready(utf8) || !isUtf8(utf8)) return utf8;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return utf8;
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  if (nfc->isNormalized(text, status) && U_SUCCESS(status)) return utf8;
  status = U_ZERO_ERROR;
  const icu::UnicodeString composed = nfc->normalize(text, status);
  if (U_FAILURE(status)) return utf8;
  std::string result;
  composed.toUTF8String(result);
  return result;
}

std::string nameSortKey(const std::string& utf8) {
  const icu::Collator* collator = nameCollator();
  if (!collator) return utf8;
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  std::string key(64, '\0');
  for (;;) {
    const int32_t size =
        collator->getSortKey(text, reinterpret_cast<uint8_t*>(&key[0]), static_cast<int32_t>(key.size()));
    if (size <= 0) return utf8;
    if (static_cast<std::size_t>(size) <= key.size()) {
      key.resize(static_cast<std::size_t>(size) - 1);  // without its closing zero byte
      return key;
    }
    key.resize(static_cast<std::size_t>(size));
  }
}

bool unicodeTextComplete() {
  return true;
}

}  // namespace dorvil_cli
