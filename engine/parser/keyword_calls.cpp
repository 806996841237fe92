// Runs a keyword built-in (@compare, @empty, @size, @rand, @isscalar,
// @isarray, @ishash): reads its parameter list, computes the result and
// records the messages it produced.
#include "engine/builtins/keyword_builtins.h"
#include "engine/parser/parser_state.h"

namespace KIV {

Token ParserState::keywordBuiltin(TokenType type, ListBinding* bound) {
  Token result;
  result.type = TokenType::Integer;
  CallArguments::Lease lease(*callArguments);
  Object& parameters = lease.array();
  if (argumentsOf(bound, parameters)) return result;
  MessageList messages;
  switch (type) {
    case TokenType::Compare:
      result.text = compareBuiltin(parameters, messages);
      break;
    case TokenType::Empty:
      result.text = emptyBuiltin(parameters, messages);
      break;
    case TokenType::Size:
      result.text = sizeBuiltin(parameters, messages);
      break;
    case TokenType::Rand:
      result.text = randBuiltin(parameters, random, messages);
      break;
    case TokenType::IsScalar:
      result.text = isScalarBuiltin(parameters, messages);
      break;
    case TokenType::IsArray:
      result.text = isArrayBuiltin(parameters, messages);
      break;
    case TokenType::IsHash:
      result.text = isHashBuiltin(parameters, messages);
      break;
    default:
      break;
  }
  for (const std::string& message : messages) recordError(message);
  return result;
}

}  // namespace KIV
