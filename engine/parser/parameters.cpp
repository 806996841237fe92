// The three parameter-list readers every directive uses for its arguments.
// Blanks and comments between the elements are skipped.
#include "engine/parser/nesting_guard.h"
#include "engine/parser/parser_state.h"
#include "engine/parser/work_budget.h"
#include "engine/values/name_resolution.h"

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
  if (use != Arguments::MaySharePlainNames) {
    Token token = lexer.getSignificantToken();
    if (token.type != TokenType::OpenParen) {
      recordError(kNeedParenthesis, &token);
      return true;
    }
    return parseParameterTail(lexer.getSignificantToken(), parameters, use);
  }
  const Lexer::Mark start = lexer.mark();
  if (const NameList* known = lexer.cachedNameList(start)) {
    if (replayNameList(*known, start, parameters)) return false;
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
    lexer.rememberNameList(start, std::move(recording.list));
  }
  return failed;
}

// Does what reading the list would do, in the same order: for each name the
// work step, the nesting level, the reader moved past the name's comma or
// parenthesis, then the lookup (whose messages carry the reader's line).
// A list refused by the nesting bound is left to the reading, which reports
// it; the bound is the same for every name of the list.
bool ParserState::replayNameList(const NameList& list, const Lexer::Mark& start, Object& parameters) {
  if (!list.members.empty()) {
    NestingGuard probe(NestingGuard::kExpressionLimit);
    if (probe.refused()) return false;
  }
  parameters.array().reserve(list.members.size());
  for (std::size_t i = 0; i < list.members.size(); ++i) {
    WorkBudget::spend();
    NestingGuard guard(NestingGuard::kExpressionLimit);
    lexer.replayMove(start, list.afterName[i]);
    ObjectRef found;
    const bool failed = symbols->lookupMembers(list.members[i], found);
    takeNameRefusal();  // as lookupName does; a plain name renders nothing
    if (!failed && found) {
      parameters.array().push_back(std::move(found));
    } else {
      parameters.array().push_back(ObjectRef::make(Object(std::string())));
    }
  }
  lexer.replayMove(start, list.end);
  return true;
}

// An argument that is a plain name alone (a name that resolves without running
// anything, followed by "," or ")") is evaluated the way an expression would
// evaluate it, but its value is shared instead of copied; `next` is the token
// after it. Otherwise the reader is left where it was and false returned.
bool ParserState::shareLoneName(const Token& token, ObjectRef& value, Token& next) {
  if (token.type != TokenType::Id || !resolvesWithoutRendering(token.text)) return false;
  WorkBudget::spend();
  NestingGuard guard(NestingGuard::kExpressionLimit);
  if (guard.refused()) return false;  // the expression path reports it
  const Position start = savePosition();
  next = lexer.getSignificantToken();
  if (next.type != TokenType::Comma && next.type != TokenType::CloseParen) {
    restorePosition(start, true);
    return false;
  }
  ObjectRef found;
  if (!lookupName(token.text, found) && found) {
    value = std::move(found);
  } else {
    value = ObjectRef::make(Object(std::string()));
  }
  return true;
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
          recording->list.members.emplace_back();
          Symbols::splitPlainName(token.text, recording->list.members.back());
          recording->list.afterName.push_back(lexer.moveSince(recording->start));
        }
        if (next.type == TokenType::CloseParen) {
          if (recording) recording->complete = true;
          return false;
        }
        token = lexer.getSignificantToken();
        continue;
      }
      recording = nullptr;  // not a list of plain names alone
      if (sharedCount != 0) {
        for (ObjectRef& element : parameters.array()) element = ObjectRef::make(Object(*element));
        sharedCount = 0;
        use = Arguments::Copied;
      }
    }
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
  // A list cut off by the end of the input is not kept.
  if (recording && token.type == TokenType::CloseParen) recording->complete = true;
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
