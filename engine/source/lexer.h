// Lexer: splits the bytes of a Buffer into tokens.
//
// Template mode (getToken) treats everything but nine special characters as
// literal text; argument mode (getArgToken) reads parameter lists and
// expressions. The lexer never reports errors: malformed input becomes an
// Error token and the interpreter words the message. It keeps no look-ahead
// store of its own; it pushes bytes back into the Buffer, and the interpreter
// moves back over whole stretches with offset/seek/setLine.
//
// Templates are not expected to hold the byte 0. Where a token would begin it
// reads as the end of input (Eof); inside a token it ends the token. Either
// way it is consumed, so reading on goes past it. Names nest through indexes
// and references to any depth; they are followed with an explicit stack, never
// by recursion.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/source/buffer.h"
#include "engine/source/token.h"
#include "engine/source/reader_move.h"

namespace KIV {

class Lexer {
 public:
  explicit Lexer(Buffer& buffer);

  Token getToken();             // template mode
  Token getArgToken();          // argument mode
  Token getSignificantToken();  // argument mode, skipping whitespace and comments
  // Moves back over a token whose text is exactly the bytes that were read.
  void ungetToken(const Token& token);
  // What "@name" reads as: its keyword's type (Comment for a mode
  // directive), or UserMacro for a call.
  static TokenType keywordOf(std::string_view name);

  // Raw text of the brace block that follows (macro bodies), and the line of
  // its opening brace, where reading the text again starts; true on failure.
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

  // Where the reader stands, to measure or replay a stretch of reading from
  // there (see ReaderMove).
  struct Mark {
    uint32_t offset;
    int32_t line;
    int32_t column;
    uint32_t columnRestarts;
    uint8_t state;
  };
  Mark mark() const;
  ReaderMove moveSince(const Mark& start) const;
  // Sets the reader where `move` took it from `start`.
  void replayMove(const Mark& start, const ReaderMove& move);
  // Whether the reader stands exactly at `offset`, `line` and `column`, in
  // the modes of `state` (as mark gives it): where a compiled op was
  // recorded. Then its state is `state` too.
  bool standsAt(uint32_t offset, int32_t line, int32_t column, uint8_t state) const {
    return buffer_->offset() == offset && line_ == line && column_ == column &&
           modeBits() == (state & kModeBits);
  }
  // Sets the reader at `line` and `column`, at the offset and in the modes
  // `move` ends with: where a stretch of reading recorded as `move` left it,
  // `restarted` when it restarted the column (see replayMove).
  void placeAt(const ReaderMove& move, int32_t line, int32_t column, bool restarted) {
    buffer_->seekReached(move.endOffset);
    setPlace(move, line, column, restarted);
  }
  // Whether the reading from `here` on is a reading again of bytes read
  // before (see shareReach): what is compiled from a reading is made from
  // such readings only, so that a text read once pays nothing.
  bool readBefore(const Mark& here) const { return reach_ != nullptr && here.offset < *reach_; }
  // Keeps in `reach` the furthest offset any reading of these bytes got to,
  // shared by every lexer over the same bytes (the calls of one macro); none
  // while compiled forms are switched off.
  void shareReach(uint32_t* reach) { reach_ = reach; }
  bool ignoreBlankLine() const { return ignoreBlankLine_; }

  // While a tap is set, every token getSignificantToken gives is also
  // appended to it, with the reader's move from `from` after it: an
  // expression is recorded as it is read.
  struct TappedToken {
    Token token;
    ReaderMove after;
  };
  bool tapping() const { return tap_ != nullptr; }
  void setTap(std::vector<TappedToken>* tap, const Mark& from) {
    tap_ = tap;
    tapStart_ = from;
  }
  // Sets a tap for its own life, the one set before (taps nest) restored.
  class TapScope {
   public:
    TapScope(Lexer& lexer, std::vector<TappedToken>* tap, const Mark& from)
        : lexer_(lexer), outer_(lexer.tap_), outerStart_(lexer.tapStart_) {
      lexer.setTap(tap, from);
    }
    ~TapScope() { lexer_.setTap(outer_, outerStart_); }
    TapScope(const TapScope&) = delete;
    TapScope& operator=(const TapScope&) = delete;

   private:
    Lexer& lexer_;
    std::vector<TappedToken>* outer_;
    Mark outerStart_;
  };

  // Where and how the lexer reads: everything but its scratch storage. A
  // macro call reads its body with its caller's lexer (see MacroFrame), and
  // then puts the caller's reading back.
  struct Reading {
    Buffer* buffer;
    int32_t line;
    int32_t column;
    bool ignoreIndent;
    bool ignoreBlankLine;
    uint32_t columnRestarts;
    uint32_t* reach;
    std::vector<TappedToken>* tap;
    Mark tapStart;
  };
  // Starts reading `buffer` from `line` as a new lexer over it would;
  // returns the reading it leaves.
  Reading startReading(Buffer& buffer, int32_t line) noexcept {
    const Reading left{buffer_,         line_,  column_, ignoreIndent_, ignoreBlankLine_,
                       columnRestarts_, reach_, tap_,    tapStart_};
    buffer_ = &buffer;
    line_ = line;
    column_ = 1;
    ignoreIndent_ = false;
    ignoreBlankLine_ = false;
    columnRestarts_ = 0;
    reach_ = nullptr;
    tap_ = nullptr;
    tapStart_ = Mark{};
    return left;
  }
  void resumeReading(const Reading& reading) noexcept {
    buffer_ = reading.buffer;
    line_ = reading.line;
    column_ = reading.column;
    ignoreIndent_ = reading.ignoreIndent;
    ignoreBlankLine_ = reading.ignoreBlankLine;
    columnRestarts_ = reading.columnRestarts;
    reach_ = reading.reach;
    tap_ = reading.tap;
    tapStart_ = reading.tapStart;
  }

