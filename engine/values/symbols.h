// Symbols: the table of named values a template sees.
//
// One root hash maps top-level names to shared values; the parameters of
// the macro calls under way stand in front of it (see bindParameter). Names
// given to the operations may be compound (albums[0].tracks[1].title,
// ${name}, list[i + 1], a${suffix}); lookup and lookupForWrite resolve them. Names that
// embed "${...}" and indexes that are not plain digits are worked out by
// rendering a small text through the interpreter, which sits above this layer:
// the interpreter hands that renderer down as a plain function pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/values/object.h"

namespace KIV {

// A plain name cut at its dots once (see Symbols::splitPlainName).
using MemberPath = std::vector<NearKey>;

class Symbols;

// How a value reads in a template's text: a scalar's own text, or "[ERROR]",
// "[ARRAY]" or "[HASH]"; false for a value that reads as nothing (a token).
bool displayText(const Object& value, std::string_view& text);

// Renders `text` as a template over a copy of `table`'s top-level names into
// `output`; returns true when the render recorded messages.
using TemplateRenderer = bool (*)(const std::string& text, Symbols& table, std::string& output);

class Symbols {
 public:
  explicit Symbols(bool withPredefined = true);

  // Every result flag is true on failure.
  bool getText(const std::string& name, std::string& out);
  bool set(const std::string& name, const std::string& text);
  bool push(const std::string& name, const Object& value);
  bool isEmpty(const std::string& name);
  bool unset(const std::string& name);
  // Shares every top-level entry of `other` (values are not duplicated).
  void copyFrom(const Symbols& other);

  bool lookup(const std::string& name, ObjectRef& result);
  bool lookupForWrite(const std::string& name, ObjectRef& result);

  // A name that resolves without rendering, split once into its members
  // (splitPlainName), then looked up as lookup would look the whole name up:
  // for names read again and again, such as a call's arguments in a loop.
  // Each member keeps where it was found last time (see NearKey).
  static bool splitPlainName(std::string_view name, MemberPath& members);
  bool lookupMembers(const MemberPath& members, ObjectRef& result);
  // The entry lookupMembers would share, left where it is (null when the
  // name is missing): for a caller that uses the value before anything else
  // runs, and so needs no share of its own.
  const ObjectRef* findMembers(const MemberPath& members);
  // The same for lookupForWrite: what it makes on the way is made alike.
  bool lookupMembersForWrite(const MemberPath& members, ObjectRef& result);

  // Macro parameters bound for the calls under way. A binding stands in
  // front of the top-level entry of its name for every look and write, as
  // that entry would (present, or missing once erased), until it is dropped:
  // the table's own entry is neither searched nor moved. Bindings nest as
  // macro calls do; the latest of a name is the one seen. Only plain names
  // ("a", not "a.b" or "${a}") are bound so.
  std::size_t boundParameters() const { return parameters_.size(); }
  void bindParameter(const HashKey& name, ObjectRef value) { parameters_.emplace_back(name, std::move(value)); }
  // Drops the bindings made since there were `count`.
  void unbindParameters(std::size_t count) {
    parameters_.erase(parameters_.begin() + static_cast<std::ptrdiff_t>(count), parameters_.end());
  }

  // The top-level entry of `name` as looks see it: true when missing.
  bool findTopLevel(std::string_view name, ObjectRef& value) const;
  // The same, made as an empty value of `kind` when missing.
  ObjectRef topLevelOrNew(std::string_view name, ObjectKind kind);
  // The top-level entry of `name` set to `value`, or erased.
  void setTopLevel(std::string_view name, ObjectRef value);
  void eraseTopLevel(std::string_view name);

  Object& root() { return root_; }
  const Object& root() const { return root_; }

  void setRenderer(TemplateRenderer renderer) { renderer_ = renderer; }
  TemplateRenderer renderer() const { return renderer_; }

 private:
  const ObjectRef* walkMembers(const MemberPath& members);
  bool walkMembersForWrite(const MemberPath& members, ObjectRef& result);

  struct Parameter {
    Parameter(const HashKey& boundName, ObjectRef boundValue)
        : name(boundName), value(std::move(boundValue)), present(true) {}
    HashKey name;
    ObjectRef value;
    bool present;
  };
  // The index of the binding `name` finds (the latest), or kUnbound.
  static constexpr std::size_t kUnbound = SIZE_MAX;
  template <typename Key>
  std::size_t bindingOf(const Key& name) const {
    for (std::size_t i = parameters_.size(); i-- > 0;) {
      if (matches(parameters_[i], name)) return i;
    }
    return kUnbound;
  }
  static bool matches(const Parameter& bound, std::string_view name) { return bound.name.equals(name); }
  static bool matches(const Parameter& bound, const NearKey& name) { return name.matches(bound.name); }

  Object root_{ObjectKind::Hash};
  TemplateRenderer renderer_ = nullptr;
  std::vector<Parameter> parameters_;
};

}  // namespace KIV
