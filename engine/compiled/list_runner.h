// Argument lists read again: run from what their first reading again
// recorded (see ArgumentList and ListRecorder), with exactly the effects of
// reading them where the reader stands. For each name: the work step, the
// nesting level, the reader moved past the name's comma or parenthesis, then
// the lookup (whose messages carry the reader's line); for each expression
// its value and messages; values shared or copied as reading shares or
// copies them. A list the nesting bound refuses is left to the reading, which
// reports it; the bound is the same for every item of the list. So is a list
// whose expressions meet a name that is not a scalar. The work steps its
// reading spent are spent at once before the items: they have no effect
// until the list is used.
//
// The functions here are templates over `Reading`, as those of
// expression_runner.h are, and ask of it what those ask and:
// - callArguments(), callOutputs(): the interpreter's argument arrays and
//   call output streams;
// - compiledList(start): the list compiled where the reader stands, read for
//   sharing (null: none);
// - callUserMacro(text, out, binding): the call of a macro or function whose
//   name was read, its output written to `out`;
// - evaluateFromCall(type, text, value, kept, start, binding, keptUsed): an
//   argument that begins with a call, read as reading reads it, `kept` the
//   list whose kept continuation may stand for what follows the call;
// - continueExpression(value, next), afterArgument(value, next, first,
//   parameters), parseParameterTail(first, parameters, use): reading an
//   argument on from a value and its lookahead, what follows an argument, and
//   the rest of a list, as reading does them;
// - judgeCondition(parameters): a condition's list judged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/builtins/conversions.h"
#include "engine/compiled/argument_list.h"
#include "engine/compiled/expression_runner.h"
#include "engine/limits/nesting_guard.h"
#include "engine/limits/work_budget.h"
#include "engine/source/lexer.h"
#include "engine/values/call_arguments.h"
#include "engine/values/call_outputs.h"
#include "engine/values/object.h"

