// @macro definitions and calls of macros and functions. A macro body runs in
// the calling interpreter, in a frame of its own (macro_frame.h); its
// parameters are top-level variables for the time of the call (see
// ParameterBindings).
// Messages of a macro body stay inside the call, unless a host asked for them
// (macro_messages.h).
#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/compiled/compiled_switch.h"
#include "engine/limits/nesting_guard.h"
#include "engine/parser/macro_frame.h"
#include "engine/parser/macro_messages.h"
#include "engine/parser/parser_state.h"
#include "engine/parser/read_only_body.h"

namespace KIV {

namespace {

// The buffer a call reads the macro's body through: the macro's own, made
// once, when no other call of it is reading that one; otherwise (the body
// calls its macro again, directly, through other macros or an include) one
// of its own, as the outer call's reader still stands in the macro's. A zero
// byte ends the body text: the one that terminates c_str().
class BodyReader {
 public:
  explicit BodyReader(const Macro& macro) : macro_(macro) {
    if (macro.bodyInUse) {
      own_.emplace(Buffer::Borrowed{}, macro.body.c_str(), macro.body.size() + 1);
      buffer_ = &*own_;
      return;
    }
    if (!macro.bodyBuffer) {
      macro.bodyBuffer = std::make_unique<Buffer>(Buffer::Borrowed{}, macro.body.c_str(), macro.body.size() + 1);
    }
    buffer_ = macro.bodyBuffer.get();
    buffer_->seek(0);  // never fails: the buffer holds at least the zero byte
    macro.bodyInUse = true;
  }
  ~BodyReader() {
    if (!own_) macro_.bodyInUse = false;
  }
  BodyReader(const BodyReader&) = delete;
  BodyReader& operator=(const BodyReader&) = delete;

  Buffer& buffer() { return *buffer_; }

 private:
  const Macro& macro_;
  Buffer* buffer_;
  std::optional<Buffer> own_;
};

// Binds the parameters of a macro whose parameters are plain (all different
// plain names, the usual macro) in front of the top-level entries of their
// names (see Symbols::bindParameter), without touching the table, and drops
// them on every way out of the call.
class PlainBindings {
 public:
  explicit PlainBindings(Symbols& symbols) : symbols_(symbols), boundBefore_(symbols.boundParameters()) {}
  ~PlainBindings() { symbols_.unbindParameters(boundBefore_); }
  PlainBindings(const PlainBindings&) = delete;
  PlainBindings& operator=(const PlainBindings&) = delete;

  void bind(const HashKey& name, ObjectRef value) { symbols_.bindParameter(name, std::move(value)); }

 private:
  Symbols& symbols_;
  std::size_t boundBefore_;
};

// Binds the parameters of any other macro for the time of the call: they are
// stored as top-level entries, and the entries put back afterwards, on every
// way out of the call. A name bound twice is put back to the last value it
// shadowed.
class ParameterBindings {
 public:
  explicit ParameterBindings(Symbols& symbols, const Macro& macro) : symbols_(symbols), macro_(macro) {
    if (macro.parameters.size() > kInline) more_.reserve(macro.parameters.size() - kInline);
  }
  ~ParameterBindings() {
    try {
      const std::vector<std::string>& names = macro_.parameters;
      for (std::size_t i = 0; i < count_; ++i) {
        const ObjectRef* restore = nullptr;
        for (std::size_t j = 0; j < count_; ++j) {
          if (saved(j) && names[j] == names[i]) restore = &saved(j);
        }
        if (restore != nullptr) {
          symbols_.setTopLevel(names[i], *restore);
        } else {
          symbols_.eraseTopLevel(names[i]);
        }
      }
    } catch (...) {
      // Only allocation can fail here; a destructor must not throw.
    }
  }
  ParameterBindings(const ParameterBindings&) = delete;
  ParameterBindings& operator=(const ParameterBindings&) = delete;

  // Binds the next parameter; `previous` is what its name found.
  void bind(const ObjectRef& previous, ObjectRef value) {
    const std::string& name = macro_.parameters[count_];
    push(previous);
    symbols_.setTopLevel(name, std::move(value));
  }

 private:
  // What each bound name shadowed, if anything: macros have few parameters,
  // so the first few are kept in place.
  static constexpr std::size_t kInline = 4;
  ObjectRef& saved(std::size_t index) { return index < kInline ? inline_[index] : more_[index - kInline]; }
  void push(ObjectRef previous) {
    if (count_ < kInline) {
      inline_[count_] = std::move(previous);
    } else {
      more_.push_back(std::move(previous));
    }
    ++count_;
  }

