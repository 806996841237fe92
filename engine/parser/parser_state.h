// The interpreter's state record and the statement handlers that work on it.
//
// A public Parser owns one record. Includes and name renders build nested
// records that borrow the parent's tables (symbols, macros, functions, and
// the call streams and argument arrays) but keep their own lexer, depths and
// messages; a macro call sets the caller's record up afresh for the time of
// its body (macro_frame.h). The handlers are split into files by concern:
// dispatch.cpp (run loop, messages), block_runs.cpp (blocks, read or run from
// their compiled form), parameters.cpp, list_runs.cpp (lists and expressions
// run from their compiled forms), control_flow.cpp, expressions.cpp,
// symbol_statements.cpp, macros.cpp, includes.cpp, keyword_calls.cpp. What
// runs compiled forms is in engine/compiled; it is given the interpreter as a
// handle (ProgramReading, ListReading) through which it hands back what it
// does not run itself.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/builtins/random_generator.h"
#include "engine/builtins/user_function.h"
#include "engine/compiled/block_program.h"
#include "engine/compiled/block_runner.h"
#include "engine/compiled/list_recorder.h"
#include "engine/limits/nesting_guard.h"
#include "engine/limits/work_budget.h"
#include "engine/values/call_arguments.h"
#include "engine/values/call_outputs.h"
#include "engine/parser/function_table.h"
#include "engine/parser/macro_table.h"
#include "engine/source/buffer.h"
#include "engine/source/lexer.h"
#include "engine/values/object.h"
#include "engine/values/symbols.h"

namespace KIV {

class ProgramRecorder;

class ParserState {
 public:
  // Public forms: over a template file (owned buffer) or a caller's buffer,
  // with own tables, the predefined variables and the built-in functions.
  explicit ParserState(const char* templatePath);
  explicit ParserState(Buffer& buffer);
  // Nested form (includes, macro bodies): borrows the parent's tables.
  ParserState(Buffer& buffer, ParserState& parent);
  ParserState(const ParserState&) = delete;
  ParserState& operator=(const ParserState&) = delete;

  // --- run loop, statement dispatch, messages (dispatch.cpp)
  bool execute(std::ostream* out);
  void dispatch(std::ostream* out, Token token);
  void writeName(std::ostream* out, const std::string& name);
  void writePlainName(std::ostream* out, const BlockOp& name);

  // --- blocks, read or run from their programs (block_runs.cpp)
  bool blockAdmitted(const NestingGuard& guard);
  void runBlock(std::ostream* out);
  // A block whose program is known to start where the reader stands, as it
  // was recorded (a macro's body, see runMacroBody).
  void runBlockFrom(std::ostream* out, const BlockProgram& program);
  bool runLoopBody(std::ostream* out);
  void runStatements(std::ostream* out, BlockRun& run);
  void readOpenBrace(ProgramRecorder* recorder);
  bool readStatement(std::ostream* out, BlockRun& run, ProgramRecorder* recorder);
  bool afterStatement(BlockRun& run) { return statementEndedBlock(loopControl, run); }
  // `atFirstOp`: the reader stands exactly where the first op starts.
  bool runProgram(std::ostream* out, const BlockProgram& program, BlockRun& run, bool atFirstOp = false);
  // The function a compiled call names (null: a macro), as callUserMacro
  // finds it; asked of the function table again only when that has changed.
  const UserFunction* functionOf(const std::string& callText, FunctionBinding& binding) {
    if (binding.stamp != functions->stamp()) {
      binding.function = findFunction(callText);
      binding.stamp = functions->stamp();
    }
    return binding.function;
  }
  const std::shared_ptr<const Macro>* macroOf(const std::string& callText, MacroBinding& binding);
  void skipBlock();
  void recordError(const std::string& message, const Token* token = nullptr);
  // Records a refusal of the nesting bound; it survives nested interpreters
  // and macro bodies whose own messages are dropped.
  void recordNestingError(const std::string& message);

