// Parser: the template interpreter's public face.
//
// A Parser binds a lexer over one source to a symbol table, a macro table, a
// function table and a list of messages. Running it renders the template into
// a stream; errors never stop a run, they are collected as messages. The
// state lives in a separate record (parser_state.h) so that directives can
// build nested interpreters (includes, macro bodies) that borrow their
// parent's tables.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/builtins/user_function.h"
#include "engine/source/buffer.h"
#include "engine/values/symbols.h"

namespace KIV {

class ParserState;
using ErrorList = std::vector<std::string>;

class Parser {
 public:
  // Over a template file, sharing the top-level entries of `symbols`.
  Parser(const char* templatePath, const Symbols& symbols);
  // Over a buffer the caller keeps alive; only the predefined variables.
  explicit Parser(Buffer& buffer);
  // Over a buffer, sharing the top-level entries of `symbols`.
  Parser(Buffer& buffer, const Symbols& symbols);
  ~Parser();
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // Renders into `out`; true when at least one message was recorded.
  bool run(std::ostream& out);
  // Renders into a text and returns it.
  std::string run();

  unsigned errorCount() const;
  // Copies the messages into `list`; true when there was at least one.
  bool getErrors(ErrorList& list) const;
  // Registers a function callable as @name(...); true (refused) when the name
  // is already known. One leading "@" of `name` is ignored for the test.
  bool addFunction(const char* name, UserFunction function);

 private:
  std::unique_ptr<ParserState> state_;
};

// Renders a text held in memory, over a copy of `symbols`' top-level names
// when given; messages are dropped.
std::string processText(const std::string& text, const Symbols* symbols = nullptr);

}  // namespace KIV
