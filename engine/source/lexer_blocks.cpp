// Reading above the single token: skipping blanks and comments, pushing a
// token back, and reading or skipping a whole brace block.
#include <cstddef>

#include "engine/source/lexer.h"

namespace KIV {

Token Lexer::getSignificantToken() {
  Token token = getArgToken();
  while (token.type == TokenType::Whitespace || token.type == TokenType::Comment) token = getArgToken();
  if (tap_ != nullptr) tap_->push_back({token, moveSince(tapStart_)});
  return token;
}

// Only right for a token whose text is exactly the bytes that were read (a
// name, a parenthesis): the line counter is not moved back.
void Lexer::ungetToken(const Token& token) {
  const auto length = static_cast<uint32_t>(token.text.size());
  buffer_->seek(buffer_->offset() - length);
  column_ = wrapAdd(column_, 0u - length);
}

// block := { blank-or-line-end } "{" { token } "}"    (braces balanced by token)
// Rebuilds the block's text from its tokens, both braces and their trailers
// included. Escapes and line joins get their backslash back; whitespace that a
// mode emptied stays empty. On a missing opening brace the reader returns to
// just after the first token read, with its line counter.
bool Lexer::readBraceBlock(std::string& text, int32_t& line) {
  Token token = getToken();
  const uint32_t offsetAfterFirst = buffer_->offset();
  const int32_t lineAfterFirst = line_;
  line = line_;
  while (token.type == TokenType::Whitespace) token = getToken();
  if (token.type != TokenType::OpenBrace) {
    buffer_->seek(offsetAfterFirst);
    line_ = lineAfterFirst;
    return true;
  }
  // The text starts with the brace and what it took: reading it again starts
  // on the brace's own line, whether or not it took a line end.
  line = token.line;
  text = token.text;
  std::size_t depth = 1;
  while (depth > 0) {
    token = getToken();
    switch (token.type) {
      case TokenType::Eof:
        return true;
      case TokenType::JoinLine:
      case TokenType::Escape:
        text += '\\';
        break;
      case TokenType::OpenBrace:
        ++depth;
        break;
      case TokenType::CloseBrace:
        --depth;
        break;
      default:
        break;
    }
    text += token.text;
  }
  return false;
}

// Every token is read in full while skipping, so lines are counted and mode
// directives take effect; only braces are acted on.
// The kind of the next template-mode token, read past.
TokenType Lexer::skipToken() {
  return getToken().type;
}

bool Lexer::skipBraceBlock() {
  TokenType type = skipToken();
  const uint32_t offsetAfterFirst = buffer_->offset();
  const int32_t lineAfterFirst = line_;
  while (type == TokenType::Whitespace) type = skipToken();
  if (type != TokenType::OpenBrace) {
    buffer_->seek(offsetAfterFirst);
    line_ = lineAfterFirst;
    return true;
  }
  std::size_t depth = 1;
  while (depth > 0) {
    type = skipToken();
    if (type == TokenType::Eof) return true;
    if (type == TokenType::OpenBrace) ++depth;
    if (type == TokenType::CloseBrace) --depth;
  }
  return false;
}

}  // namespace KIV
