// The run loop, statement dispatch and message recording.
#include "engine/limits/work_budget.h"
#include "engine/parser/parser_state.h"
#include "engine/values/text_output.h"

namespace KIV {

namespace {

void write(std::ostream* out, const std::string& text) {
  if (out && !text.empty()) writeText(*out, text);
}

}  // namespace

bool ParserState::execute(std::ostream* out) {
  Token token;
  for (;;) {
    token = lexer.getToken();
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

// A name that resolves without rendering, cut into its members once (a
// compiled block's Name op), written as writeName writes it.
void ParserState::writePlainName(std::ostream* out, const BlockOp& name) {
  ObjectRef found;
  const bool failed = symbols->lookupMembers(name.members, found);
  takeNameRefusal();
  std::string_view text;
  if (failed || !found || !displayText(*found, text)) return;
  if (out && !text.empty()) writeText(*out, text);
}

// Passes over a block without running it; a block passed over before is
// passed over in one move (see BlockSkip).
void ParserState::skipBlock() {
  const bool failed = programs ? programs->skipBlock(lexer) : lexer.skipBraceBlock();
  if (failed) recordError("Error, expected { block }");
}

// The significant token a statement looks at next (the keyword after a
// branch, a loop's variable), as the lexer gives it; a token read from the
// same place before is taken from there (see TokenAhead). While a tap
// records the tokens read, they are read.
Token ParserState::lookAtToken() {
  Token token;
  lookAhead(&token);
  return token;
}

// The same when only the token's type counts (what follows a branch): a
// token taken from where it was read before is not copied.
TokenType ParserState::lookAtTokenType() {
  return lookAhead(nullptr);
}

TokenType ParserState::lookAhead(Token* into) {
  if (programs && !lexer.tapping()) return programs->lookAhead(lexer, into);
  Token token = lexer.getSignificantToken();
  const TokenType type = token.type;
  if (into != nullptr) *into = std::move(token);
  return type;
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
