// The three parameter-list readers every directive uses for its arguments.
// Blanks and comments between the elements are skipped.
#include "engine/builtins/operators.h"
#include "engine/limits/nesting_guard.h"
#include "engine/limits/work_budget.h"
#include "engine/parser/depth_count.h"
#include "engine/parser/parser_state.h"
#include "engine/values/name_resolution.h"

namespace KIV {

namespace {

const char kNeedParenthesis[] = "Syntax error, parameters must be enclosed in parenthesis";
const char kNeedCommaOrClose[] = "Syntax error, expected comma or close parenthesis";
const char kNeedId[] = "Syntax error, expected id";

// A token that begins a call: of a macro or function, or of a keyword built-in.
bool isCall(TokenType type) {
  return type == TokenType::UserMacro || isKeywordBuiltin(type);
}

}  // namespace

bool ParserState::nextSignificantToken(Token& token) {
  token = lexer.getSignificantToken();
  return token.type == TokenType::Eof;
}

// parameters := "(" [ expression { "," expression } [","] ] ")"
//
// A list read again (a call in a loop or a macro) is replayed from what its
// first reading again recorded, as far as that goes (see list_runner.h).
bool ParserState::parseParameters(Object& parameters, Arguments use) {
  const Lexer::Mark start = lexer.mark();
  return parseParametersAt(start, compiledList(start, flavorOf(use)), parameters, use);
}

bool ParserState::parseParametersAt(const Lexer::Mark& start, const ArgumentList* known, Object& parameters,
                                    Arguments use) {
  startArray(parameters);
  if (known != nullptr) {
    const int replayed = runCompiledList(*known, start, parameters, use);
    if (replayed >= 0) return replayed != 0;
  }
  Token token = lexer.getSignificantToken();
  if (token.type != TokenType::OpenParen) {
    recordError(kNeedParenthesis, &token);
    return true;
  }
  if (!mayCompileList(start)) return parseParameterTail(lexer.getSignificantToken(), parameters, use);
  const DepthCount open(openRecordings);
  ListRecorder recorder(lexer, start, stepsInCalls);
  const bool failed = parseParameterTail(lexer.getSignificantToken(), parameters, use, &recorder);
  if (!failed && recorder.complete()) {
    recorder.list().end = lexer.moveSince(start);
    programs->lists.keep(start.offset, start.state, flavorOf(use), std::move(recorder.list()));
  }
  return failed;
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

// The list after "(" (or after the name of a named list), starting at `first`.
bool ParserState::parseParameterTail(Token first, Object& parameters, Arguments use, ListRecorder* recorder) {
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
        if (recorder) recorder->plainItem(token);
        if (next.type == TokenType::CloseParen) {
          if (recorder) recorder->completeHere();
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
    if (recorder && isCall(token.type)) {
      Object value;
      Object next = recordCallArgument(token, value, *recorder);
      recorder = nullptr;  // nothing after the call is recorded
      const int after = afterArgument(value, next, token, parameters);
      if (after != 0) return after == 2;
      continue;
    }
    Object value(token);
    Object next = recorder ? recordExpression(token, value, recorder) : evaluateExpression(value);
    const int after = afterArgument(value, next, token, parameters);
    if (after == 1 && recorder) recorder->completeHere();
    if (after != 0) return after == 2;
  }
  // A list cut off by the end of the input is not kept.
  if (recorder && token.type == TokenType::CloseParen) recorder->completeHere();
  return false;
}

// An argument that begins with a call, read while its list is recorded: the
// list is kept up to the call, and with what follows the call's value in its
// argument when that can be kept too. Gives the lookahead, as
// evaluateFromCall does.
Object ParserState::recordCallArgument(const Token& call, Object& value, ListRecorder& recorder) {
  recorder.stopAtCall(call);
  ContinuationRecording record;
  record.from = recorder.start();
  Object next = evaluateFromCall(call.type, call.text, value, &record);
  ListRecorder::keepContinuation(recorder.list(), record, next);
  return next;
}

// An expression argument read while its list is recorded: the tokens it
// reads are recorded, to keep it as a tree; `recorder` is set to null when it
// cannot be kept. Gives the lookahead, as evaluateExpression does.
Object ParserState::recordExpression(const Token& first, Object& value, ListRecorder*& recorder) {
  std::vector<Lexer::TappedToken> tapped;
  Object next;
  {
    const Lexer::TapScope tap(lexer, &tapped, recorder->start());
    next = evaluateExpression(value);
  }
  if (!recorder->expression(first, next, tapped)) recorder = nullptr;
  return next;
}

// named := "(" id [","] [ expression { "," expression } ] ")"
//
// A named list read again is replayed from what its first reading recorded
// (see parseParameters), its arguments all copies.
bool ParserState::parseNamedParameters(std::string& name, Object& parameters,
                                       const ArgumentList** replayedFrom) {
  const Lexer::Mark start = lexer.mark();
  return parseNamedParametersAt(start, compiledList(start, ArgumentLists::kNamed), name, parameters,
                                replayedFrom);
}

bool ParserState::parseNamedParametersAt(const Lexer::Mark& start, const ArgumentList* known,
                                         std::string& name, Object& parameters,
                                         const ArgumentList** replayedFrom) {
  parameters.reset(ObjectKind::Array);
  if (known != nullptr) {
    name = known->name;
    const int replayed = runCompiledList(*known, start, parameters, Arguments::Copied);
    if (replayed >= 0) {
      if (replayedFrom != nullptr) *replayedFrom = known;
      return replayed != 0;
    }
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
  if (!mayCompileList(start)) return parseParameterTail(std::move(token), parameters);
  const DepthCount open(openRecordings);
  ListRecorder recorder(lexer, start, stepsInCalls);
  ArgumentList& list = recorder.list();
  list.name = name;
  Symbols::splitPlainName(name, list.nameMembers);  // leaves none when the name must be rendered
  const bool failed = parseParameterTail(std::move(token), parameters, Arguments::Copied, &recorder);
  if (!failed && recorder.complete()) {
    list.end = lexer.moveSince(start);
    programs->lists.keep(start.offset, start.state, ArgumentLists::kNamed, std::move(list));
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
