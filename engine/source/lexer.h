// Lexer: splits the bytes of a Buffer into tokens.
//
// Template mode (getToken) treats everything but nine special characters as
// literal text; argument mode (getArgToken) reads parameter lists and
// expressions. The lexer never reports errors: malformed input becomes an
// Error token and the interpreter words the message. It keeps no look-ahead
// store of its own; it pushes bytes back into the Buffer, and the interpreter
// moves back over whole stretches with offset/seek/setLine.
#pragma once

#include <cstdint>
#include <string>

#include "engine/source/buffer.h"
#include "engine/source/token.h"

namespace KIV {

class Lexer {
 public:
  explicit Lexer(Buffer& buffer);

  Token getToken();             // template mode
  Token getArgToken();          // argument mode
  Token getSignificantToken();  // argument mode, skipping whitespace and comments
  // Moves back over a token whose text is exactly the bytes that were read.
  void ungetToken(const Token& token);

  // Raw text of the brace block that follows (macro bodies); true on failure.
  bool readBraceBlock(std::string& text, int32_t& line);
  // Reads past the brace block that follows without executing it; true on failure.
  bool skipBraceBlock();

  uint32_t offset() const { return buffer_->offset(); }
  bool seek(uint32_t target) { return buffer_->seek(target); }
  int32_t line() const { return line_; }
  void setLine(int32_t line) { line_ = line; }
  int32_t column() const { return column_; }
  void setColumn(int32_t column) { column_ = column; }
  bool ignoreIndent() const { return ignoreIndent_; }
  bool ignoreBlankLine() const { return ignoreBlankLine_; }

 private:
  Buffer* buffer_;
  int32_t line_ = 1;
  int32_t column_ = 1;
  bool ignoreIndent_ = false;
  bool ignoreBlankLine_ = false;
};

}  // namespace KIV
