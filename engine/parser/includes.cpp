// @include renders another template in place with our tables; @includetext
// copies a file to the output untouched. Paths are used as given, relative
// to the process's current directory.
#include "engine/limits/nesting_guard.h"
#include "engine/parser/parser_state.h"

namespace KIV {

// include := ("@include" | "@includetext") "(" expression ")"
bool ParserState::readIncludePath(const char* countMessage, std::string& path) {
  Object parameters;
  if (parseParameters(parameters)) return true;
  const ObjectArray& elements = parameters.array();
  if (elements.size() != 1) {
    recordError(countMessage);
    return true;
  }
  if (!elements[0] || elements[0]->kind() != ObjectKind::Scalar) {
    recordError("Error: @include excpects string");
    return true;
  }
  path = elements[0]->scalar().c_str();  // a zero byte ends the path
  return false;
}

void ParserState::includeStatement(std::ostream* out) {
  std::string path;
  if (readIncludePath("Error: @include takes exactly 1 parameter", path)) return;
  // A template that includes itself, directly or through others, stops here.
  NestingGuard guard;
  if (guard.refused()) {
    recordNestingError("Error: includes nested too deeply");
    return;
  }
  Buffer buffer(path.c_str());
  if (!buffer.hasMore()) {
    recordError("File Error: Could not read " + path);
    return;
  }
  auto included = std::make_unique<ParserState>(buffer, *this);
  included->compileInto(BlockPrograms::make());
  included->execute(out);
  errors.insert(errors.end(), included->errors.begin(), included->errors.end());
  if (nestingRefusal.empty()) nestingRefusal = included->nestingRefusal;
}

void ParserState::includeTextStatement(std::ostream* out) {
  std::string path;
  if (readIncludePath("Error: @includetext takes exactly 1 parameter", path)) return;
  Buffer buffer(path.c_str());
  if (!buffer.hasMore()) {
    recordError("File Error: Could not read " + path);
    return;
  }
  while (buffer.hasMore()) {
    char byte = buffer.get();
    if (out) out->put(byte);
  }
}

}  // namespace KIV