 private:
  // What read() returns at the end of the input. A byte 0 is returned as 0;
  // both end the token being read, but only the byte 0 has been consumed.
  static constexpr int NoChar = -1;

  // Frames of the explicit stack with which readName follows nested names.
  enum class NameFrame : uint8_t { Name, Index, Reference };

  // Counters are 32-bit and wrap rather than overflow.
  static int32_t wrapAdd(int32_t value, uint32_t delta) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) + delta);
  }

  // Reading primitives: the column follows every byte read and pushed back.
  int read() {
    if (!buffer_->hasMore()) return NoChar;
    column_ = wrapAdd(column_, 1);
    return static_cast<unsigned char>(buffer_->get());
  }
  void unread() {
    column_ = wrapAdd(column_, static_cast<uint32_t>(-1));
    buffer_->unget();
  }
  // Pushes back a look-ahead; the end of input and a byte 0 stay consumed.
  void pushBack(int c) {
    if (c > 0) unread();
  }

  Token readToken(bool argumentMode);
  TokenType skipToken();
  uint8_t readerState() const;
  // The line, column and modes of placeAt, the offset left as it is.
  void setPlace(const ReaderMove& move, int32_t line, int32_t column, bool restarted) {
    line_ = line;
    column_ = column;
    if (restarted) ++columnRestarts_;
    ignoreIndent_ = move.ignoreIndent;
    ignoreBlankLine_ = move.ignoreBlankLine;
  }
  // The bits of the reader's state that its modes give.
  static constexpr unsigned kModeBits = 6;
  unsigned modeBits() const { return (unsigned{ignoreIndent_} << 1) | (unsigned{ignoreBlankLine_} << 2); }
  Token lexTemplateToken();
  Token lexArgToken();
  void restartColumn() {
    column_ = 1;
    ++columnRestarts_;
  }

  // The token readers fill in a token that startToken began; `c` is the
  // token's first byte, already read.
  Token startToken() const;
  bool takeLineEnd(int c, std::string& text);
  bool readFirstLine(Token& token);
  void readArgument(int c, Token& token);
  void readText(int c, Token& token);
  void readWhitespaceRun(int c, Token& token);
  void readNewline(int c, Token& token);
  void readEscape(Token& token);
  void readBrace(int c, Token& token);
  void readDirective(Token& token);
  void readComment(Token& token);
  int readCommentBody(std::string& text);
  void skipSpaceAfterDirective();
  TokenType keywordType(const std::string& directive);
  void readReference(Token& token);
  void readBareName(int c, Token& token);
  bool readName(std::string& text, bool& cut);
  bool openReference(std::string& text, bool& cut);
  void readString(int quote, Token& token);

  Buffer* buffer_;
  int32_t line_ = 1;
  int32_t column_ = 1;
  bool ignoreIndent_ = false;
  bool ignoreBlankLine_ = false;
  std::vector<NameFrame> nameFrames_;  // scratch of readName, kept to reuse its storage
  // Moves at each line end that sets the column back to 1 (once for a
  // replayed stretch that held any): a mark compares it only to tell whether
  // the column restarted since.
  uint32_t columnRestarts_ = 0;
  uint32_t* reach_ = nullptr;
  std::vector<TappedToken>* tap_ = nullptr;
  Mark tapStart_{};
};

// The reader's state as compiled forms key it: the tokens read from a place
// depend on the bytes and on this state alone. Asked before every op of a
// compiled block: inline, as are the two below.
inline uint8_t Lexer::readerState() const {
  // Without branches: it is asked before every op.
  const unsigned atLineStart = column_ == 1;
  const unsigned atFirstLine = line_ == 1;
  return static_cast<uint8_t>(modeBits() | (atLineStart << 3) | ((atLineStart & atFirstLine) << 4));
}

inline Lexer::Mark Lexer::mark() const {
  return {buffer_->offset(), line_, column_, columnRestarts_, readerState()};
}

// A recorded stretch may end at the very end of the input (a call's closing
// parenthesis as the last byte): the reader is then left exhausted there, as
// reading the stretch left it. Compiled blocks move the reader once per op:
// inline.
inline void Lexer::replayMove(const Mark& start, const ReaderMove& move) {
  buffer_->seekReached(move.endOffset);
  const int32_t column =
      move.columnRestarted ? move.column : wrapAdd(start.column, static_cast<uint32_t>(move.column));
  setPlace(move, wrapAdd(start.line, move.lineStep), column, move.columnRestarted);
}

}  // namespace KIV
