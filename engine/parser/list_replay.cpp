// Argument lists read again: replayed from what their first reading again
// recorded (see parseParameters, ArgumentList and ListRecorder).
#include "engine/builtins/conversions.h"
#include "engine/limits/nesting_guard.h"
#include "engine/limits/work_budget.h"
#include "engine/parser/parser_state.h"

namespace KIV {

// Does what reading the list would do, in the same order: for each name the
// work step, the nesting level, the reader moved past the name's comma or
// parenthesis, then the lookup (whose messages carry the reader's line); for
// each expression its value and messages. Values are shared or copied as
// reading shares or copies them. A list refused by the nesting bound is left
// to the reading, which reports it; the bound is the same for every item of
// the list. So is a list whose expressions meet a name that is not a scalar.
// The work steps its reading spent are spent at once before the items: they
// have no effect until the list is used.
int ParserState::replayArgumentList(const ArgumentList& list, const Lexer::Mark& start, Object& parameters,
                                Arguments use) {
  if ((!list.members.empty() || list.endsInCall) &&
      !NestingGuard::hasRoom(1 + list.groupDepth, NestingGuard::kExpressionLimit)) {
    return -1;
  }
  if (list.expressions.empty()) {
    WorkBudget::spend(list.steps);
    return replayItems(list, start, parameters, use, compiledValues.size());
  }
  // The expressions' names are looked up first, into slots dropped on the
  // way out: each expression's follow the one's before it.
  if (list.callFree) return replayCallFreeList(list, start, parameters, use);
  ValueSlots slots{compiledValues, compiledValues.size()};
  std::size_t next = slots.base;
  for (const CompiledExpression& expression : list.expressions) {
    if (!lookUpCompiled(expression, next)) return -1;
    next += expression.nodes.size();
  }
  WorkBudget::spend(list.steps);
  return replayItems(list, start, parameters, use, slots.base);
}

// The same for a list whose expressions make no call: their names are
// looked up to plain pointers (see lookUpNames). Out of line, so that the
// room it takes costs the other lists nothing.
[[gnu::noinline]] int ParserState::replayCallFreeList(const ArgumentList& list, const Lexer::Mark& start,
                                                      Object& parameters, Arguments use) {
  NameRoom room(list.expressionNodes);
  const Object** next = room.names();
  for (const CompiledExpression& expression : list.expressions) {
    if (!lookUpNames(expression, next)) return -1;
    next += expression.nodes.size();
  }
  WorkBudget::spend(list.steps);
  return replayItems(list, start, parameters, use, 0, room.names());
}

// A name or a literal of a list being replayed, as parseParameterTail gives
// it: a name's value shared when `share` says so, copied otherwise. A literal
// is shared as a name's value is: reading makes a value of its text on every
// call, but whoever may change a shared argument copies it first (a macro
// body that can write, a loop's list), and the list's own hold keeps it from
// ever being taken as a value held alone.
[[gnu::always_inline]] inline void ParserState::replayPlainItem(const ArgumentList& list, std::size_t item,
                                                                bool share, ObjectArray& values) {
  if (list.isLiteral[item] == ArgumentList::kLiteral) {
    const ObjectRef& literal = list.literals[item];
    values.push_back(share ? literal : ObjectRef::emplace(*literal));
    return;
  }
  ObjectRef found;
  const bool failed = symbols->lookupMembers(list.members[item], found);
  takeNameRefusal();  // as lookupName does; a plain name renders nothing
  if (failed || !found) {
    values.push_back(ObjectRef::emplace(std::string()));
  } else if (share) {
    values.push_back(std::move(found));
  } else {
    values.push_back(ObjectRef::emplace(*found));
  }
}

// The parenthesis after the last item usually ends the list: the reader
// already stands there.
inline void ParserState::replayListEnd(const ArgumentList& list, const Lexer::Mark& start) {
  if (list.afterName.empty() || list.afterName.back().endOffset != list.end.endOffset) {
    lexer.replayMove(start, list.end);
  }
}

// Binding a call's list saves looking it up on every call, and the layers
// parseParameters goes through to find it. A plain list (names and literals
// alone, the usual one) is replayed right here; any other goes through
// replayArgumentList, as parseParameters would send it.
int ParserState::argumentsFromBoundList(ListBinding& bound, Object& parameters) {
  const Lexer::Mark start = lexer.mark();
  const ArgumentList* list = bound.list;
  // A list was bound where its source had been read before, and how far a
  // source was read only grows: the binding needs no look at that again.
  if (list == nullptr || start.offset != bound.offset || start.state != bound.state) {
    list = bindList(bound, start);
    if (list == nullptr) return -1;
  }
  startArray(parameters);
  if (!list->expressions.empty() || list->endsInCall) {
    return replayArgumentList(*list, start, parameters, Arguments::MaySharePlainNames);
  }
  // As replayArgumentList: a list the nesting bound refuses is read, and
  // reading reports it.
  if (!list->members.empty() && !NestingGuard::hasRoom(1, NestingGuard::kExpressionLimit)) return -1;
  WorkBudget::spend(list->steps);
  ObjectArray& values = parameters.array();
  const std::size_t count = list->isLiteral.size();
  // Leased arrays keep their storage: the room is nearly always there.
  if (values.capacity() < count) values.reserve(count);
  for (std::size_t item = 0; item != count; ++item) {
    lexer.replayMove(start, list->afterName[item]);
    replayPlainItem(*list, item, true, values);
  }
  replayListEnd(*list, start);
  return 0;
}

// A list that is one expression with an operator on top, "(a % 3 == 0)",
// gives as its one argument the text of the operator's number; a condition
// reads that text back as the same number (the text of every number reads
// back exactly), and @set stores it. So such a list, replayed, gives the
// number itself, with the effects of replaying it in the same order: the
// names, the work steps, a division's message, the reader left after the
// list. False, before any effect, when the list is to be read.
bool ParserState::numberOfList(const ArgumentList& list, const Lexer::Mark& start, int64_t& number) {
  const CompiledExpression& expression = list.expressions[0];
  if (!NestingGuard::hasRoom(1 + list.groupDepth, NestingGuard::kExpressionLimit)) return false;
  if (expression.hasCalls) {
    ValueSlots slots{compiledValues, compiledValues.size()};
    if (!lookUpCompiled(expression, slots.base)) return false;
    WorkBudget::spend(list.steps);
    // Reading enters a level for the argument, which the calls see, and
    // the parentheses over the operator, each a level deeper.
    NestingGuard guard(NestingGuard::kExpressionLimit);
    number =
        compiledNumber(expression, static_cast<uint32_t>(expression.nodes.size() - 1), slots.base, start, {});
  } else {
    NameRoom room(expression.nodes.size());
    if (!lookUpNames(expression, room.names())) return false;
    WorkBudget::spend(list.steps);
    // Without calls, nothing sees the nesting level the argument enters.
    number = callFreeNumber(expression, static_cast<uint32_t>(list.numberRoot), room.names(), start, {});
  }
  lexer.replayMove(start, list.afterName[0]);
  replayListEnd(list, start);
  return true;
}

const ArgumentList* ParserState::bindList(ListBinding& bound, const Lexer::Mark& start) {
  if (bound.misses >= kBindingMisses) return nullptr;
  const ArgumentList* list = compiledList(start, 0);
  if (list == nullptr) {
    ++bound.misses;
    return nullptr;
  }
  bound.list = list;
  bound.offset = start.offset;
  bound.state = start.state;
  return list;
}

// The items of a list being replayed, then what ends it; the names of its
// expressions were looked up into slots from `slots` on, one expression's
// after another's (see lookUpCompiled), and its items hold the expressions
// in that order.
int ParserState::replayItems(const ArgumentList& list, const Lexer::Mark& start, Object& parameters,
                             Arguments use, std::size_t slots, const Object* const* names) {
  std::size_t slot = slots;
  ObjectArray& values = parameters.array();
  if (values.capacity() < list.members.size()) values.reserve(list.members.size());
  // As parseParameterTail: an evaluated argument turns the values shared
  // before it into copies, and then every argument is a copy.
  std::size_t sharedCount = 0;
  for (std::size_t i = 0; i < list.members.size(); ++i) {
    const uint8_t item = list.isLiteral[i];
    if (item == ArgumentList::kExpression && use == Arguments::MaySharePlainNames && sharedCount != 0) {
      for (ObjectRef& element : values) element = ObjectRef::emplace(*element);
      sharedCount = 0;
      use = Arguments::Copied;
    }
    if (item == ArgumentList::kExpression) {
      // Reading enters a level for the argument; only an expression's calls
      // can see it (a name or a literal runs nothing).
      NestingGuard guard(NestingGuard::kExpressionLimit);
      const CompiledExpression& expression = list.expressions[list.expression[i]];
      Object value = names != nullptr ? evaluateCallFree(expression, names + slot, start, {})
                                      : evaluateCompiled(expression, slot, start);
      slot += expression.nodes.size();
      lexer.replayMove(start, list.afterName[i]);
      values.push_back(ObjectRef::emplace(std::move(value)));
      continue;
    }
    lexer.replayMove(start, list.afterName[i]);
    const bool share = use == Arguments::MaySharePlainNames;
    if (share) ++sharedCount;
    replayPlainItem(list, i, share, values);
  }
  if (list.endsInCall) {
    // The names' values are not held while the call runs.
    if (names == nullptr) compiledValues.resize(slots);
    return continueAfterCall(list, start, parameters, use, sharedCount) ? 1 : 0;
  }
  replayListEnd(list, start);
  return 0;
}

// What follows a call's value in a list being replayed, as
// parseParameterTail reads it.
[[gnu::always_inline]] inline bool ParserState::afterCallArgument(const ArgumentList& list,
                                                                  const Lexer::Mark& start,
                                                                  Object& parameters, Arguments use,
                                                                  Object& value, Object& next,
                                                                  bool keptUsed) {
  if (keptUsed) {
    // The argument ended at the "," or ")" kept with its continuation: what
    // afterArgument does with either, without the token made for it.
    parameters.array().push_back(ObjectRef::emplace(std::move(value)));
    if (list.continuationEnd == TokenType::CloseParen) return false;
    return parseParameterTail(lexer.getSignificantToken(), parameters, use);
  }
  // The argument's first token, as messages about the argument name it.
  Token token;
  token.type = list.callType;
  token.text = list.callText;
  token.line = static_cast<int32_t>(static_cast<uint32_t>(start.line) + list.callLineStep);
  switch (afterArgument(value, next, token, parameters)) {
    case 0:
      return parseParameterTail(std::move(token), parameters, use);
    case 1:
      return false;
    default:
      return true;
  }
}

// Does what replaying the list and judging its one value would do, in the
// same order (see continueAfterCall and useKeptContinuation), taking the
// operator's number for the value's text, which reads back as the same
// number. When the call leaves the reader elsewhere, or a name no longer
// holds a scalar, what follows the call is read as then.
int ParserState::conditionFromCall(const ArgumentList& list, const Lexer::Mark& start) {
  // As replayArgumentList: a list the nesting bound refuses is read.
  if (!NestingGuard::hasRoom(1 + list.groupDepth, NestingGuard::kExpressionLimit)) return kNotJudged;
  WorkBudget::spend(list.steps);
  lexer.replayMove(start, list.afterCall);
  Object value;
  Object next;
  {
    WorkBudget::spend();
    const NestingGuard guard(NestingGuard::kExpressionLimit);
    callValue(list.callType, list.callText, value, &list.call);
    if (atKeptContinuation(list, start) && value.kind() == ObjectKind::Scalar) {
      if (list.continuation.nodes.size() == 1) {
        passKeptContinuation(list, start);
        return textToInteger(value.text()) != 0 ? 1 : 0;
      }
      NameRoom room(list.continuation.nodes.size());
      if (lookUpNames(list.continuation, room.names())) {
        WorkBudget::spend(list.continuationSteps);
        const int64_t number =
            callFreeNumber(list.continuation, static_cast<uint32_t>(list.continuationNumberRoot),
                           room.names(), start, value.text());
        lexer.replayMove(start, list.afterContinuation);
        return number != 0 ? 1 : 0;
      }
    }
    next = Object(lexer.getSignificantToken());
    continueExpression(value, next);
  }
  CallArguments::Lease lease(*callArguments);
  Object& parameters = lease.array();
  startArray(parameters);
  if (afterCallArgument(list, start, parameters, Arguments::MaySharePlainNames, value, next, false))
    return -1;
  return judgeCondition(parameters);
}

// The rest of a list replayed up to a call, read as parseParameterTail reads
// it from that call on: the values shared so far become copies (the call may
// change them), the call is evaluated, and what follows is read.
bool ParserState::continueAfterCall(const ArgumentList& list, const Lexer::Mark& start, Object& parameters,
                                    Arguments use, std::size_t sharedCount) {
  if (use == Arguments::MaySharePlainNames && sharedCount != 0) {
    for (ObjectRef& element : parameters.array()) element = ObjectRef::emplace(*element);
    use = Arguments::Copied;
  }
  lexer.replayMove(start, list.afterCall);
  if (list.keptContinuation && list.continuation.nodes.size() == 1 && list.callType == TokenType::UserMacro &&
      openRecordings == 0 && NestingGuard::hasRoom(1, NestingGuard::kExpressionLimit)) {
    return callAsLastArgument(list, start, parameters, use);
  }
  Object value;
  bool keptUsed = false;
  Object next = evaluateFromCall(list.callType, list.callText, value, nullptr,
                                 list.keptContinuation ? &list : nullptr, &start, &list.call, &keptUsed);
  return afterCallArgument(list, start, parameters, use, value, next, keptUsed);
}

// A macro or function call that is a whole argument, "@f(@g(x))", as
// evaluateFromCall gives it (the work step, the level of the expression, the
// call's output as its value), its output made the argument's value at once
// when the reader stands where the kept continuation starts.
bool ParserState::callAsLastArgument(const ArgumentList& list, const Lexer::Mark& start, Object& parameters,
                                     Arguments use) {
  Object value;
  Object next;
  bool kept = false;
  {
    WorkBudget::spend();
    const NestingGuard guard(NestingGuard::kExpressionLimit);
    {
      CallOutputs::Lease output(*callOutputs);
      callUserMacro(list.callText, &output.stream(), &list.call);
      kept = atKeptContinuation(list, start);
      if (kept) {
        parameters.array().push_back(ObjectRef::emplace(output.text()));
      } else {
        value = output.text();
      }
    }
    if (kept) {
      passKeptContinuation(list, start);
    } else {
      // The call left the reader elsewhere: what follows it is read.
      next = Object(lexer.getSignificantToken());
      continueExpression(value, next);
    }
  }
  if (!kept) return afterCallArgument(list, start, parameters, use, value, next, false);
  if (list.continuationEnd == TokenType::CloseParen) return false;
  return parseParameterTail(lexer.getSignificantToken(), parameters, use);
}

}  // namespace KIV
