// Argument lists and expressions read again: run from their compiled forms
// (list_runner.h, expression_runner.h), which hand back to reading, through
// ListReading, whatever does more than their recording covers.
#include "engine/compiled/list_runner.h"
#include "engine/parser/parser_state.h"

namespace KIV {

// What running a compiled list or expression is given of the interpreter
// (see list_runner.h and expression_runner.h for what each is for).
struct ParserState::ListReading {
  ParserState& state;
  Lexer& lexer() { return state.lexer; }
  Symbols& symbols() { return *state.symbols; }
  std::vector<ObjectRef>& values() { return state.compiledValues; }
  void nameLookedUp() { state.takeNameRefusal(); }
  const UserFunction* functionOf(const std::string& callText, FunctionBinding& binding) {
    return state.functionOf(callText, binding);
  }
  void recordError(const char* message) { state.recordError(message); }
  bool recording() const { return state.openRecordings != 0; }
  CallArguments& callArguments() { return *state.callArguments; }
  CallOutputs& callOutputs() { return *state.callOutputs; }
  const ArgumentList* compiledList(const Lexer::Mark& start) { return state.compiledList(start, 0); }
  void callValue(TokenType type, const std::string& callText, Object& value, CallBinding* binding) {
    state.callValue(type, callText, value, binding);
  }
  // A call under an operator: a keyword built-in's text or a macro's or
  // function's output, read as a number where it comes.
  int64_t callNumber(const ExpressionNode& call) {
    if (call.callType != TokenType::UserMacro) {
      return textToInteger(state.keywordBuiltin(call.callType, &call.call.arguments).text);
    }
    CallOutputs::Lease output(*state.callOutputs);
    state.callUserMacro(call.text, &output.stream(), &call.call);
    return textToInteger(output.text());
  }
  void callUserMacro(const std::string& callText, std::ostream* out, CallBinding* binding) {
    state.callUserMacro(callText, out, binding);
  }
  Object evaluateFromCall(TokenType type, const std::string& callText, Object& value,
                          const ArgumentList* kept, const Lexer::Mark* start, CallBinding* binding,
                          bool* keptUsed) {
    return state.evaluateFromCall(type, callText, value, nullptr, kept, start, binding, keptUsed);
  }
  void continueExpression(Object& value, Object& next) { state.continueExpression(value, next); }
  int afterArgument(Object& value, Object& next, Token& first, Object& parameters) {
    return state.afterArgument(value, next, first, parameters);
  }
  bool parseParameterTail(Token first, Object& parameters, ArgumentUse use) {
    return state.parseParameterTail(std::move(first), parameters, use);
  }
  int judgeCondition(const Object& parameters) { return state.judgeCondition(parameters); }
};

int ParserState::runCompiledList(const ArgumentList& list, const Lexer::Mark& start, Object& parameters,
                                 Arguments use) {
  return KIV::runCompiledList(ListReading{*this}, list, start, parameters, use);
}

int ParserState::argumentsFromBoundList(ListBinding& bound, Object& parameters) {
  return KIV::argumentsFromBoundList(ListReading{*this}, bound, parameters);
}

bool ParserState::numberOfList(const ArgumentList& list, const Lexer::Mark& start, int64_t& number) {
  return KIV::numberOfList(ListReading{*this}, list, start, number);
}

int ParserState::conditionFromCall(const ArgumentList& list, const Lexer::Mark& start) {
  return KIV::conditionFromCall(ListReading{*this}, list, start);
}

bool ParserState::useKeptContinuation(const ArgumentList& list, const Lexer::Mark& start, Object& value) {
  return KIV::useKeptContinuation(ListReading{*this}, list, start, value);
}

}  // namespace KIV
