// The tree follows the expression reader's grammar level by level, so that
// evaluating it computes what reading computes, in the same order:
//
//   logical := comparison { ("&&" | "||" | "^^") comparison }
//   comparison := additive { relop additive }
//   additive := multiplicative { ("+" | "-") multiplicative }
//   multiplicative := unary { ("*" | "/" | "%") unary }
//   unary := [ "+" | "-" | "!" ] group
//   group := "(" logical ")" | name | literal
#include "engine/compiled/expression_compiler.h"

#include "engine/builtins/conversions.h"
#include "engine/builtins/operators.h"
#include "engine/values/name_resolution.h"
#include "engine/values/symbols.h"

namespace KIV {

namespace {

// Larger expressions are rare and gain little; the bounds also keep the
// evaluation's recursion short.
constexpr std::size_t kMaxNodes = 64;
constexpr int32_t kMaxGroupDepth = 16;

class Compiler {
 public:
  // `valueFirst`: the expression begins with a value computed before, which
  // stands where `first` stands.
  Compiler(const Token& first, const std::vector<Lexer::TappedToken>& tapped, CompiledExpression& out,
           bool valueFirst)
      : first_(first), tapped_(tapped), out_(out), valueFirst_(valueFirst) {}

  bool run() {
    uint32_t root = 0;
    if (!level(3, root)) return false;
    // Everything read up to the "," or ")" that ends it, and nothing more.
    if (position_ + 1 != count() || !at(position_, TokenType::Comma, TokenType::CloseParen)) return false;
    const ExpressionNode* node = &out_.nodes[root];
    while (node->kind == ExpressionNode::Kind::Group) node = &out_.nodes[node->left];
    out_.loneName = node->kind == ExpressionNode::Kind::Name;
    return true;
  }

 private:
  std::size_t count() const { return tapped_.size() + 1; }
  const Token& token(std::size_t index) const { return index == 0 ? first_ : tapped_[index - 1].token; }
  bool at(std::size_t index, TokenType a, TokenType b) const {
    return index < count() && (token(index).type == a || token(index).type == b);
  }

  bool add(ExpressionNode&& node, uint32_t& index) {
    if (out_.nodes.size() >= kMaxNodes) return false;
    out_.nodes.push_back(std::move(node));
    index = static_cast<uint32_t>(out_.nodes.size() - 1);
    return true;
  }

  static bool isOperatorOf(int level, const Token& token) {
    switch (level) {
      case 0:
        return isMultiplicativeOperator(token);
      case 1:
        return isAdditiveOperator(token);
      case 2:
        return isComparisonOperator(token);
      default:
        return isLogicalOperator(token);
    }
  }

  // One binary level: its operands are the level below (level 0's: unary).
  bool level(int level, uint32_t& node) {
    if (!(level == 0 ? unary(node) : this->level(level - 1, node))) return false;
    while (position_ < count() && isOperatorOf(level, token(position_))) {
      ExpressionNode binary;
      binary.kind = ExpressionNode::Kind::Binary;
      binary.binary = binaryOperatorOf(static_cast<OperatorLevel>(level), token(position_).text);
      ++position_;
      uint32_t right = 0;
      if (!(level == 0 ? unary(right) : this->level(level - 1, right))) return false;
      // The operation is computed once the token after its right operand is
      // read: that is where a message about it is dated.
      if (position_ >= count()) return false;
      binary.lineStep = tapped_[position_ - 1].after.lineStep;
      binary.left = node;
      binary.right = right;
      if (!add(std::move(binary), node)) return false;
    }
    return true;
  }

  bool unary(uint32_t& node) {
    if (valueFirst_ && position_ == 0) return primary(node);
    if (position_ < count() && startsWithOneOf(token(position_), "+-!")) {
      ExpressionNode operation;
      operation.kind = ExpressionNode::Kind::Unary;
      operation.unary = token(position_).text[0];
      ++position_;
      if (!group(operation.left)) return false;
      return add(std::move(operation), node);
    }
    return group(node);
  }

