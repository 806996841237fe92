/*
 * Builds a block's op list from the tokens the interpreter reports while it reads. Each token
 * extends the last Text op or becomes a new op, and a token that fits no other kind becomes a
 * Fallback. The end position is taken from the lexer during the report, so a token must be
 * reported before its statement reads on. Finally, finish hands the list over unless recording was
 * abandoned.
 */
#include "engine/compiled/program_recorder.h"

#include "engine/values/name_resolution.h"
#include "engine/values/symbols.h"

namespace KIV {

namespace {

// Statements that the interpreter tells by their keyword alone: neither the
// keyword's text nor its place goes into what they do.
bool toldByKeyword(TokenType type) {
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

// Plain text: written as it is (1), or vanishing (2: comments, line joins).
int plainTextKind(TokenType type) {
  switch (type) {
    case TokenType::Text:
    case TokenType::Whitespace:
    case TokenType::Escape:
      return 1;
    case TokenType::Comment:
    case TokenType::JoinLine:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

BlockOp& ProgramRecorder::addOp(BlockOp::Kind kind, const Lexer::Mark& start) {
  if (!program_.ops.empty()) {
    // Only ops that read nothing beyond their tokens can chain: after any
    // other the statement went on reading.
    BlockOp& previous = program_.ops.back();
    const Lexer::Mark& end = previousEnd_;
    // previousEnd_ is stale after a Fallback, but onlyMoves rejects that kind before any position
    // is compared.
    previous.chains = BlockOp::onlyMoves(previous.kind) && end.offset == start.offset &&
                      end.line == start.line && end.column == start.column && end.state == start.state;
  }
  // Growing the vector can move its ops, so a reference returned earlier must not be used after
  // this.
  BlockOp& op = program_.ops.emplace_back();
  op.kind = kind;
  op.startOffset = start.offset;
  op.startState = start.state;
  op.startLine = start.line;
  op.startColumn = start.column;
  return op;
}

BlockOp& ProgramRecorder::addMoved(BlockOp::Kind kind, const Lexer::Mark& start) {
  BlockOp& op = addOp(kind, start);
  noteEnd(op, start);
  return op;
}

void ProgramRecorder::noteEnd(BlockOp& op, const Lexer::Mark& start) {
  op.move = lexer_.moveSince(start);
  previousEnd_ = lexer_.mark();
  op.endLine = previousEnd_.line;
  op.endColumn = previousEnd_.column;
}

void ProgramRecorder::statement(const Lexer::Mark& start, const Token& token) {
  if (abandoned_) return;
  if (const int kind = plainTextKind(token.type)) {
    // Text "a", a comment and text "b" end as one op with text "ab" and tokens 3: the comment
    // writes nothing but still counts as a step.
    if (!program_.ops.empty() && program_.ops.back().kind == BlockOp::Kind::Text) {
      BlockOp& op = program_.ops.back();
      if (kind == 1) op.text += token.text;
      ++op.tokens;
      // Measured from the run's first token, so the move spans the whole run and not just this
      // token.
      noteEnd(op, textStart_);
      return;
    }
    textStart_ = start;
    BlockOp& op = addMoved(BlockOp::Kind::Text, start);
    if (kind == 1) op.text = token.text;
    op.tokens = 1;
    return;
  }
  switch (token.type) {
    case TokenType::Id: {
      MemberPath members;
      // A name that fails either test falls through to the Fallback below.
      if (resolvesWithoutRendering(token.text) && Symbols::splitPlainName(token.text, members)) {
        addMoved(BlockOp::Kind::Name, start).members = std::move(members);
        return;
      }
      break;
    }
    case TokenType::UserMacro:
      addMoved(BlockOp::Kind::Call, start).text = token.text;
      return;
    case TokenType::CloseBrace:
      addMoved(BlockOp::Kind::Close, start);
      return;
    case TokenType::Next:
    case TokenType::Last:
      if (loopBody_) {
        addMoved(token.type == TokenType::Next ? BlockOp::Kind::LoopNext : BlockOp::Kind::LoopLast, start);
        return;
      }
      break;
    default:
      if (toldByKeyword(token.type)) {
        addMoved(BlockOp::Kind::Keyword, start).type = token.type;
        return;
      }
      break;
  }
  // A Fallback keeps only its start, as its statement is read afresh when the program runs.
  addOp(BlockOp::Kind::Fallback, start);
}

bool ProgramRecorder::finish(BlockProgram& program) {
  if (abandoned_ || program_.ops.empty()) return false;
  // The ops are moved out, which leaves the recorder spent.
  program = std::move(program_);
  return true;
}

}  // namespace KIV