  // --- parameter lists (parameters.cpp)
  // Whether the list may hold the very values of variables (see ArgumentUse).
  using Arguments = ArgumentUse;
  bool parseParameters(Object& parameters, Arguments use = Arguments::Copied);
  // The same from `start`, where the reader stands, with the list compiled
  // there for `use` (`known`, or null).
  bool parseParametersAt(const Lexer::Mark& start, const ArgumentList* known, Object& parameters,
                         Arguments use);
  // A list read for copies (a branch's condition that is not looked at)
  // is kept apart from one read for sharing at the same place.
  static uint8_t flavorOf(Arguments use) {
    return use == Arguments::MaySharePlainNames ? 0 : ArgumentLists::kCopied;
  }
  // `recorder`: the list is being recorded (see ListRecorder).
  bool parseParameterTail(Token first, Object& parameters, Arguments use = Arguments::Copied,
                          ListRecorder* recorder = nullptr);
  Object recordCallArgument(const Token& call, Object& value, ListRecorder& recorder);
  Object recordExpression(const Token& first, Object& value, ListRecorder*& recorder);
  // The list compiled where the reader stands (`here`), read in the way
  // `flavor` says (see ArgumentLists), or null; lists are compiled from a
  // reading again only.
  const ArgumentList* compiledList(const Lexer::Mark& here, uint8_t flavor) const {
    return programs && lexer.readBefore(here) ? programs->lists.find(here.offset, here.state, flavor) : nullptr;
  }
  bool mayCompileList(const Lexer::Mark& start) const { return programs && lexer.readBefore(start); }
  bool shareLoneName(const Token& token, ObjectRef& value, Token& next);
  // Lists and expressions run from their compiled forms (list_runs.cpp,
  // over list_runner.h and expression_runner.h; ListReading is what those
  // are given of the interpreter). `start`: the reader's mark where the list
  // begins (where it stands). -1 when the list is not replayed here (then it
  // is read), otherwise whether it failed, as parseParameters says. `use`:
  // how the list's reading starts (see parseParameterTail).
  struct ListReading;
  int runCompiledList(const ArgumentList& list, const Lexer::Mark& start, Object& parameters, Arguments use);
  // The arguments of a compiled call from the list bound to it (`bound`),
  // as parseParameters gives them for sharing: -1 when none is bound where
  // the reader stands or it is not replayed there (the list is then read,
  // as parseParameters reads it), otherwise whether it failed.
  int argumentsFromBoundList(ListBinding& bound, Object& parameters);
  // A call's arguments, read for sharing; from its bound list when the call
  // is a compiled one (`bound`, else null). True when reading failed.
  bool argumentsOf(ListBinding* bound, Object& arguments);
  // The number a compiled list with a numberRoot gives (`list`, where the
  // reader stands at `start`); false when the list is to be read.
  bool numberOfList(const ArgumentList& list, const Lexer::Mark& start, int64_t& number);
  // A compiled condition that is a call alone ("(@empty(x))") or a call and
  // what computes from its value ("(@size(x) == 0)"), judged as
  // lookAtCondition judges it; kNotJudged, with nothing done, when the list
  // is to be read.
  int conditionFromCall(const ArgumentList& list, const Lexer::Mark& start);
  // A compiled condition judged without an argument list around it, from
  // its operator's number or from its call's value, as lookAtCondition judges
  // it; kNotJudged, with nothing done, when the list is to be read.
  int judgeCompiledCondition(const ArgumentList& list, const Lexer::Mark& start);
  // @set of a compiled list that computes a number: the number stored without
  // an argument list around it; false, with nothing done, when the list is to
  // be read.
  bool setCompiledNumber(const ArgumentList& list, const Lexer::Mark& start);
  // The value of an argument that began with a call (`value`) computed from
  // the continuation `list` kept; false, with nothing done, when what follows
  // the call is to be read.
  bool useKeptContinuation(const ArgumentList& list, const Lexer::Mark& start, Object& value);
  // Slots for the names' values of kept expressions with calls, one per
  // node, taken from the end for one use (see ValueSlots).
  std::vector<ObjectRef> compiledValues;
  // The work steps spent inside calls made from expressions so far (see
  // callValue): a recording subtracts those made while it was recording.
  uint64_t stepsInCalls = 0;
  int32_t openRecordings = 0;  // lists and continuations being recorded
  // After an argument evaluated into `value` with `next` its lookahead
  // (`first` its first token): 0 when another argument follows, its first
  // token then in `first`, 1 at the end of the list, 2 on failure.
  int afterArgument(Object& value, Object& next, Token& first, Object& parameters);
  // `replayedFrom`: set to the compiled list when the list was replayed.
  bool parseNamedParameters(std::string& name, Object& parameters,
                            const ArgumentList** replayedFrom = nullptr);
  // The same from `start`, where the reader stands, with the named list
  // compiled there (`known`, or null).
  bool parseNamedParametersAt(const Lexer::Mark& start, const ArgumentList* known, std::string& name,
                              Object& parameters, const ArgumentList** replayedFrom);
  bool parseNameList(std::vector<std::string>& names);
  bool nextSignificantToken(Token& token);
  Token lookAtToken();
  TokenType lookAtTokenType();
  TokenType lookAhead(Token* into);