namespace KIV {

// Whether the call of `list` (replayed from `start`) ended where it ended
// when the list was kept, with room for its continuation's levels: only
// then may the kept continuation stand for reading what follows.
inline bool atKeptContinuation(const Lexer& lexer, const ArgumentList& list, const Lexer::Mark& start) {
  return lexer.offset() == list.callEndOffset &&
         lexer.line() == static_cast<int32_t>(static_cast<uint32_t>(start.line) + list.callEndLineStep) &&
         NestingGuard::hasRoom(list.continuation.groupDepth, NestingGuard::kExpressionLimit);
}

// What reading a continuation that is the call's value alone does: its
// work steps, and the reader past it.
inline void passKeptContinuation(Lexer& lexer, const ArgumentList& list, const Lexer::Mark& start) {
  WorkBudget::spend(list.continuationSteps);
  lexer.replayMove(start, list.afterContinuation);
}

// The call's value is computed; what followed it is evaluated from the tree
// kept, when the call's list ended where it did (a list that failed ends
// elsewhere) and the names the tree reads still hold scalars. The reader is
// then after the "," or ")" that ended the argument. False, with nothing
// done, when what follows is to be read.
template <typename Reading>
bool useKeptContinuation(Reading r, const ArgumentList& list, const Lexer::Mark& start, Object& value) {
  if (!atKeptContinuation(r.lexer(), list, start) || value.kind() != ObjectKind::Scalar) return false;
  // The call's value is the whole argument: nothing to compute.
  if (list.continuation.nodes.size() == 1) {
    passKeptContinuation(r.lexer(), list, start);
    return true;
  }
  if (!list.continuation.hasCalls) {
    NameRoom room(list.continuation.nodes.size());
    if (!lookUpNames(r, list.continuation, room.names())) return false;
    WorkBudget::spend(list.continuationSteps);
    value = evaluateCallFree(r, list.continuation, room.names(), start, value.text());
  } else {
    ValueSlots slots{r.values(), r.values().size()};
    if (!lookUpCompiled(r, list.continuation, slots.base)) return false;
    WorkBudget::spend(list.continuationSteps);
    Object result = evaluateCompiled(r, list.continuation, slots.base, start, value.text());
    value = std::move(result);
  }
  r.lexer().replayMove(start, list.afterContinuation);
  return true;
}

// A name or a literal of a list being replayed, as reading gives it: a
// name's value shared when `share` says so, copied otherwise. A literal is
// shared as a name's value is: reading makes a value of its text on every
// call, but whoever may change a shared argument copies it first (a macro
// body that can write, a loop's list), and the list's own hold keeps it from
// ever being taken as a value held alone.
template <typename Reading>
[[gnu::always_inline]] inline void runPlainItem(Reading r, const ArgumentList& list, std::size_t item,
                                                bool share, ObjectArray& values) {
  if (list.isLiteral[item] == ArgumentList::kLiteral) {
    const ObjectRef& literal = list.literals[item];
    values.push_back(share ? literal : ObjectRef::emplace(*literal));
    return;
  }
  ObjectRef found;
  const bool failed = r.symbols().lookupMembers(list.members[item], found);
  r.nameLookedUp();  // a plain name renders nothing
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
inline void passListEnd(Lexer& lexer, const ArgumentList& list, const Lexer::Mark& start) {
  if (list.afterName.empty() || list.afterName.back().endOffset != list.end.endOffset) {
    lexer.replayMove(start, list.end);
  }
}

// What follows a call's value in a list being replayed, as reading reads it.
template <typename Reading>
[[gnu::always_inline]] inline bool afterCallArgument(Reading r, const ArgumentList& list,
                                                     const Lexer::Mark& start, Object& parameters,
                                                     ArgumentUse use, Object& value, Object& next,
                                                     bool keptUsed) {
  if (keptUsed) {
    // The argument ended at the "," or ")" kept with its continuation: what
    // afterArgument does with either, without the token made for it.
    parameters.array().push_back(ObjectRef::emplace(std::move(value)));
    if (list.continuationEnd == TokenType::CloseParen) return false;
    return r.parseParameterTail(r.lexer().getSignificantToken(), parameters, use);
  }
  // The argument's first token, as messages about the argument name it.
  Token token;
  token.type = list.callType;
  token.text = list.callText;
  token.line = static_cast<int32_t>(static_cast<uint32_t>(start.line) + list.callLineStep);
  switch (r.afterArgument(value, next, token, parameters)) {
    case 0:
      return r.parseParameterTail(std::move(token), parameters, use);
    case 1:
      return false;
    default:
      return true;
  }
}

// A macro or function call that is a whole argument, "@f(@g(x))", as
// evaluateFromCall gives it (the work step, the level of the expression, the
// call's output as its value), its output made the argument's value at once
// when the reader stands where the kept continuation starts.
template <typename Reading>
bool callAsLastArgument(Reading r, const ArgumentList& list, const Lexer::Mark& start, Object& parameters,
                        ArgumentUse use) {
  Object value;
  Object next;
  bool kept = false;
  {
    WorkBudget::spend();
    const NestingGuard guard(NestingGuard::kExpressionLimit);
    {
      CallOutputs::Lease output(r.callOutputs());
      r.callUserMacro(list.callText, &output.stream(), &list.call);
      kept = atKeptContinuation(r.lexer(), list, start);
      if (kept) {
        parameters.array().push_back(ObjectRef::emplace(output.text()));
      } else {
        value = output.text();
      }
    }
    if (kept) {
      passKeptContinuation(r.lexer(), list, start);
    } else {
      // The call left the reader elsewhere: what follows it is read.
      next = Object(r.lexer().getSignificantToken());
      r.continueExpression(value, next);
    }
  }
  if (!kept) return afterCallArgument(r, list, start, parameters, use, value, next, false);
  if (list.continuationEnd == TokenType::CloseParen) return false;
  return r.parseParameterTail(r.lexer().getSignificantToken(), parameters, use);
}

// The rest of a list replayed up to a call, read as reading reads it from
// that call on: the values shared so far become copies (the call may change
// them), the call is evaluated, and what follows is read.
template <typename Reading>
bool continueAfterCall(Reading r, const ArgumentList& list, const Lexer::Mark& start, Object& parameters,
                       ArgumentUse use, std::size_t sharedCount) {
  if (use == ArgumentUse::MaySharePlainNames && sharedCount != 0) {
    for (ObjectRef& element : parameters.array()) element = ObjectRef::emplace(*element);
    use = ArgumentUse::Copied;
  }
  r.lexer().replayMove(start, list.afterCall);
  if (list.keptContinuation && list.continuation.nodes.size() == 1 && list.callType == TokenType::UserMacro &&
      !r.recording() && NestingGuard::hasRoom(1, NestingGuard::kExpressionLimit)) {
    return callAsLastArgument(r, list, start, parameters, use);
  }
  Object value;
  bool keptUsed = false;
  Object next = r.evaluateFromCall(list.callType, list.callText, value,
                                   list.keptContinuation ? &list : nullptr, &start, &list.call, &keptUsed);
  return afterCallArgument(r, list, start, parameters, use, value, next, keptUsed);
}

// The items of a list being replayed, then what ends it; the names of its
// expressions were looked up into slots from `slots` on, one expression's
// after another's (see lookUpCompiled), or into `names` for a list without
// calls, and its items hold the expressions in that order.
template <typename Reading>
int runListItems(Reading r, const ArgumentList& list, const Lexer::Mark& start, Object& parameters,
                 ArgumentUse use, std::size_t slots, const Object* const* names = nullptr) {
  std::size_t slot = slots;
  ObjectArray& values = parameters.array();
  if (values.capacity() < list.members.size()) values.reserve(list.members.size());
  // As reading: an evaluated argument turns the values shared before it
  // into copies, and then every argument is a copy.
  std::size_t sharedCount = 0;
  for (std::size_t i = 0; i < list.members.size(); ++i) {
    const uint8_t item = list.isLiteral[i];
    if (item == ArgumentList::kExpression && use == ArgumentUse::MaySharePlainNames && sharedCount != 0) {
      for (ObjectRef& element : values) element = ObjectRef::emplace(*element);
      sharedCount = 0;
      use = ArgumentUse::Copied;
    }
    if (item == ArgumentList::kExpression) {
      // Reading enters a level for the argument; only an expression's calls
      // can see it (a name or a literal runs nothing).
      NestingGuard guard(NestingGuard::kExpressionLimit);
      const CompiledExpression& expression = list.expressions[list.expression[i]];
      Object value = names != nullptr ? evaluateCallFree(r, expression, names + slot, start, {})
                                      : evaluateCompiled(r, expression, slot, start);
      slot += expression.nodes.size();
      r.lexer().replayMove(start, list.afterName[i]);
      values.push_back(ObjectRef::emplace(std::move(value)));
      continue;
    }
    r.lexer().replayMove(start, list.afterName[i]);
    const bool share = use == ArgumentUse::MaySharePlainNames;
    if (share) ++sharedCount;
    runPlainItem(r, list, i, share, values);
  }
  if (list.endsInCall) {
    // The names' values are not held while the call runs.
    if (names == nullptr) r.values().resize(slots);
    return continueAfterCall(r, list, start, parameters, use, sharedCount) ? 1 : 0;
  }
  passListEnd(r.lexer(), list, start);
  return 0;
}

// The same for a list whose expressions make no call: their names are
// looked up to plain pointers (see lookUpNames). Out of line, so that the
// room it takes costs the other lists nothing.
template <typename Reading>
[[gnu::noinline]] int runCallFreeList(Reading r, const ArgumentList& list, const Lexer::Mark& start,
                                      Object& parameters, ArgumentUse use) {
  NameRoom room(list.expressionNodes);
  const Object** next = room.names();
  for (const CompiledExpression& expression : list.expressions) {
    if (!lookUpNames(r, expression, next)) return -1;
    next += expression.nodes.size();
  }
  WorkBudget::spend(list.steps);
  return runListItems(r, list, start, parameters, use, 0, room.names());
}

// Replays `list` from `start`, where the reader stands, into `parameters`
// (an empty array): -1 when the list is not replayed here (then it is read),
// otherwise whether it failed, as reading it says. `use`: how the list's
// reading starts.
template <typename Reading>
int runCompiledList(Reading r, const ArgumentList& list, const Lexer::Mark& start, Object& parameters,
                    ArgumentUse use) {
  if ((!list.members.empty() || list.endsInCall) &&
      !NestingGuard::hasRoom(1 + list.groupDepth, NestingGuard::kExpressionLimit)) {
    return -1;
  }
  if (list.expressions.empty()) {
    WorkBudget::spend(list.steps);
    return runListItems(r, list, start, parameters, use, r.values().size());
  }
  // The expressions' names are looked up first, into slots dropped on the
  // way out: each expression's follow the one's before it.
  if (list.callFree) return runCallFreeList(r, list, start, parameters, use);
  ValueSlots slots{r.values(), r.values().size()};
  std::size_t next = slots.base;
  for (const CompiledExpression& expression : list.expressions) {
    if (!lookUpCompiled(r, expression, next)) return -1;
    next += expression.nodes.size();
  }
  WorkBudget::spend(list.steps);
  return runListItems(r, list, start, parameters, use, slots.base);
}

// Finds the list where the reader stands (`start`) and binds it; null when
// there is none (after ListBinding::kMaxMisses such searches the call
// stops asking).
template <typename Reading>
const ArgumentList* bindList(Reading r, ListBinding& bound, const Lexer::Mark& start) {
  if (bound.misses >= ListBinding::kMaxMisses) return nullptr;
  const ArgumentList* list = r.compiledList(start);
  if (list == nullptr) {
    ++bound.misses;
    return nullptr;
  }
  bound.list = list;
  bound.offset = start.offset;
  bound.state = start.state;
  return list;
}

// The arguments of a compiled call from the list bound to it (`bound`), as
// reading gives them for sharing: -1 when none is bound where the reader
// stands or it is not replayed there (the list is then read), otherwise
// whether it failed. Binding a call's list saves looking it up on every
// call. A plain list (names and literals alone, the usual one) is replayed
// right here; any other goes through runCompiledList.
template <typename Reading>
int argumentsFromBoundList(Reading r, ListBinding& bound, Object& parameters) {
  Lexer& lexer = r.lexer();
  const Lexer::Mark start = lexer.mark();
  const ArgumentList* list = bound.list;
  // A list was bound where its source had been read before, and how far a
  // source was read only grows: the binding needs no look at that again.
  if (list == nullptr || start.offset != bound.offset || start.state != bound.state) {
    list = bindList(r, bound, start);
    if (list == nullptr) return -1;
  }
  startArray(parameters);
  if (!list->expressions.empty() || list->endsInCall) {
    return runCompiledList(r, *list, start, parameters, ArgumentUse::MaySharePlainNames);
  }
  // As runCompiledList: a list the nesting bound refuses is read, and
  // reading reports it.
  if (!list->members.empty() && !NestingGuard::hasRoom(1, NestingGuard::kExpressionLimit)) return -1;
  WorkBudget::spend(list->steps);
  ObjectArray& values = parameters.array();
  const std::size_t count = list->isLiteral.size();
  // Leased arrays keep their storage: the room is nearly always there.
  if (values.capacity() < count) values.reserve(count);
  for (std::size_t item = 0; item != count; ++item) {
    lexer.replayMove(start, list->afterName[item]);
    runPlainItem(r, *list, item, true, values);
  }
  passListEnd(lexer, *list, start);
  return 0;
}

// A list that is one expression with an operator on top, "(a % 3 == 0)",
// gives as its one argument the text of the operator's number; a condition
// reads that text back as the same number (the text of every number reads
// back exactly), and @set stores it. So such a list, replayed, gives the
// number itself, with the effects of replaying it in the same order: the
// names, the work steps, a division's message, the reader left after the
// list. False, before any effect, when the list is to be read.
template <typename Reading>
bool numberOfList(Reading r, const ArgumentList& list, const Lexer::Mark& start, int64_t& number) {
  const CompiledExpression& expression = list.expressions[0];
  if (!NestingGuard::hasRoom(1 + list.groupDepth, NestingGuard::kExpressionLimit)) return false;
  if (expression.hasCalls) {
    ValueSlots slots{r.values(), r.values().size()};
    if (!lookUpCompiled(r, expression, slots.base)) return false;
    WorkBudget::spend(list.steps);
    // Reading enters a level for the argument, which the calls see, and
    // the parentheses over the operator, each a level deeper.
    NestingGuard guard(NestingGuard::kExpressionLimit);
    number = compiledNumber(r, expression, static_cast<uint32_t>(expression.nodes.size() - 1), slots.base,
                            start, {});
  } else {
    NameRoom room(expression.nodes.size());
    if (!lookUpNames(r, expression, room.names())) return false;
    WorkBudget::spend(list.steps);
    // Without calls, nothing sees the nesting level the argument enters.
    number = callFreeNumber(r, expression, static_cast<uint32_t>(list.numberRoot), room.names(), start, {});
  }
  r.lexer().replayMove(start, list.afterName[0]);
  passListEnd(r.lexer(), list, start);
  return true;
}

// A compiled condition that is a call alone ("(@empty(x))") or a call and
// what computes from its value ("(@size(x) == 0)"), judged as reading judges
// it, in the same order (see continueAfterCall and useKeptContinuation),
// taking the operator's number for the value's text, which reads back as the
// same number: 1 for true, 0 for false, -1 when the list failed. When the
// call leaves the reader elsewhere, or a name no longer holds a scalar, what
// follows the call is read as then. kNotJudged, with nothing done, when the
// list is to be read.
template <typename Reading>
int conditionFromCall(Reading r, const ArgumentList& list, const Lexer::Mark& start) {
  // As runCompiledList: a list the nesting bound refuses is read.
  if (!NestingGuard::hasRoom(1 + list.groupDepth, NestingGuard::kExpressionLimit)) return kNotJudged;
  Lexer& lexer = r.lexer();
  WorkBudget::spend(list.steps);
  lexer.replayMove(start, list.afterCall);
  Object value;
  Object next;
  {
    WorkBudget::spend();
    const NestingGuard guard(NestingGuard::kExpressionLimit);
    r.callValue(list.callType, list.callText, value, &list.call);
    if (atKeptContinuation(lexer, list, start) && value.kind() == ObjectKind::Scalar) {
      if (list.continuation.nodes.size() == 1) {
        passKeptContinuation(lexer, list, start);
        return textToInteger(value.text()) != 0 ? 1 : 0;
      }
      NameRoom room(list.continuation.nodes.size());
      if (lookUpNames(r, list.continuation, room.names())) {
        WorkBudget::spend(list.continuationSteps);
        const int64_t number =
            callFreeNumber(r, list.continuation, static_cast<uint32_t>(list.continuationNumberRoot),
                           room.names(), start, value.text());
        lexer.replayMove(start, list.afterContinuation);
        return number != 0 ? 1 : 0;
      }
    }
    next = Object(lexer.getSignificantToken());
    r.continueExpression(value, next);
  }
  CallArguments::Lease lease(r.callArguments());
  Object& parameters = lease.array();
  startArray(parameters);
  if (afterCallArgument(r, list, start, parameters, ArgumentUse::MaySharePlainNames, value, next, false))
    return -1;
  return r.judgeCondition(parameters);
}

}  // namespace KIV