  Symbols& symbols_;
  const Macro& macro_;
  ObjectRef inline_[kInline];
  std::vector<ObjectRef> more_;
  std::size_t count_ = 0;
};

}  // namespace

// macro := "@macro" "(" id { "," id } ")" block
void ParserState::defineMacro() {
  if (blockDepth != 0) {
    recordError("Macro may not be defined in sub-block");
    return;
  }
  Token token;
  if (nextSignificantToken(token)) return;
  if (token.type != TokenType::OpenParen) {
    recordError("Expected macro declaration");
    return;
  }
  if (nextSignificantToken(token)) return;
  if (token.type != TokenType::Id) {
    recordError("Macro requires name parameter");
    return;
  }
  std::string name = token.text;
  auto macro = std::make_shared<Macro>();
  nextSignificantToken(token);
  if (token.type == TokenType::Comma) {
    for (;;) {
      nextSignificantToken(token);
      if (token.type != TokenType::Id) {
        recordError("Syntax error, expected identifier", &token);
        return;
      }
      if (token.text.find_first_of("{[") != std::string::npos) {
        recordError("Syntax error, invalid parameter name", &token);
        return;
      }
      if (token.text.find_first_of(".$") != std::string::npos ||
          std::find(macro->parameters.begin(), macro->parameters.end(), token.text) != macro->parameters.end()) {
        macro->plainParameters = false;
      }
      macro->parameters.push_back(token.text);
      nextSignificantToken(token);
      if (token.type == TokenType::CloseParen) break;
      if (token.type != TokenType::Comma) {
        recordError("Syntax error, expected comma or close parenthesis", &token);
        return;
      }
    }
  } else if (token.type == TokenType::Eof) {
    recordError("Unexpected end of file");
    return;
  } else if (token.type != TokenType::CloseParen) {
    recordError("Expected close parenthesis", &token);
    return;
  }
  if (macro->plainParameters) {
    for (const std::string& parameter : macro->parameters) macro->parameterKeys.emplace_back(parameter);
  }
  if (lexer.readBraceBlock(macro->body, macro->bodyLine)) {
    recordError("Expected macro body {}");
    return;
  }
  macros->define(name, std::move(macro));
}

const UserFunction* ParserState::findFunction(const std::string& name) const {
  std::size_t start = !name.empty() && name[0] == '@' ? 1 : 0;
  return functions->find(std::string_view(name).substr(start));
}

bool ParserState::functionExists(const std::string& name) const {
  return findFunction(name) != nullptr;
}

// A call's text is the '@' and the name (the lexer reads it so): the function
// found here without the '@' is the one to call. Functions are all registered
// before a run, so the list of arguments cannot change what is found.
void ParserState::callUserMacro(const std::string& callText, std::ostream* out, CallBinding* binding) {
  ListBinding* bound = binding != nullptr ? &binding->arguments : nullptr;
  if (const UserFunction* found =
          binding != nullptr ? functionOf(callText, binding->function) : findFunction(callText)) {
    callFunction(callText, *found, out, bound);
  } else {
    invokeMacro(callText, out, binding);
  }
}

// The macro a compiled call names, as invokeMacro finds it; asked of the
// macro table again only when a macro has been defined since.
const MacroTable::Handle* ParserState::macroOf(const std::string& callText, MacroBinding& binding) {
  if (binding.stamp != macros->stamp()) {
    binding.macro = macros->find(std::string_view(callText).substr(1));
    binding.stamp = macros->stamp();
  }
  return binding.macro;
}

void ParserState::invokeMacro(const std::string& callText, std::ostream* out, CallBinding* binding) {
  CallArguments::Lease lease(*callArguments);
  Object& arguments = lease.array();
  if (argumentsOf(binding != nullptr ? &binding->arguments : nullptr, arguments)) return;
  const MacroTable::Handle* found = binding != nullptr ? macroOf(callText, binding->macro)
                                                       : macros->find(std::string_view(callText).substr(1));
  if (found == nullptr) {
    recordError("Undefined macro: " + callText);
    return;
  }
  NestingGuard guard;
  if (guard.refused()) {
    recordNestingError("Error: macro calls nested too deeply");
    return;
  }
  // The body may redefine this very macro (through an @include): the call
  // then holds the macro it started, and reads the body in place. A body
  // that can change no variable but a few plain names includes nothing and
  // calls no macro (see read_only_body.cpp), so it cannot: its macro stays
  // where the table holds it.
  const Macro& macro = **found;
  const bool fewWrites = macro.plainParameters && writesOnlyNames(macro);
  std::shared_ptr<const Macro> held;
  if (!fewWrites) held = *found;
  const std::vector<std::string>& parameters = macro.parameters;

  // Arguments that share a variable's value are copied before anything else
  // runs (looking up a parameter name may render it); values made for the
  // call alone are bound as they are. A body with plain parameters that can
  // change no variable, or only a few plain names other than its parameters,
  // needs a copy only of a value that one of those names holds.
  ObjectArray& values = arguments.array();
  if (!fewWrites) {
    for (ObjectRef& value : values) {
      if (value.useCount() > 1) value = ObjectRef::emplace(*value);
    }
  } else if (!macro.writtenNames.empty()) {
    for (ObjectRef& value : values) {
      if (value.useCount() > 1 && heldByName(value, macro.writtenNames)) value = ObjectRef::emplace(*value);
    }
  }
  const auto argument = [&values](std::size_t i) {
    return i < values.size() ? std::move(values[i]) : ObjectRef::emplace(std::string());
  };
  if (macro.plainParameters) {
    PlainBindings bindings(*symbols);
    for (std::size_t i = 0; i < parameters.size(); ++i) bindings.bind(macro.parameterKeys[i], argument(i));
    runMacroBody(macro, callText, out);
    return;
  }
  ParameterBindings bindings(*symbols, macro);
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    ObjectRef value = argument(i);
    ObjectRef previous;
    if (lookupName(parameters[i], previous)) previous = ObjectRef();
    bindings.bind(previous, std::move(value));
  }
  runMacroBody(macro, callText, out);
}

