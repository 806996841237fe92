// The three parameter-list readers every directive uses for its arguments.
// Blanks and comments between the elements are skipped.
#include "engine/parser/expression_compiler.h"
#include "engine/parser/nesting_guard.h"
#include "engine/parser/parser_state.h"
#include "engine/parser/work_budget.h"
#include "engine/values/name_resolution.h"

namespace KIV {

namespace {

const char kNeedParenthesis[] = "Syntax error, parameters must be enclosed in parenthesis";
const char kNeedCommaOrClose[] = "Syntax error, expected comma or close parenthesis";
const char kNeedId[] = "Syntax error, expected id";

// A token that begins a call: of a macro or function, or of a keyword built-in.
bool isCall(TokenType type) {
  switch (type) {
    case TokenType::UserMacro:
    case TokenType::Compare:
    case TokenType::Empty:
    case TokenType::Size:
    case TokenType::Rand:
    case TokenType::IsScalar:
    case TokenType::IsArray:
    case TokenType::IsHash:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool ParserState::nextSignificantToken(Token& token) {
  token = lexer.getSignificantToken();
  return token.type == TokenType::Eof;
}

// parameters := "(" [ expression { "," expression } [","] ] ")"
//
// A list of plain names alone, read again (a call in a loop or a macro), is
// replayed from what its first reading recorded.
bool ParserState::parseParameters(Object& parameters, Arguments use) {
  // An array kept from an earlier call keeps its storage.
  if (parameters.kind() == ObjectKind::Array) {
    parameters.array().clear();
  } else {
    parameters.reset(ObjectKind::Array);
  }
  // A list read for copies (a branch's condition that is not looked at)
  // is kept apart from one read for sharing at the same place.
  const uint8_t flavor = use == Arguments::MaySharePlainNames ? 0 : Lexer::kCopiedList;
  const Lexer::Mark start = lexer.mark();
  if (const NameList* known = lexer.cachedNameList(start, flavor)) {
    const int replayed = replayNameList(*known, start, parameters, use);
    if (replayed >= 0) return replayed != 0;
  }
  Token token = lexer.getSignificantToken();
  if (token.type != TokenType::OpenParen) {
    recordError(kNeedParenthesis, &token);
    return true;
  }
  if (!lexer.mayRememberNameList(start)) return parseParameterTail(lexer.getSignificantToken(), parameters, use);
  NameListRecording recording{start, {}, false};
  const bool failed = parseParameterTail(lexer.getSignificantToken(), parameters, use, &recording);
  if (!failed && recording.complete) {
    recording.list.end = lexer.moveSince(start);
    lexer.rememberNameList(start, std::move(recording.list), flavor);
  }
  return failed;
}

// Does what reading the list would do, in the same order: for each name the
// work step, the nesting level, the reader moved past the name's comma or
// parenthesis, then the lookup (whose messages carry the reader's line); for
// each expression its value and messages. Values are shared or copied as
// reading shares or copies them. A list refused by the nesting bound is left
// to the reading, which reports it; the bound is the same for every item of
// the list. So is a list whose expressions meet a name that is not a scalar,
// and any list with expressions while a work budget counts the steps.
int ParserState::replayNameList(const NameList& list, const Lexer::Mark& start, Object& parameters,
                                Arguments use) {
  if ((!list.members.empty() || list.endsInCall) &&
      !NestingGuard::hasRoom(1 + list.groupDepth, NestingGuard::kExpressionLimit)) {
    return -1;
  }
  if (list.expressions.empty()) return replayItems(list, start, parameters, use, nullptr);
  // The expressions' names are looked up first, into slots dropped on the
  // way out.
  if (WorkBudget::limited()) return -1;
  struct Slots {
    std::vector<ObjectRef>& values;
    std::size_t base;
    ~Slots() { values.resize(base); }
  } slots{compiledValues, compiledValues.size()};
  std::vector<std::size_t> expressionBase;
  std::size_t next = slots.base;
  for (const CompiledExpression& expression : list.expressions) {
    expressionBase.push_back(next);
    if (!lookUpCompiled(expression, next)) return -1;
    next += expression.nodes.size();
  }
  return replayItems(list, start, parameters, use, expressionBase.data());
}

// The items of a list being replayed, then what ends it; `expressionBase`
// says where each expression's names were looked up (see lookUpCompiled).
int ParserState::replayItems(const NameList& list, const Lexer::Mark& start, Object& parameters, Arguments use,
                             const std::size_t* expressionBase) {
  parameters.array().reserve(list.members.size());
  // As parseParameterTail: an evaluated argument turns the values shared
  // before it into copies, and then every argument is a copy.
  std::size_t sharedCount = 0;
  for (std::size_t i = 0; i < list.members.size(); ++i) {
    const uint8_t item = list.isLiteral[i];
    if (item == NameList::kExpression && use == Arguments::MaySharePlainNames && sharedCount != 0) {
      for (ObjectRef& element : parameters.array()) element = ObjectRef::emplace(*element);
      sharedCount = 0;
      use = Arguments::Copied;
    }
    WorkBudget::spend();
    NestingGuard guard(NestingGuard::kExpressionLimit);
    if (item == NameList::kExpression) {
      const uint32_t index = list.expression[i];
      Object value = evaluateCompiled(list.expressions[index], expressionBase[index], start);
      lexer.replayMove(start, list.afterName[i]);
      parameters.array().push_back(ObjectRef::emplace(std::move(value)));
      continue;
    }
    lexer.replayMove(start, list.afterName[i]);
    if (use == Arguments::MaySharePlainNames) ++sharedCount;
    if (item == NameList::kLiteral) {
      parameters.array().push_back(ObjectRef::emplace(list.literals[i]));
      continue;
    }
    ObjectRef found;
    const bool failed = symbols->lookupMembers(list.members[i], found, list.hints[i].data());
    takeNameRefusal();  // as lookupName does; a plain name renders nothing
    if (failed || !found) {
      parameters.array().push_back(ObjectRef::emplace(std::string()));
    } else if (use == Arguments::MaySharePlainNames) {
      parameters.array().push_back(std::move(found));
    } else {
      parameters.array().push_back(ObjectRef::emplace(*found));
    }
  }
  if (list.endsInCall) {
    // The names' values are not held while the call runs.
    if (expressionBase != nullptr) compiledValues.resize(expressionBase[0]);
    return continueAfterCall(list, start, parameters, use, sharedCount) ? 1 : 0;
  }
  lexer.replayMove(start, list.end);
  return 0;
}

// The rest of a list replayed up to a call, read as parseParameterTail reads
// it from that call on: the values shared so far become copies (the call may
// change them), the call is evaluated, and what follows is read.
bool ParserState::continueAfterCall(const NameList& list, const Lexer::Mark& start, Object& parameters, Arguments use,
                                    std::size_t sharedCount) {
  if (use == Arguments::MaySharePlainNames && sharedCount != 0) {
    for (ObjectRef& element : parameters.array()) element = ObjectRef::emplace(*element);
    use = Arguments::Copied;
  }
  lexer.replayMove(start, list.afterCall);
  Token token;
  token.type = list.callType;
  token.text = list.callText;
  token.line = static_cast<int32_t>(static_cast<uint32_t>(start.line) + list.callLineStep);
  token.column = lexer.column() - static_cast<int32_t>(list.callText.size());
  Object value;
  Object next = evaluateFromCall(token.type, token.text, value, nullptr, list.keptContinuation ? &list : nullptr,
                                 &start);
  switch (afterArgument(value, next, token, parameters)) {
    case 0:
      return parseParameterTail(std::move(token), parameters, use);
    case 1:
      return false;
    default:
      return true;
  }
}

int ParserState::afterArgument(Object& value, Object& next, Token& first, Object& parameters) {
  parameters.array().push_back(ObjectRef::emplace(std::move(value)));
  if (next.kind() == ObjectKind::None) return 2;  // a nesting refusal, already recorded
  if (next.kind() != ObjectKind::Token) {
    recordError(kNeedCommaOrClose, &first);
    return 2;
  }
  first = std::move(next.token());
  if (first.type == TokenType::CloseParen) return 1;
  if (first.type != TokenType::Comma) {
    recordError(kNeedCommaOrClose, &first);
    return 2;
  }
  first = lexer.getSignificantToken();
  return 0;
}

// An argument that is a plain name alone (a name that resolves without running
// anything, followed by "," or ")") is evaluated the way an expression would
// evaluate it, but its value is shared instead of copied; `next` is the token
// after it. A literal alone (a number or a quoted text) runs nothing either:
// its value is made as an expression would make it. Otherwise the reader is
// left where it was and false returned.
bool ParserState::shareLoneName(const Token& token, ObjectRef& value, Token& next) {
  const bool literal = token.type == TokenType::Integer || token.type == TokenType::String;
  if (!literal && (token.type != TokenType::Id || !resolvesWithoutRendering(token.text))) return false;
  WorkBudget::spend();
  NestingGuard guard(NestingGuard::kExpressionLimit);
  if (guard.refused()) return false;  // the expression path reports it
  const Position start = savePosition();
  next = lexer.getSignificantToken();
  if (next.type != TokenType::Comma && next.type != TokenType::CloseParen) {
    restorePosition(start, true);
    return false;
  }
  if (literal) {
    value = ObjectRef::emplace(token.text);
    return true;
  }
  ObjectRef found;
  if (!lookupName(token.text, found) && found) {
    value = std::move(found);
  } else {
    value = ObjectRef::emplace(std::string());
  }
  return true;
}

// Adds the expression just read (its first token `first`, the tokens it read
// `tapped`, its lookahead `next`) to a list being recorded; false when it
// cannot be kept (see compileExpression).
bool ParserState::keepExpression(const Token& first, const Object& next,
                                 const std::vector<Lexer::TappedToken>& tapped, NameList& list) {
  if (next.kind() != ObjectKind::Token || tapped.empty()) return false;
  const TokenType after = next.token().type;
  if (after != TokenType::Comma && after != TokenType::CloseParen) return false;
  CompiledExpression compiled;
  if (!compileExpression(first, tapped, compiled)) return false;
  if (compiled.groupDepth > list.groupDepth) list.groupDepth = compiled.groupDepth;
  list.members.emplace_back();
  list.hints.emplace_back();
  list.literals.emplace_back();
  list.isLiteral.push_back(NameList::kExpression);
  list.expression.push_back(static_cast<uint32_t>(list.expressions.size()));
  list.expressions.push_back(std::move(compiled));
  list.afterName.push_back(tapped.back().after);
  return true;
}

// Keeps what followed a call's value in the argument it began (see
// NameList::keptContinuation), when it can be kept.
void ParserState::keepContinuation(NameList& list, const CallRecording& record, const Object& next) {
  if (next.kind() != ObjectKind::Token || record.tapped.empty()) return;
  const Token& end = next.token();
  if (end.type != TokenType::Comma && end.type != TokenType::CloseParen) return;
  if (!compileContinuation(record.tapped, list.continuation)) return;
  list.keptContinuation = true;
  list.callEndOffset = record.endOffset;
  list.callEndLineStep = static_cast<uint32_t>(record.endLine) - static_cast<uint32_t>(record.from.line);
  list.continuationEnd = end;
  list.afterContinuation = record.tapped.back().after;
}

// The list after "(" (or after the name of a named list), starting at `first`.
bool ParserState::parseParameterTail(Token first, Object& parameters, Arguments use,
                                     NameListRecording* recording) {
  Token token = std::move(first);
  // Shared values stay shared only while nothing runs that could change them
  // before the list is read: an argument that must be evaluated turns the
  // shared ones before it into copies first.
  std::size_t sharedCount = 0;
  while (token.type != TokenType::Eof && token.type != TokenType::CloseParen) {
    if (use == Arguments::MaySharePlainNames) {
      ObjectRef shared;
      Token next;
      if (shareLoneName(token, shared, next)) {
        parameters.array().push_back(std::move(shared));
        ++sharedCount;
        if (recording) {
          const bool literal = token.type != TokenType::Id;
          recording->list.members.emplace_back();
          if (!literal) Symbols::splitPlainName(token.text, recording->list.members.back());
          recording->list.hints.emplace_back(recording->list.members.back().size(), 0);
          recording->list.literals.push_back(literal ? token.text : std::string());
          recording->list.isLiteral.push_back(literal ? NameList::kLiteral : NameList::kName);
          recording->list.expression.push_back(0);
          recording->list.afterName.push_back(lexer.moveSince(recording->start));
        }
        if (next.type == TokenType::CloseParen) {
          if (recording) recording->complete = true;
          return false;
        }
        token = lexer.getSignificantToken();
        continue;
      }
      if (sharedCount != 0) {
        for (ObjectRef& element : parameters.array()) element = ObjectRef::emplace(*element);
        sharedCount = 0;
        use = Arguments::Copied;
      }
    }
    // A list that goes on with a call is kept up to the call, and with what
    // follows the call's value in its argument when that can be kept too.
    if (recording && isCall(token.type)) {
      NameList& list = recording->list;
      list.endsInCall = true;
      list.callType = token.type;
      list.callText = token.text;
      list.callLineStep = static_cast<uint32_t>(token.line) - static_cast<uint32_t>(recording->start.line);
      list.afterCall = lexer.moveSince(recording->start);
      recording->complete = true;
      CallRecording record;
      record.from = recording->start;
      recording = nullptr;
      Object value;
      Object next = evaluateFromCall(token.type, token.text, value, &record);
      keepContinuation(list, record, next);
      const int after = afterArgument(value, next, token, parameters);
      if (after != 0) return after == 2;
      continue;
    }
    Object value(token);
    Object next;
    if (recording) {
      // The tokens the expression reads are recorded, to keep it as a tree.
      std::vector<Lexer::TappedToken> tapped;
      {
        const Lexer::TapScope tap(lexer, &tapped, recording->start);
        next = evaluateExpression(value);
      }
      if (!keepExpression(token, next, tapped, recording->list)) recording = nullptr;
    } else {
      next = evaluateExpression(value);
    }
    const int after = afterArgument(value, next, token, parameters);
    if (after == 1 && recording) recording->complete = true;
    if (after != 0) return after == 2;
  }
  // A list cut off by the end of the input is not kept.
  if (recording && token.type == TokenType::CloseParen) recording->complete = true;
  return false;
}

// named := "(" id [","] [ expression { "," expression } ] ")"
//
// A named list read again is replayed from what its first reading recorded
// (see parseParameters), its arguments all copies.
bool ParserState::parseNamedParameters(std::string& name, Object& parameters) {
  parameters.reset(ObjectKind::Array);
  const Lexer::Mark start = lexer.mark();
  if (const NameList* known = lexer.cachedNameList(start, Lexer::kNamedList)) {
    name = known->name;
    const int replayed = replayNameList(*known, start, parameters, Arguments::Copied);
    if (replayed >= 0) return replayed != 0;
  }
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
  if (!lexer.mayRememberNameList(start)) return parseParameterTail(std::move(token), parameters);
  NameListRecording recording{start, {}, false};
  recording.list.name = name;
  const bool failed = parseParameterTail(std::move(token), parameters, Arguments::Copied, &recording);
  if (!failed && recording.complete) {
    recording.list.end = lexer.moveSince(start);
    lexer.rememberNameList(start, std::move(recording.list), Lexer::kNamedList);
  }
  return failed;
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
