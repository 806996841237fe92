// @set, @setif, @unset, @push, @pop and @keys: the statements that change
// variables. Values are assigned in place, so every holder of the target
// sees the change. None of them writes output.
#include "engine/builtins/conversions.h"
#include "engine/parser/parser_state.h"

namespace KIV {

namespace {

// The value of a name-and-values list: the single parameter, or the whole
// list when there are two or more.
const Object& valueOf(const Object& parameters) {
  const ObjectArray& elements = parameters.array();
  return elements.size() == 1 ? *elements[0] : parameters;
}

// Assigns that value to `target` in place. A single text that the list alone
// holds (the list is read for copies) is moved rather than copied: the same
// text either way.
void assignValueOf(Object& target, Object& parameters) {
  ObjectArray& elements = parameters.array();
  if (elements.size() == 1 && elements[0].useCount() == 1 && elements[0]->kind() == ObjectKind::Scalar) {
    target = std::move(*elements[0]);
  } else {
    target = valueOf(parameters);
  }
}

}  // namespace

// The number is stored without an argument list around it.
inline bool ParserState::setCompiledNumber(const ArgumentList& list, const Lexer::Mark& start) {
  int64_t number = 0;
  if (list.numberRoot < 0 || !numberOfList(list, start, number)) return false;
  ObjectRef target;
  if (!lookupTarget(list.name, &list, target)) storeNumber(*target, number);
  return true;
}

// set := "@set" "(" id [ "," expression { "," expression } ] ")"
void ParserState::setStatement() {
  const Lexer::Mark start = lexer.mark();
  const ArgumentList* known = compiledList(start, ArgumentLists::kNamed);
  if (known != nullptr && setCompiledNumber(*known, start)) return;
  std::string name;
  Object parameters;
  const ArgumentList* compiled = nullptr;
  if (parseNamedParametersAt(start, known, name, parameters, &compiled)) return;
  if (parameters.array().empty()) {
    symbols->set(name, std::string());
    takeNameRefusal();
    return;
  }
  ObjectRef target;
  if (lookupTarget(name, compiled, target)) return;
  assignValueOf(*target, parameters);
}

// setif := "@setif" "(" id [ "," expression { "," expression } ] ")"
void ParserState::setIfStatement() {
  std::string name;
  Object parameters;
  const ArgumentList* compiled = nullptr;
  if (parseNamedParameters(name, parameters, &compiled)) return;
  bool empty = symbols->isEmpty(name);
  takeNameRefusal();
  if (!empty || parameters.array().empty()) return;
  ObjectRef target;
  if (lookupTarget(name, compiled, target)) return;
  assignValueOf(*target, parameters);
}

// unset := "@unset" "(" id ")"
void ParserState::unsetStatement() {
  std::string name;
  Object parameters;
  if (parseNamedParameters(name, parameters)) return;
  if (!parameters.array().empty()) recordError("Warning: @unset takes only an id parameter");
  symbols->unset(name);
  takeNameRefusal();
}

// push := "@push" "(" id [ "," expression { "," expression } ] ")"
void ParserState::pushStatement() {
  std::string name;
  Object parameters;
  const ArgumentList* compiled = nullptr;
  if (parseNamedParameters(name, parameters, &compiled)) return;
  ObjectRef target;
  if (lookupTarget(name, compiled, target)) return;
  ObjectRef element = parameters.array().empty() ? ObjectRef::make(Object(std::string()))
                                                 : ObjectRef::make(Object(valueOf(parameters)));
  if (target->kind() != ObjectKind::Array) target->reset(ObjectKind::Array);
  target->array().push_back(std::move(element));
}

// pop := "@pop" "(" id "," id ")"
void ParserState::popStatement() {
  std::vector<std::string> names;
  if (parseNameList(names)) return;
  if (names.size() != 2) {
    recordError("@pop takes destination and array parameters");
    return;
  }
  ObjectRef destination;
  if (lookupNameForWrite(names[0], destination)) {
    recordError("Invalid symbol in first parameter");
    return;
  }
  ObjectRef array;
  if (lookupNameForWrite(names[1], array)) {
    *destination = std::string();
    recordError("Invalid symbol in second parameter`");
    return;
  }
  if (array->kind() != ObjectKind::Array) {
    *destination = std::string();
    recordError("Second parameter must be an array");
    return;
  }
  ObjectArray& elements = array->array();
  // Popping an empty array, or an empty last element (left by a write past
  // the end), yields the empty text like any missing value; the empty
  // element is removed. Neither is an error: a template may pop until empty.
  if (elements.empty()) {
    *destination = std::string();
    return;
  }
  ObjectRef last = std::move(elements.back());
  elements.pop_back();
  if (last) {
    *destination = *last;
  } else {
    *destination = std::string();
  }
}

// keys := "@keys" "(" id "," expression ")"
void ParserState::keysStatement() {
  std::string name;
  Object parameters;
  if (parseNamedParameters(name, parameters)) return;
  if (parameters.array().size() != 1) {
    recordError("@keys takes two arguments");
    return;
  }
  ObjectRef target;
  if (lookupNameForWrite(name, target)) {
    recordError("Invalid symbol");
    return;
  }
  // The parameter is a copy with its own key set, so @keys(h, h) still sees
  // h's former keys after h is reset.
  ObjectRef source = parameters.array()[0];
  target->reset(ObjectKind::Array);
  if (source->kind() != ObjectKind::Hash) {
    recordError("Expected hash as second argument");
    return;
  }
  ObjectArray& keys = target->array();
  for (const auto& entry : source->hash()) keys.push_back(ObjectRef::make(Object(entry.first)));
}

}  // namespace KIV