  // --- control flow (control_flow.cpp)
  void ifStatement(std::ostream* out);
  bool runIfTrue(std::ostream* out);
  void foreachStatement(std::ostream* out);
  void whileStatement(std::ostream* out);
  bool whileIteration(std::ostream* out);
  // Reads and judges a condition list: -1 when it failed (the block is left
  // untouched), otherwise 1 for true and 0 for false.
  int lookAtCondition();
  int judgeCondition(const Object& parameters);

  // --- expressions (expressions.cpp); each level takes the value in place
  // and returns the lookahead token object.
  Object evaluateExpression(Object& value);
  Object parseLogical(Object& value);
  Object parseComparison(Object& value);
  Object parseAdditive(Object& value);
  Object parseMultiplicative(Object& value);
  Object parseUnary(Object& value);
  Object parseGroup(Object& value);
  Object parsePrimary(Object& value);
  using Level = Object (ParserState::*)(Object&);
  using IsOperator = bool (*)(const Token&);
  // `level`: what the level's operators compute (see arithmetic.h).
  Object binaryLevel(Object& value, Level next, IsOperator isOperator, OperatorLevel level);
  void binaryTail(Object& value, Object& lookahead, Level next, IsOperator isOperator, OperatorLevel level);
  void continueExpression(Object& value, Object& lookahead);
  // `binding`: the call's function and list as a compiled form keeps them
  // (see CallBinding); without one they are looked up.
  void callValue(TokenType type, const std::string& callText, Object& value, CallBinding* binding = nullptr);
  void callValueUncounted(TokenType type, const std::string& callText, Object& value, CallBinding* binding);
  // `recording`: records the continuation; `kept` (with the list's `start`
  // and `keptUsed`, which come with it): a list whose continuation was kept,
  // used when the call ended where it ended before; `keptUsed` then says so,
  // and the lookahead returned is none (the argument ended at the token kept
  // with the continuation).
  Object evaluateFromCall(TokenType type, const std::string& callText, Object& value,
                          ContinuationRecording* recording = nullptr, const ArgumentList* kept = nullptr,
                          const Lexer::Mark* start = nullptr, CallBinding* binding = nullptr,
                          bool* keptUsed = nullptr);

  // --- symbol statements (symbol_statements.cpp)
  void setStatement();
  void setIfStatement();
  void unsetStatement();
  void pushStatement();
  void popStatement();
  void keysStatement();

  // --- macros and function calls (macros.cpp)
  void defineMacro();
  // The function a call's text ("@name" or "name") names, or null.
  const UserFunction* findFunction(const std::string& name) const;
  bool functionExists(const std::string& name) const;
  // `binding`: what a compiled call keeps of its list and its macro (see
  // CallBinding), or null.
  void invokeMacro(const std::string& callText, std::ostream* out, CallBinding* binding = nullptr);
  void runMacroBody(const Macro& macro, const std::string& callText, std::ostream* out);
  bool writesOnlyNames(const Macro& macro) const;
  bool heldByName(const ObjectRef& value, const std::vector<MemberPath>& names);
  void callFunction(const std::string& callText, UserFunction function, std::ostream* out,
                    ListBinding* bound = nullptr);
  void callUserMacro(const std::string& callText, std::ostream* out, CallBinding* binding = nullptr);

