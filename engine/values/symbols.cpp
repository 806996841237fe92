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
  // The entries as the other table's looks see them: its bindings in front,
  // the latest last.
  for (const Parameter& bound : other.parameters_) {
    if (bound.present) {
      entries[bound.name.view()] = bound.value;
    } else {
      entries.erase(bound.name.view());
    }
  }
}

// A binding is what the top-level entry of its name would be: the table's
// own entry is only reached where no binding stands in front of it.

bool Symbols::findTopLevel(std::string_view name, ObjectRef& value) const {
  if (root_.kind() != ObjectKind::Hash) return true;
  const std::size_t bound = bindingOf(name);
  if (bound != kUnbound) {
    if (!parameters_[bound].present) return true;
    value = parameters_[bound].value;
    return false;
  }
  const ObjectHash& entries = root_.hash();
  const auto found = entries.find(name);
  if (found == entries.end()) return true;
  value = found->second;
  return false;
}

ObjectRef Symbols::topLevelOrNew(std::string_view name, ObjectKind kind) {
  const std::size_t bound = bindingOf(name);
  if (bound != kUnbound) {
    Parameter& parameter = parameters_[bound];
    if (!parameter.present) {
      parameter.value = ObjectRef::make(Object(kind));
      parameter.present = true;
    }
    return parameter.value;
  }
  ObjectHash& entries = root_.hash();
  auto found = entries.find(name);
  if (found == entries.end()) found = entries.emplace(name, ObjectRef::make(Object(kind))).first;
  return found->second;
}

void Symbols::setTopLevel(std::string_view name, ObjectRef value) {
  const std::size_t bound = bindingOf(name);
  if (bound != kUnbound) {
    parameters_[bound].value = std::move(value);
    parameters_[bound].present = true;
    return;
  }
  root_.hash()[name] = std::move(value);
}

void Symbols::eraseTopLevel(std::string_view name) {
  const std::size_t bound = bindingOf(name);
  if (bound != kUnbound) {
    parameters_[bound].value = ObjectRef();
    parameters_[bound].present = false;
    return;
  }
  root_.hash().erase(name);
}

}  // namespace KIV
