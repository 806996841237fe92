// Expressions over texts: operators convert their operands to signed 64-bit
// integers, compute, and write the result back as decimal text. A level takes
// its first token in the value object, replaces it in place with the value it
// computes and returns the first token it did not consume (the lookahead).
#include <limits>

#include "engine/builtins/arithmetic.h"
#include "engine/builtins/conversions.h"
#include "engine/builtins/operators.h"
#include "engine/limits/nesting_guard.h"
#include "engine/limits/work_budget.h"
#include "engine/parser/depth_count.h"
#include "engine/parser/parser_state.h"

namespace KIV {

namespace {

bool isTokenObject(const Object& object) {
  return object.kind() == ObjectKind::Token;
}

}  // namespace

// expression := logical
Object ParserState::evaluateExpression(Object& value) {
  WorkBudget::spend();
  if (!isTokenObject(value)) {
    recordError("Error, expected token");
    return value;
  }
  if (value.token().type == TokenType::Eof) {
    recordError("Unexpected end of file");
    return value;
  }
  NestingGuard guard(NestingGuard::kExpressionLimit);
  if (guard.refused()) {
    recordNestingError("Error: expression nested too deeply");
    return Object();  // no lookahead: every caller stops here
  }
  return parseLogical(value);
}

// The loop shared by the two-operand levels:
// level := next { operator next }
Object ParserState::binaryLevel(Object& value, Level next, IsOperator isOperator, OperatorLevel level) {
  Object lookahead = (this->*next)(value);
  binaryTail(value, lookahead, next, isOperator, level);
  return lookahead;
}

// The operators of one level after its first operand, `value`; `lookahead`
// is replaced with the token after them.
void ParserState::binaryTail(Object& value, Object& lookahead, Level next, IsOperator isOperator,
                             OperatorLevel level) {
  if (value.kind() != ObjectKind::Scalar) return;
  while (isTokenObject(lookahead) && isOperator(lookahead.token())) {
    std::string op = lookahead.token().text;
    Object right(lexer.getSignificantToken());
    lookahead = (this->*next)(right);
    int64_t a = textToInteger(value.scalar());
    int64_t b = textToInteger(right.scalar());  // raises for a non-scalar operand
    int64_t result = 0;
    if (computeBinary(binaryOperatorOf(level, op), a, b, result)) recordError("Error: division by zero");
    integerToText(result, value.scalar());
  }
}

// The value of a call (a macro or function, whose output it is, or a keyword
// built-in) into `value`; the reader stands after the call's name.
// While a recording is open, the work steps it spends are counted in
// `stepsInCalls` (see ListRecorder::completeHere).
void ParserState::callValue(TokenType type, const std::string& callText, Object& value,
                            CallBinding* binding) {
  if (openRecordings == 0) {
    callValueUncounted(type, callText, value, binding);
    return;
  }
  const uint64_t stepsBefore = WorkBudget::spentSoFar();
  const uint64_t inCallsBefore = stepsInCalls;
  callValueUncounted(type, callText, value, binding);
  // Calls made inside this one are in its own count already.
  stepsInCalls = inCallsBefore + (WorkBudget::spentSoFar() - stepsBefore);
}

void ParserState::callValueUncounted(TokenType type, const std::string& callText, Object& value,
                                     CallBinding* binding) {
  if (type == TokenType::UserMacro) {
    CallOutputs::Lease output(*callOutputs);
    callUserMacro(callText, &output.stream(), binding);
    value = output.text();
  } else {
    value = keywordBuiltin(type, binding != nullptr ? &binding->arguments : nullptr).text;
  }
}

// What the levels above a primary do once it was read into `value` with
// `lookahead` after it: each level's operators in turn, innermost first, as
// the levels return one into the other.
void ParserState::continueExpression(Object& value, Object& lookahead) {
  binaryTail(value, lookahead, &ParserState::parseUnary, isMultiplicativeOperator,
             OperatorLevel::Multiplicative);
  binaryTail(value, lookahead, &ParserState::parseMultiplicative, isAdditiveOperator,
             OperatorLevel::Additive);
  binaryTail(value, lookahead, &ParserState::parseAdditive, isComparisonOperator, OperatorLevel::Comparison);
  binaryTail(value, lookahead, &ParserState::parseComparison, isLogicalOperator, OperatorLevel::Logical);
}

// An expression that begins with the call `callText` (of `type`: a macro or
// function call, or a keyword built-in), the reader standing just after the
// call's name: what evaluateExpression does for it, without going down the
// levels to the call.
Object ParserState::evaluateFromCall(TokenType type, const std::string& callText, Object& value,
                                     ContinuationRecording* recording, const ArgumentList* kept,
                                     const Lexer::Mark* start, CallBinding* binding, bool* keptUsed) {
  WorkBudget::spend();
  NestingGuard guard(NestingGuard::kExpressionLimit);
  if (guard.refused()) {
    recordNestingError("Error: expression nested too deeply");
    return Object();
  }
  callValue(type, callText, value, binding);
  if (kept != nullptr && useKeptContinuation(*kept, *start, value)) {
    *keptUsed = true;
    return Object();
  }
  if (recording == nullptr) {
    Object lookahead(lexer.getSignificantToken());
    continueExpression(value, lookahead);
    return lookahead;
  }
  const DepthCount open(openRecordings);
  recording->endOffset = lexer.offset();
  recording->endLine = lexer.line();
  const Lexer::TapScope tap(lexer, &recording->tapped, recording->from);
  const uint64_t stepsBefore = WorkBudget::spentSoFar();
  const uint64_t inCallsBefore = stepsInCalls;
  Object lookahead(lexer.getSignificantToken());
  continueExpression(value, lookahead);
  recording->steps =
      static_cast<uint32_t>(WorkBudget::spentSoFar() - stepsBefore - (stepsInCalls - inCallsBefore));
  return lookahead;
}

// logical := comparison { ("&&" | "||" | "^^") comparison }
Object ParserState::parseLogical(Object& value) {
  return binaryLevel(value, &ParserState::parseComparison, isLogicalOperator, OperatorLevel::Logical);
}

// comparison := additive { relop additive }
Object ParserState::parseComparison(Object& value) {
  return binaryLevel(value, &ParserState::parseAdditive, isComparisonOperator, OperatorLevel::Comparison);
}

// additive := multiplicative { ("+" | "-") multiplicative }
Object ParserState::parseAdditive(Object& value) {
  return binaryLevel(value, &ParserState::parseMultiplicative, isAdditiveOperator, OperatorLevel::Additive);
}

// multiplicative := unary { ("*" | "/" | "%") unary }
Object ParserState::parseMultiplicative(Object& value) {
  return binaryLevel(value, &ParserState::parseUnary, isMultiplicativeOperator,
                     OperatorLevel::Multiplicative);
}

// unary := [ "+" | "-" | "!" ] group
Object ParserState::parseUnary(Object& value) {
  if (!isTokenObject(value) || !startsWithOneOf(value.token(), "+-!")) return parseGroup(value);
  char op = value.token().text[0];
  Object operand(lexer.getSignificantToken());
  Object lookahead = parseGroup(operand);
  if (operand.kind() != ObjectKind::Scalar) {
    // No value: the operator stays as the value and comes back as the
    // lookahead, so the enclosing list reports the expression as an error.
    return value;
  }
  value = integerToText(applyUnary(op, textToInteger(operand.scalar())));
  return lookahead;
}

// group := "(" expression ")" | primary
Object ParserState::parseGroup(Object& value) {
  Object lookahead = parsePrimary(value);
  if (isTokenObject(value) && value.token().type == TokenType::OpenParen) {
    value = lookahead;
    lookahead = evaluateExpression(value);
    if (isTokenObject(lookahead) && lookahead.token().type == TokenType::CloseParen) {
      lookahead = Object(lexer.getSignificantToken());
    } else if (lookahead.kind() != ObjectKind::None) {
      recordError("Syntax error, expected )");
    }
  }
  return lookahead;
}

// primary := id | integer | string | call | keyword-builtin
Object ParserState::parsePrimary(Object& value) {
  if (isTokenObject(value)) {
    Token& token = value.token();
    switch (token.type) {
      case TokenType::Id: {
        ObjectRef found;
        if (!lookupName(token.text, found) && found) {
          value = *found;
        } else {
          value = std::string();
        }
        break;
      }
      case TokenType::Integer:
      case TokenType::String: {
        std::string text = std::move(token.text);
        value = text;
        break;
      }
      case TokenType::UserMacro:
      case TokenType::Compare:
      case TokenType::Empty:
      case TokenType::Size:
      case TokenType::Rand:
      case TokenType::IsScalar:
      case TokenType::IsArray:
      case TokenType::IsHash: {
        const std::string callText = token.text;
        callValue(token.type, callText, value);
        break;
      }
      default:
        break;
    }
  }
  return Object(lexer.getSignificantToken());
}

}  // namespace KIV
