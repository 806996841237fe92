// Construction of interpreters, the public Parser operations, processText and
// the renderer that symbol tables call back for names that need rendering.
#include <sstream>

#include "engine/builtins/table_builtins.h"
#include "engine/parser/nesting_guard.h"
#include "engine/parser/parser.h"
#include "engine/parser/parser_state.h"

namespace KIV {

namespace {

// A nesting refusal met while a name was rendered: the renderer's own
// interpreter drops its messages, so the refusal waits here until the
// interpreter that asked for the name picks it up.
std::string& pendingNameRefusal() {
  thread_local std::string pending;
  return pending;
}

}  // namespace

ParserState::ParserState(std::unique_ptr<Buffer> owned, Buffer* borrowed)
    : ownBuffer(std::move(owned)),
      lexer(ownBuffer ? *ownBuffer : *borrowed),
      ownSymbols(true),
      symbols(&ownSymbols),
      macros(&ownMacros),
      functions(&ownFunctions) {
  ownSymbols.setRenderer(&renderForNames);
  installBuiltins();
}

ParserState::ParserState(const char* templatePath)
    : ParserState(std::make_unique<Buffer>(templatePath), nullptr) {}

ParserState::ParserState(Buffer& buffer) : ParserState(nullptr, &buffer) {}

ParserState::ParserState(Buffer& buffer, ParserState& parent)
    : lexer(buffer),
      ownSymbols(false),
      symbols(parent.symbols),
      macros(parent.macros),
      functions(parent.functions) {}

void ParserState::installBuiltins() {
  for (std::size_t i = 0; i < kTableBuiltinCount; ++i) {
    ownFunctions.emplace(kTableBuiltins[i].name, kTableBuiltins[i].function);
  }
}

bool ParserState::lookupName(const std::string& name, ObjectRef& result) {
  bool failed = symbols->lookup(name, result);
  takeNameRefusal();
  return failed;
}

bool ParserState::lookupNameForWrite(const std::string& name, ObjectRef& result) {
  bool failed = symbols->lookupForWrite(name, result);
  takeNameRefusal();
  return failed;
}

void ParserState::takeNameRefusal() {
  std::string& pending = pendingNameRefusal();
  if (pending.empty()) return;
  std::string message;
  message.swap(pending);
  recordNestingError(message);
}

bool renderForNames(const std::string& text, Symbols& table, std::string& output) {
  NestingGuard guard;
  if (guard.refused()) {
    if (pendingNameRefusal().empty()) pendingNameRefusal() = "Error: name expansion nested too deeply";
    output.clear();
    return true;
  }
  Buffer buffer(text.data(), text.size());
  auto state = std::make_unique<ParserState>(buffer);
  state->ownSymbols.copyFrom(table);
  std::ostringstream out;
  state->execute(&out);
  output = out.str();
  if (!state->nestingRefusal.empty() && pendingNameRefusal().empty()) {
    pendingNameRefusal() = state->nestingRefusal;
  }
  return !state->errors.empty();
}

// ---- the public Parser

Parser::Parser(const char* templatePath, const Symbols& symbols)
    : state_(std::make_unique<ParserState>(templatePath)) {
  state_->ownSymbols.copyFrom(symbols);
}

Parser::Parser(Buffer& buffer) : state_(std::make_unique<ParserState>(buffer)) {}

Parser::Parser(Buffer& buffer, const Symbols& symbols) : state_(std::make_unique<ParserState>(buffer)) {
  state_->ownSymbols.copyFrom(symbols);
}

Parser::~Parser() = default;

bool Parser::run(std::ostream& out) {
  state_->errors.clear();
  return state_->execute(&out);
}

std::string Parser::run() {
  std::ostringstream out;
  run(out);
  return out.str();
}

unsigned Parser::errorCount() const {
  return static_cast<unsigned>(state_->errors.size());
}

bool Parser::getErrors(ErrorList& list) const {
  if (state_->errors.empty()) {
    list.clear();
    return false;
  }
  list = state_->errors;
  return true;
}

bool Parser::addFunction(const char* name, UserFunction function) {
  std::string given = name ? name : "";
  if (state_->functionExists(given)) return true;
  state_->functions->emplace(given, function);
  return false;
}

std::string processText(const std::string& text, const Symbols* symbols) {
  Buffer buffer(text.data(), text.size());
  std::string result;
  if (symbols) {
    Parser parser(buffer, *symbols);
    result = parser.run();
  } else {
    Parser parser(buffer);
    result = parser.run();
  }
  return result;
}

}  // namespace KIV