  // --- includes (includes.cpp)
  void includeStatement(std::ostream* out);
  void includeTextStatement(std::ostream* out);
  bool readIncludePath(const char* countMessage, std::string& path);

  // --- keyword built-ins (keyword_calls.cpp)
  // `bound`: the list a compiled call keeps (see ListBinding), or null.
  Token keywordBuiltin(TokenType type, ListBinding* bound = nullptr);

  // Name resolution through the table in use; records a nesting refusal that
  // happened while a name was expanded.
  bool lookupName(const std::string& name, ObjectRef& result);
  bool lookupNameForWrite(const std::string& name, ObjectRef& result);
  // The same for the target of a named list (@set and its kin), found
  // through its members when the list was replayed from its compiled form
  // (`list`, or null); a target that cannot be had is reported ("Invalid
  // symbol").
  bool lookupTarget(const std::string& name, const ArgumentList* list, ObjectRef& result);
  void recordInvalidSymbol();

  std::unique_ptr<Buffer> ownBuffer;
  Lexer lexer;
  // The compiled blocks of the source being read (null: every block is read);
  // a macro's are held by the macro, others by the interpreter itself.
  BlockPrograms* programs = nullptr;
  std::shared_ptr<BlockPrograms> ownPrograms;
  // Compiles the blocks of our own source into `made` (null: none are).
  void compileInto(std::shared_ptr<BlockPrograms> made) {
    ownPrograms = std::move(made);
    programs = ownPrograms.get();
    shareReach();
  }
  // Lets the lexer count how far the source was read, with the programs.
  void shareReach() {
    if (programs) lexer.shareReach(&programs->reach);
  }
  int32_t blockDepth = 0;
  int32_t loopDepth = 0;
  // The tables of a public interpreter; nested ones borrow their parent's
  // and have none (they are built for every include and name render).
  struct OwnTables {
    Symbols symbols{true};
    MacroTable macros;
    FunctionTable functions;
    CallOutputs callOutputs;
    CallArguments callArguments;
  };
  std::unique_ptr<OwnTables> own;
  Symbols* symbols;
  MacroTable* macros;
  FunctionTable* functions;
  CallOutputs* callOutputs;
  CallArguments* callArguments;
  std::vector<std::string> errors;
  int32_t loopControl = 0;
  RandomGenerator random;
  std::string nestingRefusal;  // first nesting refusal seen, without the line

  // A reader position saved to come back to (loops, the @if look-ahead).
  struct Position {
    uint32_t offset;
    int32_t line;
    int32_t column;
  };
  Position savePosition() const { return {lexer.offset(), lexer.line(), lexer.column()}; }
  // Loops restore offset and line; only the @if look-ahead restores the column.
  void restorePosition(const Position& position, bool withColumn = false) {
    lexer.seek(position.offset);
    lexer.setLine(position.line);
    if (withColumn) lexer.setColumn(position.column);
  }

 private:
  ParserState(std::unique_ptr<Buffer> owned, Buffer* borrowed);
  void installBuiltins();
  // Asked after every name looked up, and nearly always with nothing
  // waiting: inline, the taking itself out of line.
  void takeNameRefusal() {
    if (refusalWaits) takeWaitingRefusal();
  }
  [[gnu::noinline]] void takeWaitingRefusal();

 public:
  // Whether a refusal met while a name was expanded waits for the
  // interpreter that asked for the name (see frame.cpp): a plain flag, read
  // without the guard that a thread-local text needs.
  inline static thread_local bool refusalWaits = false;
};

// The renderer handed to symbol tables for names with "${...}" and computed
// indexes.
bool renderForNames(const std::string& text, Symbols& table, std::string& output);

}  // namespace KIV
