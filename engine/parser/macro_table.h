// The macros a template defines, by name. A call holds its macro through the
// handle, so the body may redefine the macro while it runs. Calls in a loop
// ask for the same few names again and again: the answers for recent names
// are remembered, and forgotten when a macro is defined.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/compiled/block_program.h"
#include "engine/parser/recent_names.h"
#include "engine/parser/table_stamp.h"
#include "engine/source/buffer.h"
#include "engine/values/symbols.h"

namespace KIV {

struct Macro {
  std::vector<std::string> parameters;
  // Every parameter name is a plain top-level name (no ".", "[" or "$"),
  // each a different one: a call then binds each in front of the table (see
  // Symbols::bindParameter), by its key laid out once.
  bool plainParameters = true;
  std::vector<HashKey> parameterKeys;
  // Whether the only variables the body can change are the plain names in
  // `writtenNames` (split for lookups), none of them a parameter (see
  // read_only_body.cpp): -1 not known yet.
  mutable int8_t writesOnlyNames = -1;
  mutable std::vector<MemberPath> writtenNames;
  int32_t bodyLine = 0;
  std::string body;
  // The body's compiled forms, shared by every call, so that the body is
  // compiled once for all.
  std::shared_ptr<BlockPrograms> programs = BlockPrograms::make();
  // The buffer its calls read the body through, made by the first call and
  // set back to the start by each; `bodyInUse` while a call reads it (a call
  // made meanwhile reads a buffer of its own, see macros.cpp).
  mutable std::unique_ptr<Buffer> bodyBuffer;
  mutable bool bodyInUse = false;
  // The body's program, once compiled (see runMacroBody), and whether it is
  // known that there is none and never will be.
  mutable const BlockProgram* bodyProgram = nullptr;
  mutable bool bodyProgramSettled = false;
};

class MacroTable {
 public:
  using Handle = std::shared_ptr<const Macro>;

  MacroTable() : stamp_(nextTableStamp()) {}
  // The remembered answers point into this table's own map.
  MacroTable(const MacroTable&) = delete;
  MacroTable& operator=(const MacroTable&) = delete;

  // Defines `name`, or replaces the macro it named.
  void define(const std::string& name, Handle macro) {
    recent_.forget();
    stamp_ = nextTableStamp();
    byName_[name] = std::move(macro);
  }

  // Names this table's contents, as FunctionTable::stamp does; an entry
  // found stays where it is while the stamp is the table's.
  uint64_t stamp() const { return stamp_; }

  // The macro of `name`, or null when there is none.
  const Handle* find(std::string_view name) const {
    return recent_.findOr(name, [this](std::string_view asked) -> const Handle* {
      const auto found = byName_.find(asked);
      return found == byName_.end() ? nullptr : &found->second;
    });
  }

 private:
  // Searched by string_view (std::less<>): a call looks up the name of its
  // token without building a copy of it.
  std::map<std::string, Handle, std::less<>> byName_;
  uint64_t stamp_;
  mutable RecentNames<const Handle*> recent_;  // null: no such macro
};

}  // namespace KIV