  bool group(uint32_t& node) {
    if (!(valueFirst_ && position_ == 0) && position_ < count() && token(position_).type == TokenType::OpenParen) {
      ++position_;
      if (++depth_ > kMaxGroupDepth) return false;
      if (depth_ > out_.groupDepth) out_.groupDepth = depth_;
      ExpressionNode inner;
      inner.kind = ExpressionNode::Kind::Group;
      if (!level(3, inner.left)) return false;
      if (position_ >= count() || token(position_).type != TokenType::CloseParen) return false;
      ++position_;
      --depth_;
      return add(std::move(inner), node);
    }
    return primary(node);
  }

  bool primary(uint32_t& node) {
    if (position_ >= count()) return false;
    const Token& primary = token(position_);
    ExpressionNode leaf;
    if (valueFirst_ && position_ == 0) {
      leaf.kind = ExpressionNode::Kind::Value;
    } else if (primary.type == TokenType::Id) {
      if (!resolvesWithoutRendering(primary.text) || !Symbols::splitPlainName(primary.text, leaf.members)) {
        return false;
      }
      leaf.kind = ExpressionNode::Kind::Name;
    } else if (primary.type == TokenType::Integer || primary.type == TokenType::String) {
      leaf.kind = ExpressionNode::Kind::Literal;
      leaf.text = primary.text;
      leaf.number = textToInteger(primary.text);
    } else if (primary.type == TokenType::UserMacro || isKeywordBuiltin(primary.type)) {
      return call(node);
    } else {
      return false;
    }
    ++position_;
    return add(std::move(leaf), node);
  }

  // call := callname "(" [ item { "," item } [","] ] ")", item := plain name | literal
  // The list's tokens were all read through the tap: a list replayed from
  // its compiled form leaves none, and such a call is not kept.
  bool call(uint32_t& node) {
    if (position_ == 0) return false;  // no move recorded after it
    ExpressionNode leaf;
    leaf.kind = ExpressionNode::Kind::Call;
    leaf.callType = token(position_).type;
    leaf.text = token(position_).text;
    leaf.afterName = tapped_[position_ - 1].after;
    ++position_;
    if (!at(position_, TokenType::OpenParen, TokenType::OpenParen)) return false;
    ++position_;
    for (;;) {
      if (at(position_, TokenType::CloseParen, TokenType::CloseParen)) break;
      if (!isListItem(position_)) return false;
      ++position_;
      if (at(position_, TokenType::CloseParen, TokenType::CloseParen)) break;
      if (!at(position_, TokenType::Comma, TokenType::Comma)) return false;
      ++position_;
    }
    ++position_;
    if (depth_ + 1 > out_.groupDepth) out_.groupDepth = depth_ + 1;
    out_.hasCalls = true;
    return add(std::move(leaf), node);
  }

  bool isListItem(std::size_t index) const {
    if (index >= count()) return false;
    const Token& item = token(index);
    return item.type == TokenType::Integer || item.type == TokenType::String ||
           (item.type == TokenType::Id && resolvesWithoutRendering(item.text));
  }

  const Token& first_;
  const std::vector<Lexer::TappedToken>& tapped_;
  CompiledExpression& out_;
  bool valueFirst_;
  std::size_t position_ = 0;
  int32_t depth_ = 0;
};

}  // namespace

bool compileExpression(const Token& first, const std::vector<Lexer::TappedToken>& tapped, CompiledExpression& out) {
  out = CompiledExpression();
  return Compiler(first, tapped, out, false).run();
}

bool compileContinuation(const std::vector<Lexer::TappedToken>& tapped, CompiledExpression& out) {
  out = CompiledExpression();
  const Token value;  // stands for the value; its kind is never looked at
  // The value alone (a call that is the whole argument) is kept too: its
  // replay then reads nothing after the call.
  return Compiler(value, tapped, out, true).run();
}

}  // namespace KIV
