// The run loop, statement dispatch, block execution and message recording.
#include "engine/parser/nesting_guard.h"
#include "engine/parser/parser_state.h"
#include "engine/parser/work_budget.h"
#include "engine/values/name_resolution.h"
#include "engine/values/text_output.h"

namespace KIV {

namespace {

// Raises a depth field for the life of a scope, also when an exception
// passes through.
class DepthCount {
 public:
  explicit DepthCount(int32_t& depth) : depth_(depth) { ++depth_; }
  ~DepthCount() { --depth_; }
  DepthCount(const DepthCount&) = delete;
  DepthCount& operator=(const DepthCount&) = delete;

 private:
  int32_t& depth_;
};

void write(std::ostream* out, const std::string& text) {
  if (out && !text.empty()) writeText(*out, text);
}

// Statement tokens of plain text: text, blanks and escapes are written as
// they are; comments and line joins vanish (dispatch's first cases).
enum class PlainText { Written, Vanishes, No };
PlainText plainText(TokenType type) {
  switch (type) {
    case TokenType::Text:
    case TokenType::Whitespace:
    case TokenType::Escape:
      return PlainText::Written;
    case TokenType::Comment:
    case TokenType::JoinLine:
      return PlainText::Vanishes;
    default:
      return PlainText::No;
  }
}

// Statements that dispatch reads by their kind alone: neither their text nor
// their place goes into anything they do.
bool kindAlone(TokenType type) {
  if (isKeywordBuiltin(type)) return true;
  switch (type) {
    case TokenType::Include:
    case TokenType::IncludeText:
    case TokenType::Set:
    case TokenType::SetIf:
    case TokenType::Push:
    case TokenType::Pop:
    case TokenType::Unset:
    case TokenType::Keys:
    case TokenType::Macro:
    case TokenType::If:
    case TokenType::Foreach:
    case TokenType::While:
      return true;
    default:
      return false;
  }
}

// The same sorting for the lexer's text runs: 1 written, 2 vanishes.
int runKind(TokenType type) {
  switch (plainText(type)) {
    case PlainText::Written:
      return 1;
    case PlainText::Vanishes:
      return 2;
    default:
      return 0;
  }
}

// A name that resolves without rendering anything, cut at its dots.
bool splitStatementName(std::string_view name, std::vector<std::string>& members) {
  return resolvesWithoutRendering(name) && Symbols::splitPlainName(name, members);
}

}  // namespace

// The next token of a statement list. Text read again (a loop body, a block
// run once more) is written straight from the token cache, as dispatch would
// write it, without a copy of the token: then true is returned and `token`
// is left alone.
bool ParserState::nextStatementToken(std::ostream* out, Token& token, bool inBlock) {
  const TokenCache::Entry* entry = lexer.peekReplayed();
  if (entry == nullptr) {
    token = lexer.getToken();
    return false;
  }
  const PlainText kind = plainText(entry->token.type);
  if (kind == PlainText::No) {
    // A call is made here, as dispatch would make it, from a copy of the
    // call's text alone: the entry may move while the call reads on. A call
    // cannot end the loop or block around it (a macro body runs in its own
    // interpreter), so the caller has nothing to look at afterwards.
    if (entry->token.type == TokenType::UserMacro) {
      const UserFunction* function = functionOfCall(*entry);
      const std::string callText = entry->token.text;
      lexer.skipPeeked(*entry);
      WorkBudget::spend();
      try {
        if (function != nullptr) {
          callFunction(callText, *function, out);
        } else {
          invokeMacro(callText, out);
        }
      } catch (const kivexception& error) {
        recordError(error.what());
      }
      return true;
    }
    // Statements that dispatch by their kind alone, and the closing brace of
    // a block (which ends it), need no copy of the token's text.
    if (kindAlone(entry->token.type) || (inBlock && entry->token.type == TokenType::CloseBrace)) {
      token.type = entry->token.type;
      token.text.clear();
      token.line = lexer.line();
      token.column = lexer.column();
      lexer.skipPeeked(*entry);
      return false;
    }
    // A plain name is written from its members, cut once (a statement of
    // its own, as dispatch would write it).
    if (entry->token.type == TokenType::Id && writeReplayedName(out, *entry)) return true;
    token = lexer.takePeeked(*entry);
    return false;
  }
  // A stretch of plain text that follows is written in one piece, each of
  // its tokens a step as when written one by one.
  if (const TextRun* run = lexer.peekRun(*entry, runKind)) {
    if (WorkBudget::affords(run->tokens)) {
      WorkBudget::spend(run->tokens);
      lexer.skipRun(*run);
      write(out, run->written);
      return true;
    }
  }
  WorkBudget::spend();
  lexer.skipPeeked(*entry);
  // The entry stays valid: writing reads nothing.
  if (kind == PlainText::Written) write(out, entry->token.text);
  return true;
}

bool ParserState::execute(std::ostream* out) {
  Token token;
  for (;;) {
    if (nextStatementToken(out, token)) continue;
    if (token.type == TokenType::Eof) break;
    dispatch(out, std::move(token));
  }
  return !errors.empty();
}

void ParserState::dispatch(std::ostream* out, Token token) {
  WorkBudget::spend();
  // A value used as the wrong kind while a statement evaluates (for example
  // an array as an operand) abandons that statement only: the message is
  // recorded and the run goes on with the next token.
  try {
    switch (token.type) {
      // As plainText sorts them.
      case TokenType::Text:
      case TokenType::Whitespace:
      case TokenType::Escape:
        write(out, token.text);
        break;
      case TokenType::Comment:
      case TokenType::JoinLine:
        break;
      case TokenType::Id:
        writeName(out, token.text);
        break;
      case TokenType::UserMacro:
        callUserMacro(token.text, out);
        break;
      case TokenType::Include:
        includeStatement(out);
        break;
      case TokenType::IncludeText:
        includeTextStatement(out);
        break;
      case TokenType::Set:
        setStatement();
        break;
      case TokenType::SetIf:
        setIfStatement();
        break;
      case TokenType::Push:
        pushStatement();
        break;
      case TokenType::Pop:
        popStatement();
        break;
      case TokenType::Unset:
        unsetStatement();
        break;
      case TokenType::Keys:
        keysStatement();
        break;
      case TokenType::Macro:
        defineMacro();
        break;
      case TokenType::If:
        ifStatement(out);
        break;
      case TokenType::Foreach:
        foreachStatement(out);
        break;
      case TokenType::While:
        whileStatement(out);
        break;
      case TokenType::Next:
      case TokenType::Last:
        if (loopDepth > 0) {
          loopControl = token.type == TokenType::Next ? 1 : 2;
        } else {
          recordError("Syntax error", &token);
        }
        break;
      case TokenType::Compare:
      case TokenType::Empty:
      case TokenType::Size:
      case TokenType::Rand:
      case TokenType::IsScalar:
      case TokenType::IsArray:
      case TokenType::IsHash:
        token = keywordBuiltin(token.type);
        write(out, token.text);
        break;
      case TokenType::Eof:
        recordError("Unexpected end of file");
        break;
      default:
        recordError("Syntax error", &token);
        break;
    }
  } catch (const kivexception& error) {
    recordError(error.what());
  }
}

// A name in the text writes its value as Symbols::getText would give it, but
// straight from the value, without a copy of the text.
void ParserState::writeName(std::ostream* out, const std::string& name) {
  ObjectRef found;
  const bool failed = symbols->lookup(name, found);
  takeNameRefusal();
  std::string_view text;
  if (failed || !displayText(*found, text)) return;
  if (out && !text.empty()) writeText(*out, text);
}

// The function a call read again names (null: a macro's name), as
// callUserMacro finds it; kept on the call's cache entry, and asked of the
// function table again only when that has changed.
const UserFunction* ParserState::functionOfCall(const TokenCache::Entry& entry) {
  TokenCache::CallAnswer* answer = lexer.callAnswerOf(entry);
  if (answer != nullptr && answer->stamp == functions->stamp()) {
    return static_cast<const UserFunction*>(answer->found);
  }
  const UserFunction* function = findFunction(entry.token.text);
  if (answer != nullptr) {
    answer->stamp = functions->stamp();
    answer->found = function;
  }
  return function;
}

// A name read again as a statement, from the cache entry `entry`: written
// as dispatch would write it when it is a plain name (its one step spent);
// false otherwise, with nothing read.
bool ParserState::writeReplayedName(std::ostream* out, const TokenCache::Entry& entry) {
  const PlainName* name = lexer.plainNameOf(entry, splitStatementName);
  if (name == nullptr) return false;
  WorkBudget::spend();
  lexer.skipPeeked(entry);
  try {
    writePlainName(out, *name);
  } catch (const kivexception& error) {
    recordError(error.what());
  }
  return true;
}

// The same for a name that resolves without rendering, cut into its members.
void ParserState::writePlainName(std::ostream* out, const PlainName& name) {
  ObjectRef found;
  const bool failed = symbols->lookupMembers(name.members, found, name.hints.data());
  takeNameRefusal();
  std::string_view text;
  if (failed || !found || !displayText(*found, text)) return;
  if (out && !text.empty()) writeText(*out, text);
}

// block := "{" { statement } "}"
void ParserState::runBlock(std::ostream* out) {
  NestingGuard guard;
  if (guard.refused()) {
    recordNestingError("Error: blocks nested too deeply");
    skipBlock();
    return;
  }
  DepthCount blocks(blockDepth);
  Token token;
  if (!lexer.skipReplayedOpenBrace()) {
    token = lexer.getSignificantToken();
    if (token.type != TokenType::OpenBrace) recordError("Expected open brace '{'", &token);
  }
  for (;;) {
    if (nextStatementToken(out, token, true)) continue;
    if (token.type == TokenType::Eof) {
      recordError("Unexpected end of file");
      return;
    }
    if (token.type == TokenType::CloseBrace) return;
    dispatch(out, std::move(token));
    // A pending @next or @last ends the block at once, so nothing after it
    // runs; the enclosing loop moves the reader itself, wherever we stopped.
    if (loopControl != 0) return;
  }
}

// One pass of a loop body; false when the loop must stop (@last).
bool ParserState::runLoopBody(std::ostream* out) {
  NestingGuard guard;
  if (guard.refused()) {
    recordNestingError("Error: blocks nested too deeply");
    skipBlock();
    return false;
  }
  DepthCount blocks(blockDepth);
  DepthCount loops(loopDepth);
  loopControl = 0;
  Token token;
  if (!lexer.skipReplayedOpenBrace()) {
    token = lexer.getSignificantToken();
    if (token.type != TokenType::OpenBrace) recordError("Expected open brace '{'", &token);
  }
  for (;;) {
    if (nextStatementToken(out, token, true)) continue;
    switch (token.type) {
      case TokenType::Eof:
        recordError("Unexpected end of file");
        return true;
      case TokenType::CloseBrace:
      case TokenType::Next:
        return true;
      case TokenType::Last:
        return false;
      default:
        dispatch(out, std::move(token));
        if (loopControl != 0) {
          bool goOn = loopControl == 1;
          loopControl = 0;
          return goOn;
        }
    }
  }
}

void ParserState::skipBlock() {
  if (lexer.skipBraceBlock()) recordError("Error, expected { block }");
}

void ParserState::recordError(const std::string& message, const Token* token) {
  std::string entry = message;
  entry += " at line ";
  entry += std::to_string(static_cast<uint32_t>(token ? token->line : lexer.line()));
  if (token) {
    entry += " near <";
    entry += tokenTypeName(token->type);
    entry += "> '";
    entry += token->text;
    entry += "'";
  }
  errors.push_back(std::move(entry));
}

void ParserState::recordNestingError(const std::string& message) {
  recordError(message);
  if (nestingRefusal.empty()) nestingRefusal = message;
}

}  // namespace KIV
