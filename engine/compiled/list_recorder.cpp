#include "engine/compiled/list_recorder.h"

#include "engine/compiled/expression_compiler.h"
#include "engine/values/symbols.h"

namespace KIV {

void ListRecorder::plainItem(const Token& token) {
  const bool literal = token.type != TokenType::Id;
  list_.members.emplace_back();
  if (!literal) Symbols::splitPlainName(token.text, list_.members.back());
  list_.literals.push_back(literal ? ObjectRef::emplace(token.text) : ObjectRef());
  list_.isLiteral.push_back(literal ? ArgumentList::kLiteral : ArgumentList::kName);
  list_.expression.push_back(0);
  list_.afterName.push_back(lexer_.moveSince(start_));
}

void ListRecorder::stopAtCall(const Token& call) {
  list_.endsInCall = true;
  list_.callType = call.type;
  list_.callText = call.text;
  list_.callLineStep = static_cast<uint32_t>(call.line) - static_cast<uint32_t>(start_.line);
  list_.afterCall = lexer_.moveSince(start_);
  completeHere();
}

bool ListRecorder::expression(const Token& first, const Object& next,
                              const std::vector<Lexer::TappedToken>& tapped) {
  if (next.kind() != ObjectKind::Token || tapped.empty()) return false;
  const TokenType after = next.token().type;
  if (after != TokenType::Comma && after != TokenType::CloseParen) return false;
  CompiledExpression compiled;
  if (!compileExpression(first, tapped, compiled)) return false;
  if (compiled.groupDepth > list_.groupDepth) list_.groupDepth = compiled.groupDepth;
  list_.members.emplace_back();
  list_.literals.emplace_back();
  list_.isLiteral.push_back(ArgumentList::kExpression);
  list_.expression.push_back(static_cast<uint32_t>(list_.expressions.size()));
  list_.expressions.push_back(std::move(compiled));
  list_.afterName.push_back(tapped.back().after);
  return true;
}

void ListRecorder::completeHere() {
  complete_ = true;
  list_.steps =
      static_cast<uint32_t>(WorkBudget::spentSoFar() - spentAtStart_ - (stepsInCalls_ - inCallsAtStart_));
}

void ListRecorder::keepContinuation(ArgumentList& list, const ContinuationRecording& record,
                                    const Object& next) {
  if (next.kind() != ObjectKind::Token || record.tapped.empty()) return;
  const Token& end = next.token();
  if (end.type != TokenType::Comma && end.type != TokenType::CloseParen) return;
  if (!compileContinuation(record.tapped, list.continuation)) return;
  list.keptContinuation = true;
  list.callEndOffset = record.endOffset;
  list.callEndLineStep = static_cast<uint32_t>(record.endLine) - static_cast<uint32_t>(record.from.line);
  list.continuationEnd = end.type;
  list.afterContinuation = record.tapped.back().after;
  list.continuationSteps = record.steps;
}

}  // namespace KIV
