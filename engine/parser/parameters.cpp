// The three parameter-list readers every directive uses for its arguments.
// Blanks and comments between the elements are skipped.
#include "engine/parser/parser_state.h"

namespace KIV {

namespace {

const char kNeedParenthesis[] = "Syntax error, parameters must be enclosed in parenthesis";
const char kNeedCommaOrClose[] = "Syntax error, expected comma or close parenthesis";
const char kNeedId[] = "Syntax error, expected id";

}  // namespace

bool ParserState::nextSignificantToken(Token& token) {
  token = lexer.getSignificantToken();
  return token.type == TokenType::Eof;
}

// parameters := "(" [ expression { "," expression } [","] ] ")"
bool ParserState::parseParameters(Object& parameters) {
  parameters.reset(ObjectKind::Array);
  Token token = lexer.getSignificantToken();
  if (token.type != TokenType::OpenParen) {
    recordError(kNeedParenthesis, &token);
    return true;
  }
  return parseParameterTail(lexer.getSignificantToken(), parameters);
}

// The list after "(" (or after the name of a named list), starting at `first`.
bool ParserState::parseParameterTail(Token first, Object& parameters) {
  Token token = std::move(first);
  while (token.type != TokenType::Eof && token.type != TokenType::CloseParen) {
    Object value(token);
    Object next = evaluateExpression(value);
    parameters.array().push_back(ObjectRef::make(std::move(value)));
    if (next.kind() == ObjectKind::None) return true;  // a nesting refusal, already recorded
    if (next.kind() != ObjectKind::Token) {
      recordError(kNeedCommaOrClose, &token);
      return true;
    }
    token = std::move(next.token());
    if (token.type == TokenType::CloseParen) return false;
    if (token.type != TokenType::Comma) {
      recordError(kNeedCommaOrClose, &token);
      return true;
    }
    token = lexer.getSignificantToken();
  }
  return false;
}

// named := "(" id [","] [ expression { "," expression } ] ")"
bool ParserState::parseNamedParameters(std::string& name, Object& parameters) {
  parameters.reset(ObjectKind::Array);
  Token token = lexer.getSignificantToken();
  if (token.type != TokenType::OpenParen) {
    recordError(kNeedParenthesis, &token);
    return true;
  }
  token = lexer.getSignificantToken();
  if (token.type != TokenType::Id) {
    recordError(kNeedId, &token);
    return true;
  }
  name = token.text;
  token = lexer.getSignificantToken();
  if (token.type == TokenType::Comma) token = lexer.getSignificantToken();
  return parseParameterTail(std::move(token), parameters);
}

// names := "(" [ id { "," id } [","] ] ")"
bool ParserState::parseNameList(std::vector<std::string>& names) {
  names.clear();
  Token token = lexer.getSignificantToken();
  if (token.type != TokenType::OpenParen) {
    recordError(kNeedParenthesis, &token);
    return true;
  }
  token = lexer.getSignificantToken();
  for (;;) {
    if (token.type == TokenType::Eof || token.type == TokenType::CloseParen) return false;
    if (token.type != TokenType::Id) {
      recordError(kNeedId, &token);
      return true;
    }
    names.push_back(token.text);
    token = lexer.getSignificantToken();
    if (token.type == TokenType::CloseParen) return false;
    if (token.type != TokenType::Comma) {
      recordError(kNeedCommaOrClose, &token);
      return true;
    }
    token = lexer.getSignificantToken();
  }
}

}  // namespace KIV