// Runs the body of `macro`, its parameters bound, in a frame of its own.
// Every call enters the body at its start in the same reader state (the
// frame's), where its program was recorded: once compiled, the program is
// kept by the macro and run from there without asking the store for it
// (programs are never replaced or dropped).
void ParserState::runMacroBody(const Macro& macro, const std::string& callText, std::ostream* out) {
  BodyReader reader(macro);
  MacroFrame::Messages body;
  {
    const MacroFrame frame(*this, reader.buffer(), macro.bodyLine, macro.programs.get(), body);
    if (macro.bodyProgram != nullptr) {
      runBlockFrom(out, *macro.bodyProgram);
    } else {
      const Lexer::Mark start = lexer.mark();
      runBlock(out);
      if (programs != nullptr && !macro.bodyProgramSettled) {
        macro.bodyProgram = programs->compiledBlock(start.offset, start.state, macro.bodyProgramSettled);
      }
    }
  }
  if (!body.errors.empty()) keepMacroMessages(callText, lexer.line(), body.errors);
  if (!body.nestingRefusal.empty()) recordNestingError(body.nestingRefusal);
}

namespace {

// Functions are all registered before a run, and a macro lives for one: the
// answer is found once.
[[gnu::noinline]] int8_t learnWrites(const Macro& macro, const FunctionTable& functions) {
  std::vector<std::string> written;
  bool few = bodyWritesOnlyNames(macro.body, functions, written);
  for (const std::string& name : written) {
    // A parameter set in the body is the argument's value itself.
    few = few && std::find(macro.parameters.begin(), macro.parameters.end(), name) == macro.parameters.end();
    macro.writtenNames.emplace_back();
    few = few && Symbols::splitPlainName(name, macro.writtenNames.back());
  }
  return few ? 1 : 0;
}

}  // namespace

bool ParserState::writesOnlyNames(const Macro& macro) const {
  if (macro.writesOnlyNames < 0) {
    if (!CompiledSwitch::on()) return false;
    macro.writesOnlyNames = learnWrites(macro, *functions);
  }
  return macro.writesOnlyNames != 0;
}

// Whether `value` is the value one of `names` finds: the names are plain
// and are not the call's parameters, so the body's @set finds the same.
bool ParserState::heldByName(const ObjectRef& value, const std::vector<MemberPath>& names) {
  for (const MemberPath& name : names) {
    const ObjectRef* found = symbols->findMembers(name);
    if (found != nullptr && found->sameAs(value)) return true;
  }
  return false;
}

bool ParserState::argumentsOf(ListBinding* bound, Object& arguments) {
  const int replayed = bound != nullptr ? argumentsFromBoundList(*bound, arguments) : -1;
  return replayed < 0 ? parseParameters(arguments, Arguments::MaySharePlainNames) : replayed != 0;
}

void ParserState::callFunction(const std::string& callText, UserFunction function, std::ostream* out,
                               ListBinding* bound) {
  CallArguments::Lease lease(*callArguments);
  Object& arguments = lease.array();
  // Functions only read their arguments, and nothing runs between the list
  // and the call.
  if (argumentsOf(bound, arguments)) return;
  // Without an output the function writes into a stream that drops
  // everything; building one costs a locale setup, so only then.
  std::unique_ptr<std::ostream> discard;
  if (!out) discard = std::make_unique<std::ostream>(nullptr);
  std::ostream& target = out ? *out : *discard;
  try {
    if (function(target, arguments)) recordError("Error reported by function " + callText + "()");
  } catch (const std::exception& error) {
    recordError("EXCEPTION caused by function " + callText + "():" + error.what());
  } catch (...) {
    recordError("EXCEPTION caused by function " + callText + "()");
  }
}

}  // namespace KIV
