// @if / @elsif / @else, @foreach and @while. No block is stored: a branch
// that must not run is read and discarded, and a loop body is executed
// straight from the source, the reader moved back to its start before each
// further pass.
#include "engine/builtins/conversions.h"
#include "engine/limits/work_budget.h"
#include "engine/parser/parser_state.h"

namespace KIV {

// A condition with an operator on top is judged from the operator's number;
// one that is a call, or a call and what computes from its value, from the
// call's value.
inline int ParserState::judgeCompiledCondition(const ArgumentList& list, const Lexer::Mark& start) {
  int64_t number = 0;
  if (list.numberRoot >= 0 && numberOfList(list, start, number)) return number != 0 ? 1 : 0;
  if (list.continuationNumberRoot >= 0) return conditionFromCall(list, start);
  return kNotJudged;
}

// condition := parameters   (the first element decides)
int ParserState::lookAtCondition() {
  const Lexer::Mark start = lexer.mark();
  const ArgumentList* known = compiledList(start, flavorOf(Arguments::MaySharePlainNames));
  if (known != nullptr) {
    const int judged = judgeCompiledCondition(*known, start);
    if (judged != kNotJudged) return judged;
  }
  CallArguments::Lease lease(*callArguments);
  Object& parameters = lease.array();
  if (parseParametersAt(start, known, parameters, Arguments::MaySharePlainNames)) return -1;
  return judgeCondition(parameters);
}

// A condition's list read into `parameters`: its first value, as a number.
int ParserState::judgeCondition(const Object& parameters) {
  const ObjectArray& elements = parameters.array();
  if (elements.empty()) {
    recordError("Syntax error, expected expression");
    return -1;
  }
  if (elements.size() > 1) recordError("Warning: extra parameters ignored");
  const ObjectRef& first = elements[0];
  if (!first || first->kind() != ObjectKind::Scalar) {
    recordError("Error: Excpected scalar expression");
    return -1;
  }
  return textToInteger(first->scalar()) != 0 ? 1 : 0;
}

bool ParserState::runIfTrue(std::ostream* out) {
  int truth = lookAtCondition();
  if (truth < 0) return false;
  if (truth == 0) {
    skipBlock();
    return false;
  }
  runBlock(out);
  return true;
}

// if := "@if" condition block { "@elsif" condition block } [ "@else" block ]
void ParserState::ifStatement(std::ostream* out) {
  bool taken = runIfTrue(out);
  // A pending @next or @last left the branch early; the loop around us
  // repositions the reader, so there is nothing more to look for.
  if (loopControl != 0) return;
  Position saved = savePosition();
  TokenType next = lookAtTokenType();
  while (next == TokenType::ElsIf) {
    if (taken) {
      Object ignored;
      parseParameters(ignored);
      skipBlock();
    } else {
      taken = runIfTrue(out);
      if (loopControl != 0) return;
    }
    saved = savePosition();
    next = lookAtTokenType();
  }
  if (next == TokenType::Else) {
    if (taken) {
      skipBlock();
    } else {
      runBlock(out);
    }
    return;
  }
  restorePosition(saved, true);
}

// foreach := "@foreach" [ id ] parameters block
void ParserState::foreachStatement(std::ostream* out) {
  std::string name = ".";
  Token token = lookAtToken();
  if (token.type == TokenType::Id) {
    name = token.text;
  } else {
    lexer.ungetToken(token);
  }
  // The list is read as calls read theirs (a list of plain names is replayed
  // on later passes of an enclosing loop); the values it shares with
  // variables are then copied, so it holds copies, as if each had been
  // evaluated.
  Object parameters;
  if (parseParameters(parameters, Arguments::MaySharePlainNames)) return;
  for (ObjectRef& value : parameters.array()) {
    if (value.useCount() > 1) value = ObjectRef::emplace(*value);
  }
  ObjectRef variable;
  if (lookupNameForWrite(name, variable)) {
    recordError("Invalid identifier");
    skipBlock();
    return;
  }
  Position body = savePosition();
  bool stop = false;
  auto pass = [&](const ObjectRef& element) {
    WorkBudget::spend();
    // An empty element (left by a write past the end of an array) still
    // makes a pass, with the variable holding no value.
    // The list holds the element, and the variable is not inside it.
    if (element) {
      if (!variable->assignHashInPlace(*element)) *variable = *element;
    } else {
      variable->reset(ObjectKind::None);
    }
    if (!runLoopBody(out)) stop = true;
    restorePosition(body);
  };
  // The list is fixed when the statement starts: `parameters` holds copies
  // that the body cannot reach.
  const ObjectArray& list = parameters.array();
  for (std::size_t i = 0; i < list.size() && !stop; ++i) {
    const ObjectRef& parameter = list[i];
    if (parameter && parameter->kind() == ObjectKind::Array) {
      const ObjectArray& elements = parameter->array();
      for (std::size_t j = 0; j < elements.size() && !stop; ++j) {
        pass(elements[j]);
        // Elements made on demand (albums) and left behind unchanged give
        // back what they made. The one just before may still be held by an
        // inner loop's variable until this pass reassigns it, hence two.
        if (j >= 1 && elements[j - 1]) elements[j - 1]->foldDeferred();
        if (j >= 2 && elements[j - 2]) elements[j - 2]->foldDeferred();
      }
    } else if (list.size() == 1 && parameter && parameter->kind() == ObjectKind::Scalar &&
               parameter->text().empty()) {
      break;
    } else {
      pass(parameter);
    }
  }
  skipBlock();
}

// while := "@while" condition block
void ParserState::whileStatement(std::ostream* out) {
  Position condition = savePosition();
  while (whileIteration(out)) {
    if (lexer.seek(condition.offset)) {
      recordError("Parser internal error in @while");
      return;
    }
    lexer.setLine(condition.line);
  }
}

bool ParserState::whileIteration(std::ostream* out) {
  WorkBudget::spend();
  int truth = lookAtCondition();
  if (truth < 0) return false;
  if (truth == 0) {
    skipBlock();
    return false;
  }
  Position body = savePosition();
  if (runLoopBody(out)) return true;
  restorePosition(body);
  skipBlock();
  return false;
}

}  // namespace KIV
