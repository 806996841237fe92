// @macro definitions and calls of macros and functions. A macro body runs in
// a nested interpreter that shares our tables; its parameters are bound as
// top-level variables for the time of the call and put back afterwards.
// Messages of a macro body stay inside the call.
#include <algorithm>
#include <memory>
#include <string_view>

#include "engine/parser/nesting_guard.h"
#include "engine/parser/parser_state.h"

namespace KIV {

namespace {

// Puts back the top-level variables that a macro call's parameters
// shadowed, on every way out of the call. A name bound twice (a macro may
// name a parameter twice) is put back to the last value it shadowed.
class ParameterBindings {
 public:
  // `distinct`: no name is in the list twice.
  explicit ParameterBindings(Object& root, const std::vector<std::string>& names, bool distinct)
      : root_(root), names_(names), distinct_(distinct) {
    saved_.reserve(names.size());
  }
  ~ParameterBindings() {
    try {
      ObjectHash& entries = root_.hash();
      if (distinct_) {
        putBackDistinct(entries);
        return;
      }
      for (std::size_t i = 0; i < saved_.size(); ++i) {
        const ObjectRef* restore = nullptr;
        for (std::size_t j = 0; j < saved_.size(); ++j) {
          if (saved_[j] && names_[j] == names_[i]) restore = &saved_[j];
        }
        if (restore != nullptr) {
          entries[names_[i]] = *restore;
        } else {
          entries.erase(names_[i]);
        }
      }
    } catch (...) {
      // Only allocation can fail here; a destructor must not throw.
    }
  }
  ParameterBindings(const ParameterBindings&) = delete;
  ParameterBindings& operator=(const ParameterBindings&) = delete;

  // Each name gets back what it shadowed itself, found with one search.
  void putBackDistinct(ObjectHash& entries) {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      const auto found = entries.find(names_[i]);
      if (saved_[i]) {
        if (found != entries.end()) {
          found->second = saved_[i];
        } else {
          entries.emplace(names_[i], saved_[i]);
        }
      } else if (found != entries.end()) {
        entries.erase(found);
      }
    }
  }

  // Binds the next name of the list.
  void bind(const ObjectRef& previous, ObjectRef value) {
    const std::string& name = names_[saved_.size()];
    saved_.push_back(previous);
    root_.hash()[name] = std::move(value);
  }
  // The same for a plain top-level name: what a lookup would find is the
  // entry itself, so one search finds what it shadows and binds it.
  void bindPlain(ObjectRef value) {
    const std::string& name = names_[saved_.size()];
    ObjectHash& entries = root_.hash();
    const auto found = entries.find(name);
    if (found != entries.end()) {
      saved_.push_back(found->second);
      found->second = std::move(value);
    } else {
      saved_.emplace_back();
      entries.emplace(name, std::move(value));
    }
  }

 private:
  Object& root_;
  const std::vector<std::string>& names_;
  bool distinct_;
  std::vector<ObjectRef> saved_;  // what each bound name shadowed, if anything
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
  if (lexer.readBraceBlock(macro->body, macro->bodyLine)) {
    recordError("Expected macro body {}");
    return;
  }
  (*macros)[name] = std::move(macro);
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
void ParserState::callUserMacro(const std::string& callText, std::ostream* out) {
  if (const UserFunction* found = findFunction(callText)) {
    callFunction(callText, *found, out);
  } else {
    invokeMacro(callText, out);
  }
}

void ParserState::invokeMacro(const std::string& callText, std::ostream* out) {
  CallArguments::Lease lease(*callArguments);
  Object& arguments = lease.array();
  if (parseParameters(arguments, Arguments::MaySharePlainNames)) return;
  auto found = macros->find(std::string_view(callText).substr(1));
  if (found == macros->end()) {
    recordError("Undefined macro: " + callText);
    return;
  }
  NestingGuard guard;
  if (guard.refused()) {
    recordNestingError("Error: macro calls nested too deeply");
    return;
  }
  // The body may redefine this very macro (through an @include): the call
  // holds the macro it started, and reads the body in place. A zero byte ends
  // the body text: the one that terminates c_str().
  const std::shared_ptr<const Macro> macro = found->second;
  const std::vector<std::string>& parameters = macro->parameters;
  Buffer buffer(Buffer::Borrowed{}, macro->body.c_str(), macro->body.size() + 1);

  // Arguments that share a variable's value are copied before anything else
  // runs (looking up a parameter name may render it); values made for the
  // call alone are bound as they are.
  ObjectArray& values = arguments.array();
  for (ObjectRef& value : values) {
    if (value.useCount() > 1) value = ObjectRef::emplace(*value);
  }
  ParameterBindings bindings(symbols->root(), parameters, macro->plainParameters);
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    ObjectRef value = i < values.size() ? std::move(values[i]) : ObjectRef::emplace(std::string());
    if (macro->plainParameters) {
      bindings.bindPlain(std::move(value));
      continue;
    }
    ObjectRef previous;
    if (lookupName(parameters[i], previous)) previous = ObjectRef();
    bindings.bind(previous, std::move(value));
  }

  // On the stack: calls nest no deeper than the nesting bound allows.
  ParserState body(buffer, *this);
  body.lexer.setLine(macro->bodyLine);
  body.lexer.useCache(macro->tokens);
  body.runBlock(out);
  if (!body.nestingRefusal.empty()) recordNestingError(body.nestingRefusal);
}

void ParserState::callFunction(const std::string& callText, UserFunction function, std::ostream* out) {
  CallArguments::Lease lease(*callArguments);
  Object& arguments = lease.array();
  // Functions only read their arguments, and nothing runs between the list
  // and the call.
  if (parseParameters(arguments, Arguments::MaySharePlainNames)) return;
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
