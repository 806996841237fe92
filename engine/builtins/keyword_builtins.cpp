#include "engine/builtins/keyword_builtins.h"

#include <cstring>

#include "engine/builtins/conversions.h"

namespace KIV {

namespace {

const char kExpectedScalar[] = "Error: Expected scalar expression";

bool hasKind(const ObjectRef& element, ObjectKind kind) {
  return element && element->kind() == kind;
}
bool isScalar(const ObjectRef& element) {
  return hasKind(element, ObjectKind::Scalar);
}

std::string kindTest(const Object& parameters, ObjectKind kind, const char* extraWarning,
                     MessageList& messages) {
  const ObjectArray& list = parameters.array();
  if (list.empty()) return "0";
  const std::string result = hasKind(list[0], kind) ? "1" : "0";
  if (list.size() > 1) messages.push_back(extraWarning);
  return result;
}

}  // namespace

std::string compareBuiltin(const Object& parameters, MessageList& messages) {
  const ObjectArray& list = parameters.array();
  if (list.size() < 2) {
    messages.push_back("Error: @compare takes two parameters");
    return list.empty() ? "" : "-1";
  }
  if (list.size() > 2) messages.push_back("Warning: @compare ignoring extra parameter(s)");
  if (!isScalar(list[0]) || !isScalar(list[1])) {
    messages.push_back(kExpectedScalar);
    return "";
  }
  // strcmp compares the bytes as unsigned values and stops at the first zero
  // byte, so 0xE9 sorts after 'z' and a text with a zero inside compares by
  // its prefix.
  const int order = std::strcmp(list[0]->scalar().c_str(), list[1]->scalar().c_str());
  return order < 0 ? "-1" : (order > 0 ? "1" : "0");
}

std::string emptyBuiltin(const Object& parameters, MessageList& messages) {
  const ObjectArray& list = parameters.array();
  if (list.empty()) return "1";
  std::string result;
  if (isScalar(list[0])) {
    result = list[0]->text().empty() ? "1" : "0";
  } else {
    messages.push_back(kExpectedScalar);
  }
  if (list.size() > 1) messages.push_back("Warning: @empty takes one argument");
  return result;
}

std::string sizeBuiltin(const Object& parameters, MessageList&) {
  // The total is a 32-bit count; unsigned arithmetic makes its wrap defined.
  uint32_t total = 0;
  for (const ObjectRef& parameter : parameters.array()) {
    if (!parameter) continue;
    switch (parameter->kind()) {
      case ObjectKind::Array:
        total += static_cast<uint32_t>(parameter->array().size());
        break;
      case ObjectKind::Hash:
        // Twice the keys: a hash counts as its flattened key/value list.
        total += 2u * static_cast<uint32_t>(parameter->hash().size());
        break;
      case ObjectKind::Scalar:
        total += parameter->text().empty() ? 0u : 1u;
        break;
      default:
        break;
    }
  }
  return integerToText(static_cast<int64_t>(total));
}

std::string randBuiltin(const Object& parameters, RandomGenerator& generator, MessageList& messages) {
  const ObjectArray& list = parameters.array();
  int64_t modulus = 4294967295;
  if (!list.empty()) {
    if (isScalar(list[0])) {
      modulus = textToInteger(list[0]->scalar());
    } else {
      messages.push_back(kExpectedScalar);
    }
  }
  if (list.size() > 1) messages.push_back("Warning: @rand takes zero or one arguments");
  const int64_t drawn = static_cast<int64_t>(generator.next());
  // A zero modulus has no remainder. The draw still happens, so the sequence
  // does not depend on the modulus; the result is "0" and the template is
  // told. Every other modulus is safe: drawn is never INT64_MIN, and
  // drawn % INT64_MIN is simply drawn.
  if (modulus == 0) {
    messages.push_back("Error: @rand modulus must not be zero");
    return "0";
  }
  return integerToText(drawn % modulus);
}

std::string isScalarBuiltin(const Object& parameters, MessageList& messages) {
  return kindTest(parameters, ObjectKind::Scalar, "Warning: @isscalar ignoring extra parameters", messages);
}

std::string isArrayBuiltin(const Object& parameters, MessageList& messages) {
  return kindTest(parameters, ObjectKind::Array, "Warning: @isarray ignoring extra parameters", messages);
}

std::string isHashBuiltin(const Object& parameters, MessageList& messages) {
  return kindTest(parameters, ObjectKind::Hash, "Warning: @ishash ignoring extra parameters", messages);
}

}  // namespace KIV
