#include "engine/values/symbols.h"

#include "engine/values/library_info.h"

namespace KIV {

Symbols::Symbols(bool withPredefined) {
  if (!withPredefined) return;
  ObjectHash& entries = root_.hash();
  for (const LibraryInfoEntry& entry : kLibraryInfo) {
    entries[entry.name] = ObjectRef::make(Object(entry.value));
  }
}

bool displayText(const Object& value, std::string_view& text) {
  switch (value.kind()) {
    case ObjectKind::None:
      text = "[ERROR]";
      return true;
    case ObjectKind::Scalar:
      text = value.text();
      return true;
    case ObjectKind::Array:
      text = "[ARRAY]";
      return true;
    case ObjectKind::Hash:
      text = "[HASH]";
      return true;
    case ObjectKind::Token:
      break;
  }
  return false;
}

bool Symbols::getText(const std::string& name, std::string& out) {
  ObjectRef found;
  std::string_view text;
  if (lookup(name, found) || !displayText(*found, text)) {
    out.clear();
    return true;
  }
  out.assign(text.data(), text.size());
  return false;
}

bool Symbols::set(const std::string& name, const std::string& text) {
  ObjectRef target;
  if (lookupForWrite(name, target)) return true;
  // In place, so every other holder of this Object sees the text. Assigning a
  // text turns any kind into a scalar, as a reset to Scalar would, and stays
  // correct when `text` is the target's own text.
  *target = text;
  return false;
}

bool Symbols::push(const std::string& name, const Object& value) {
  ObjectRef target;
  if (lookupForWrite(name, target)) return true;
  // The copy is taken before the target is reset: `value` may be the target
  // itself (pushing a variable onto itself), and must be read before it changes.
  ObjectRef item = ObjectRef::make(Object(value));
  if (target->kind() != ObjectKind::Array) target->reset(ObjectKind::Array);
  target->array().push_back(std::move(item));
  return false;
}

bool Symbols::isEmpty(const std::string& name) {
  ObjectRef found;
  if (lookup(name, found)) return false;
  switch (found->kind()) {
    case ObjectKind::Scalar:
      return found->text().empty();
    case ObjectKind::Array:
      return found->array().empty();
    case ObjectKind::Hash:
      return false;
    case ObjectKind::None:
    case ObjectKind::Token:
      break;
  }
  return true;
}

bool Symbols::unset(const std::string& name) {
  return set(name, std::string());
}

void Symbols::copyFrom(const Symbols& other) {
  if (other.root_.kind() != ObjectKind::Hash) throw kivexception("Tried to copy non-hash symbols table");
  ObjectHash& entries = root_.hash();
  for (const auto& entry : other.root_.hash()) entries[entry.first] = entry.second;
}

}  // namespace KIV
