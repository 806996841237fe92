// Construction of interpreters, the public Parser operations, processText and
// the renderer that symbol tables call back for names that need rendering.
#include <sstream>

#include "engine/builtins/table_builtins.h"
#include "engine/limits/nesting_guard.h"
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

void waitWithRefusal(const std::string& message) {
  pendingNameRefusal() = message;
  ParserState::refusalWaits = true;
}

// An exception that unwinds a render between the refusal and its pick-up
// (memory running out) leaves it waiting, and the next render would report
// it as its own. A public run starts and ends with none waiting.
class NoPendingRefusal {
 public:
  NoPendingRefusal() { drop(); }
  ~NoPendingRefusal() { drop(); }
  NoPendingRefusal(const NoPendingRefusal&) = delete;
  NoPendingRefusal& operator=(const NoPendingRefusal&) = delete;

 private:
  static void drop() noexcept {
    std::string().swap(pendingNameRefusal());
    ParserState::refusalWaits = false;
  }
};

}  // namespace

ParserState::ParserState(std::unique_ptr<Buffer> owned, Buffer* borrowed)
    : ownBuffer(std::move(owned)),
      lexer(ownBuffer ? *ownBuffer : *borrowed),
      own(std::make_unique<OwnTables>()),
      symbols(&own->symbols),
      macros(&own->macros),
      functions(&own->functions),
      callOutputs(&own->callOutputs),
      callArguments(&own->callArguments) {
  own->symbols.setRenderer(&renderForNames);
  installBuiltins();
}

ParserState::ParserState(const char* templatePath)
    : ParserState(std::make_unique<Buffer>(templatePath), nullptr) {}

ParserState::ParserState(Buffer& buffer) : ParserState(nullptr, &buffer) {}

ParserState::ParserState(Buffer& buffer, ParserState& parent)
    : lexer(buffer),
      symbols(parent.symbols),
      macros(parent.macros),
      functions(parent.functions),
      callOutputs(parent.callOutputs),
      callArguments(parent.callArguments) {}

void ParserState::installBuiltins() {
  for (std::size_t i = 0; i < kTableBuiltinCount; ++i) {
    own->functions.add(kTableBuiltins[i].name, kTableBuiltins[i].function);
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

bool ParserState::lookupTarget(const std::string& name, const ArgumentList* list, ObjectRef& result) {
  bool failed;
  if (list == nullptr || list->nameMembers.empty()) {
    failed = lookupNameForWrite(name, result);
  } else {
    failed = symbols->lookupMembersForWrite(list->nameMembers, result);
    takeNameRefusal();  // as lookupNameForWrite does; a plain name renders nothing
  }
  if (failed) recordInvalidSymbol();
  return failed;
}

// Out of line: the message's text is made only when a target fails.
[[gnu::cold, gnu::noinline]] void ParserState::recordInvalidSymbol() {
  recordError("Invalid symbol");
}

void ParserState::takeWaitingRefusal() {
  std::string message;
  message.swap(pendingNameRefusal());
  ParserState::refusalWaits = false;
  recordNestingError(message);
}

namespace {

// Names rendered while a name is rendered may hold further names to expand,
// and values feed names back in: each level multiplies the work by the names
// it holds and the rounds of expansion each one takes, so a few variables
// that refer to themselves would keep a render busy for ever. The nesting
// bound only caps the depth, so one outermost name render, with all the
// renders nested in it, is also given a budget, and the names it renders
// must be of a reasonable size (an expansion can multiply a name's length).
constexpr int kMaxNestedNameRenders = 1000;
constexpr std::size_t kMaxRenderedNameLength = 64 * 1024;

class NameRenderBudget {
 public:
  NameRenderBudget() {
    Count& count = current();
    if (count.active++ == 0) count.renders = 0;
    exhausted_ = ++count.renders > kMaxNestedNameRenders;
  }
  ~NameRenderBudget() { --current().active; }
  NameRenderBudget(const NameRenderBudget&) = delete;
  NameRenderBudget& operator=(const NameRenderBudget&) = delete;

  bool exhausted() const { return exhausted_; }

 private:
  struct Count {
    int active = 0;
    int renders = 0;
  };
  static Count& current() {
    thread_local Count count;
    return count;
  }
  bool exhausted_;
};

bool refuseNameRender(const char* message, std::string& output) {
  if (!ParserState::refusalWaits) waitWithRefusal(message);
  output.clear();
  return true;
}

}  // namespace

bool renderForNames(const std::string& text, Symbols& table, std::string& output) {
  NestingGuard guard;
  if (guard.refused()) return refuseNameRender("Error: name expansion nested too deeply", output);
  NameRenderBudget budget;
  if (budget.exhausted() || text.size() > kMaxRenderedNameLength) {
    return refuseNameRender("Error: name expansion too long", output);
  }
  Buffer buffer(text.data(), text.size());
  auto state = std::make_unique<ParserState>(buffer);
  state->own->symbols.copyFrom(table);
  std::ostringstream out;
  state->execute(&out);
  output = out.str();
  if (!state->nestingRefusal.empty() && !ParserState::refusalWaits) {
    waitWithRefusal(state->nestingRefusal);
  }
  return !state->errors.empty();
}

// ---- the public Parser

// A template's loops read their bodies again on every pass: the public
// parsers compile the blocks and lists they read more than once. (The small
// renders of names read their text once and go without.)
Parser::Parser(const char* templatePath, const Symbols& symbols)
    : state_(std::make_unique<ParserState>(templatePath)) {
  state_->compileInto(BlockPrograms::make());
  state_->own->symbols.copyFrom(symbols);
}

Parser::Parser(Buffer& buffer) : state_(std::make_unique<ParserState>(buffer)) {
  state_->compileInto(BlockPrograms::make());
}

Parser::Parser(Buffer& buffer, const Symbols& symbols) : state_(std::make_unique<ParserState>(buffer)) {
  state_->compileInto(BlockPrograms::make());
  state_->own->symbols.copyFrom(symbols);
}

Parser::~Parser() = default;

bool Parser::run(std::ostream& out) {
  NoPendingRefusal clean;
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
  state_->functions->add(given, function);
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
