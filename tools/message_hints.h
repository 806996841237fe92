// Hints the renderer adds below a library message when the message alone
// does not point at the cause. The library's texts are what hosts rely on
// and stay as they are; these lines are the renderer's own, and only
// guesses: an unclosed block is looked for in the template's text, a
// misspelt name among the language's names and the template's macros.
#pragma once

#include <string>
#include <vector>

namespace dorvil_cli {

class MessageHints {
 public:
  // `templateText`: the template file as read (empty when unknown).
  explicit MessageHints(std::string templateText);

  // The hints for one message as the library sent it ("KIV : Parsing
  // [...]"), without their "hint: " mark; none when the cause is plain.
  std::vector<std::string> hintsFor(const std::string& message) const;

 private:
  std::vector<std::string> unclosedBlocks() const;
  std::string closestName(const std::string& name) const;

  std::string template_;
  std::vector<std::string> macros_;  // the names of the template's @macro definitions
};

}  // namespace dorvil_cli
